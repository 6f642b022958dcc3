#pragma once

#include "models/order_cart.h"
#include "models/user_model.h"
#include "services/supplier_orders.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class DB;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace checkout {

// One supplier order with its progress, its lines and a summary, loaded from the server when the
// page opens (the detail is never stored). The awaiting page approves the order and removes
// lines, the store-approved page removes lines, the others explain what happens next. The six
// states' pages are the classes below.
class OrderDetailPage : public QWidget {
    Q_OBJECT
public:
    OrderDetailPage(DB& db, supplierorders::OrderState state, qint64 invoiceId,
                    QWidget* parent = nullptr);
    ~OrderDetailPage() override;

    static OrderDetailPage* create(DB& db, supplierorders::OrderState state, qint64 invoiceId);

    // Asks the server for the order's lines, discount and days.
    void loadData();

    supplierorders::OrderState state() const { return _state; }
    qint64 invoiceId() const { return _invoiceId; }
    bool isLoading() const { return _isLoading; }
    // The Persian error shown in place of the lines after a failed load; empty otherwise.
    QString loadError() const { return _loadError; }
    qint64 mainOff() const { return _mainOff; }
    const QList<DayModels>& days() const { return *_days; }
    QString cancelText() const { return _cancelText; }
    qint64 payedPrice() const { return _payedPrice; }
    qint64 remindPrice() const { return _remindPrice; }
    QString referenceId() const { return _referenceId; }
    QDate requestDate() const { return _date; }
    // The summary's value texts: count, status, discount and final price, in order.
    QStringList summaryValues() const;
    // The names shown on the line rows, in order.
    QStringList shownLineNames() const;
    QPushButton* actionButton() const { return _action; }
    QPushButton* retryButton() const { return _retry; }

    // The delete icon of a line: opens the removal sheet.
    void removeLine(int index);
    // The bottom button: the approval sheet, or the explanation sheet.
    void openAction();

    // A product name as the awaiting page shows it: longer than 38 characters, the first 38
    // and "...".
    static QString shortName(const QString& name);
    // A line's amount as it reads: the whole toman the order's total counts, grouped
    // ("45,501 تومان").
    static QString lineAmountText(double finalPrice);

signals:
    // A load ended, loaded or failed (tests wait on it).
    void loadFinished();
    // An answer came after another detail page had loaded, and was left unused.
    void answerDropped();

private:
    QWidget* _buildProgress();
    QWidget* _buildLine(const OrderCart& line, int index);
    void _redraw();
    void _fail(const QString& text);

    DB& _db;
    supplierorders::OrderState _state;
    qint64 _invoiceId;
    bool _isLoading = true;
    bool _everLoaded = false;
    QString _loadError;
    QList<userModel> _accounts;
    std::shared_ptr<QList<DayModels>> _days;
    qint64 _mainOff = 0;
    QDate _date;
    qint64 _payedPrice = 0;
    qint64 _remindPrice = 0;
    QString _referenceId;
    QString _cancelText;

    // The lines' place: the loading, the failure or the lines, one shown at a time. Hidden
    // pages take no room (a stacked widget is as high as its highest page: a one-line order
    // stood above the failure page's height of blank).
    QWidget* _linesArea = nullptr;
    QList<QWidget*> _linesPages;
    QWidget* _lines = nullptr;
    QVBoxLayout* _linesLayout = nullptr;
    QLabel* _errorText = nullptr;
    QPushButton* _retry = nullptr;
    QWidget* _summary = nullptr;
    QList<QLabel*> _summaryValues;
    QWidget* _payment = nullptr;
    QList<QLabel*> _paymentValues;
    QLabel* _cancelReason = nullptr;
    QWidget* _bodyContent = nullptr;
    QWidget* _wholeLoading = nullptr;
    QPushButton* _action = nullptr;
};

class WaitingInvoiceDetail : public OrderDetailPage {
    Q_OBJECT
public:
    WaitingInvoiceDetail(DB& db, qint64 id, QWidget* parent = nullptr)
        : OrderDetailPage(db, supplierorders::OrderState::Waiting, id, parent) {}
};
class StoreApproveInvoiceDetail : public OrderDetailPage {
    Q_OBJECT
public:
    StoreApproveInvoiceDetail(DB& db, qint64 id, QWidget* parent = nullptr)
        : OrderDetailPage(db, supplierorders::OrderState::StoreApproved, id, parent) {}
};
class ApprovedInvoiceDetail : public OrderDetailPage {
    Q_OBJECT
public:
    ApprovedInvoiceDetail(DB& db, qint64 id, QWidget* parent = nullptr)
        : OrderDetailPage(db, supplierorders::OrderState::Processing, id, parent) {}
};
class SendingInvoiceDetail : public OrderDetailPage {
    Q_OBJECT
public:
    SendingInvoiceDetail(DB& db, qint64 id, QWidget* parent = nullptr)
        : OrderDetailPage(db, supplierorders::OrderState::Sending, id, parent) {}
};
class ReceivedInvoiceDetail : public OrderDetailPage {
    Q_OBJECT
public:
    ReceivedInvoiceDetail(DB& db, qint64 id, QWidget* parent = nullptr)
        : OrderDetailPage(db, supplierorders::OrderState::Received, id, parent) {}
};
class CancelInvoiceDetail : public OrderDetailPage {
    Q_OBJECT
public:
    CancelInvoiceDetail(DB& db, qint64 id, QWidget* parent = nullptr)
        : OrderDetailPage(db, supplierorders::OrderState::Cancelled, id, parent) {}
};

}  // namespace checkout
