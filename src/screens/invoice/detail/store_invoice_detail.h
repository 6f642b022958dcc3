#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "bus/safe_background_service.h"
#include "components/show_message.h"
#include "models/store_main_invoice.h"
#include "screens/invoice/detail/invoice_cards.h"
#include "screens/invoice/detail/invoice_detail_data.h"
#include "screens/invoice/detail/invoice_detail_sections.h"

class CustomModalBottomSheet;
class DB;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ServerAnswerWait;

// One stored sale in full (buyer, totals, payable in words, lines with pictures, payment forms)
// with its actions: reprint, card reader, edit, debt payment, delete and the registration of a
// sale kept offline. Reads the local database only while it loads; every change goes to the
// server and the sheet closes with a result map once the server's echo for this very invoice
// has been applied.
class StoreInvoiceDetail : public QWidget {
    Q_OBJECT
public:
    StoreInvoiceDetail(DB& db, const InvoiceDetailInput& input,
                       const InvoiceScreenServices& services = {}, QWidget* parent = nullptr);

    const InvoiceDetailInput& input() const { return _input; }
    bool isLoading() const { return _isLoading; }
    const QList<StoreOrder>& orders() const { return _orders; }
    qint64 total() const { return _total; }
    double totalCount() const { return _totalCount; }
    qint64 payableAmount() const { return _payable; }
    QString date() const { return _date; }
    qint64 turn() const { return _turn; }
    QString customerName() const { return _name; }
    QString userPhone() const { return _userPhone; }
    QString address() const { return _address; }
    const QList<QPair<QString, QString>>& form() const { return _form; }
    const std::optional<StoreMainInvoice>& storedInvoice() const { return _invoice; }
    bool isPrinting() const { return _isPrinting; }
    bool isPaying() const { return _isPaying; }
    bool isDeleting() const { return _isDeleting; }
    bool isRegistering() const { return _isRegistering; }
    // Wide above 900 logical pixels of window width: the action card sits in the side panel.
    bool isWide() const;

    // The actions (the buttons call these).
    void _printInvoice(const std::optional<QString>& customCustomerName = std::nullopt);
    void _showCustomerNamePrintModal();
    void printInPos();
    void sendToPos();
    void openEditGate();
    void payDebt();
    void deleteInvoice();
    void registerInvoice();
    void openDefaultTextSettings();

signals:
    // The sheet's end: a result map, or an invalid value for "no result".
    void finished(const QVariant& result);
    void printFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void _load();
    void getData();
    void setPhone();
    void _takeCustomer(const QString& phone, bool keepGivenPhone);
    void _subscribe();
    void _onDeleted(const QVariantMap& data);
    // Refuses an action on a registered sale that is no longer stored: says so and closes the
    // sheet with the deletion result, so the list that opened it drops the sale.
    bool _refusedAsDeleted();
    void _onPaid(const QVariantMap& data);
    void _onRegistrationRefused(const QVariantMap& data);
    void _onRegistered(const QVariantMap& data);
    void _close(const QVariant& result);
    // Starts `wait` as an action sends: with no answer in time, `busy` is cleared and the sheet
    // is ready again, with words.
    void _startWait(ServerAnswerWait* wait, bool& busy);
    void _notify(MessageType type, const QString& text, int seconds);
    void _send(const QString& message);

    void _rebuild();
    QWidget* _buildHeader();
    QWidget* _buildAppBarActions();
    QWidget* _buildSidePanel(bool withActions);
    // The read-only cards (invoice_detail_sections.*) take what has been read so far.
    InvoiceDetailShown _shown() const;
    QWidget* _buildActionCard();

    DB& _db;
    InvoiceDetailInput _input;
    InvoiceScreenServices _services;

    bool _isLoading = true;
    QList<StoreOrder> _orders;
    QString _name;
    QString _userPhone;
    QString _address;
    QString _defaultText;
    qint64 _total = 0;
    qint64 _clubOff = 0;
    qint64 _payable = 0;
    double _totalCount = 0.0;
    QString _date;
    qint64 _turn = 0;
    QList<QPair<QString, QString>> _form;
    std::optional<StoreMainInvoice> _invoice;
    bool _isPrinting = false;
    bool _isPaying = false;
    bool _isDeleting = false;
    bool _isRegistering = false;
    bool _closed = false;
    bool _builtWide = false;
    // Each sent action's wait for its answer.
    ServerAnswerWait* _payWait = nullptr;
    ServerAnswerWait* _deleteWait = nullptr;
    ServerAnswerWait* _registerWait = nullptr;

    std::vector<BusSubscription> _subscriptions;
    QVBoxLayout* _root = nullptr;
    QWidget* _content = nullptr;
};

// Opens the invoice detail as a bottom sheet at `heightShare` of the window height; `done` gets
// the sheet's result map (see StoreInvoiceDetail), or nothing when it was closed without one.
CustomModalBottomSheet* openStoreInvoiceDetail(DB& db, QWidget* context,
                                               const InvoiceDetailInput& input, qreal heightShare,
                                               std::function<void(std::optional<QVariantMap>)> done,
                                               const InvoiceScreenServices& services = {});
