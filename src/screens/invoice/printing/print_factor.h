#pragma once

#include <QList>
#include <QPointer>
#include <QVariantList>
#include <QWidget>

#include <functional>

#include "components/invoice_pdf_helper.h"
#include "components/show_message.h"

class Clock;
class ConnectingState;
class DB;
class QLabel;
class QPushButton;
class SafeBackgroundService;

// What the opener of the print sheet hands over: the sale just made.
struct PrintFactorData {
    QList<InvoiceLine> products;  // the cart lines: records or line maps
    QString userName;
    QString userPhone;
    qint64 off = 0;  // invoice discount, toman
    bool hasDept = false;
    bool sendFactor = false;  // the server sent the invoice SMS
    qint64 clubOff = 0;
    qint64 debt = 0;  // the cash part typed in the sale's credit field
    qint64 remindPrice = 0;
    qint64 finalPrice = 0;   // line sum before the invoice and club discounts
    qint64 invoiceId = 0;    // server id, or the local id of an offline sale
    QVariantList allOrders;  // the sale's lines as sent to the server
    qint64 turn = 0;
    qint64 seqId = 0;
};

// What the sheet uses around it; anything left empty takes the process-wide one.
struct PrintFactorServices {
    SafeBackgroundService* bus = nullptr;
    ConnectingState* connection = nullptr;  // none: the link counts as down
    Clock* clock = nullptr;
};

// The sheet opened after every sale: quick print on the configured printers, the system print
// dialog, printing and paying on the card reader, the invoice SMS and its templates. Before a
// print it asks for the customer when the sale has none.
class PrintFactor : public QWidget {
    Q_OBJECT
public:
    PrintFactor(DB& db, const PrintFactorData& data, const PrintFactorServices& services = {},
                QWidget* parent = nullptr);
    ~PrintFactor() override;

    const PrintFactorData& data() const { return _data; }
    qint64 effectiveTurn() const { return _effectiveTurn; }
    QString effectiveFactorId() const { return _effectiveFactorId; }
    QString defaultText() const { return _defaultText; }
    bool busy() const { return _busy; }
    QString customerName() const { return _customerName; }
    QString customerPhone() const { return _customerPhone; }
    bool online() const;

    // The invoice and queue numbers printed, sent and shown (first rule that applies).
    qint64 _getEffectiveTurn();
    qint64 _getEffectiveFactorId();
    // The lines the print actions and the SMS use: the invoice's stored lines, else the sent
    // lines when there are any, else the cart.
    QList<InvoiceLine> _getProductsForPrinting() const;
    bool _hasCustomer() const;
    // Runs the action after the current event, through the customer sheet when there is no
    // customer yet.
    void _checkCustomerAndProceed(std::function<void()> action);

    void PCP();            // quick print
    void _printInvoice();  // the system print dialog
    void printInPOS();
    void sendToPos();
    void sendInvoiceSms();
    void openSmsTemplates();

    // The customer confirmed in the customer sheet; later actions skip the sheet.
    void setCustomer(const QString& name, const QString& phone);
    void notify(MessageType type, const QString& text, int seconds);
    void sendMessage(const QString& json);
    Clock& clock() const;

    // The "printInPos" message text, keys in their fixed order.
    QString printInPosMessage(qint64 factorId, qint64 turn) const;

signals:
    // A quick print has run to its end (printed, refused or failed).
    void quickPrintFinished();
    // The print dialog action has run to its end.
    void dialogPrintFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _loadDefaultText();
    void _initTurnAndFactorId();
    void _build();
    void _refresh();
    void _setBusy(bool busy);
    // The quantity of the printed lines together, as the invoice SMS gives it.
    double _printedCount() const;
    InvoicePdfArgs _invoiceArgs(qint64 factorId, qint64 turn, const QString& paperSize) const;

    DB& _db;
    PrintFactorData _data;
    PrintFactorServices _services;
    bool _busy = false;
    QString _customerPhone;
    QString _customerName;
    QString _defaultText;
    qint64 _effectiveTurn = 0;
    QString _effectiveFactorId;

    QLabel* _numberLabel = nullptr;
    QLabel* _turnBadge = nullptr;
    QLabel* _smsState = nullptr;
    QPushButton* _quickPrint = nullptr;
    QPushButton* _posPayment = nullptr;
    QPushButton* _dialogPrint = nullptr;
    QPushButton* _posPrint = nullptr;
};
