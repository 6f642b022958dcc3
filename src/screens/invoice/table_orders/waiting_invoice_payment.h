#pragma once

#include <QList>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

#include <optional>
#include <vector>

#include "bus/safe_background_service.h"
#include "components/show_message.h"
#include "screens/invoice/table_orders/table_order_services.h"
#include "services/table_cart.h"

class DB;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class OrderCustomerSearch;
class ServerAnswerWait;
class OrderProductInputs;
class StoreUser;
class TableCartLineCard;
class WaitingPaymentPanel;

// The checkout of one open table or customer order: its lines as an editable cart, the customer,
// the invoice discount and the payment kind; it sells the order ("addOrderToInvoices"), sends the
// changed lines back as the still open order ("editInvoiceOrders") or sends the amount due to the
// card reader. A confirmed sale opens the print sheet; the sheet closes with {"edited": true}
// once that closes, or with {"edited": true, "orders"} after a confirmed edit. The sale and the
// card reader are in waiting_checkout_payment.cpp, the edit in waiting_checkout_edit.cpp, the
// print sheet of a confirmed sale in waiting_checkout_print.cpp.
class WaitingInvoicePayment : public QWidget {
    Q_OBJECT
public:
    WaitingInvoicePayment(DB& db, const QVariantMap& orders, const QString& phone,
                          const QString& address, bool isTableService, qint64 invoiceId,
                          const TableOrderServices& services = {}, QWidget* parent = nullptr);
    ~WaitingInvoicePayment() override;

    const TableCart& cart() const { return _cart; }
    TableCart& cart() { return _cart; }
    bool isSubmitting() const { return _isSubmitting; }
    bool isEditing() const { return _isEditing; }
    bool customerChosen() const { return _customerChosen; }
    const QString& loadedCustomerName() const { return _loadedCustomerName; }
    const QString& orderAddress() const { return _orderAddress; }
    const QString& phone() const { return _phone; }
    const QVariantList& allOrders() const { return _allOrders; }
    QLineEdit* customerField() const { return _customerField; }
    OrderProductInputs* productInputs() const { return _inputs; }
    OrderCustomerSearch* customerSearch() const { return _customerSearch; }
    qint64 userId() const { return _userId; }
    const QString& userName() const { return _userName; }
    const QString& userAddress() const { return _userAddress; }

    // A customer picked from the customer list: the customer's fields, set afresh, and the
    // club's lottery offer when the customer holds lottery credit.
    void chooseCustomer(const StoreUser& user);
    // The lottery dialog's answer for `credit` (none: dismissed by a tap outside).
    void lotteryAnswered(const std::optional<QVariantMap>& answer, qint64 credit);
    QLineEdit* offField() const { return _offField; }
    QLineEdit* cashField() const { return _cashField; }
    QCheckBox* creditSwitch() const { return _credit; }

    // A typed phone in its 11-digit national form ("+98 912…" and Persian digits alike).
    static QString normalizePhone(const QString& text);

    // Builds the cart from the order's lines (once; the start runs it after the first frame).
    void _loadInitialOrders();
    // Re-reads the previous-price setting and recomputes.
    void calculateInvoice();

    // The three buttons.
    void finalSubmit();
    void editOrder();
    void cardReader();

    // Line controls, as the cards report them.
    void plus(int row);
    void minus(int row);
    void typed(int row, const QString& text);
    void togglePastPrice(int row);
    // Asks before deleting a line; `deleteLineNow` is the confirmed deletion.
    void askDeleteLine(int row);
    void deleteLineNow(qint64 productId);

signals:
    // The sheet closed itself with this value.
    void finished(const QVariant& result);

private:
    void getData();
    void setData();
    void _onApproved(const QVariantMap& data);
    void _onRejected(const QVariantMap& data);
    void _onEditApproved(const QVariantMap& data);
    void _notify(MessageType type, const QString& text, int seconds);
    // Says the first held field's message beside it (the cart's holds); false when none is.
    bool _showHeldEntry();
    // Gives the lines the stock stored now; false when it could not be read.
    bool _readStockNow();
    // The lines against the stock stored now (a sale made meanwhile on another device counts):
    // false, with the refusal said, when one is above it or it could not be read.
    bool _withinStockNow();
    // The credit and discount checks the sale and the card reader share (with their message).
    bool _paymentFits(const QString& phone);
    void _send(const QString& message, bool withDevice);
    void _close(const QVariant& result);
    void _build();
    void _rebuildLines();
    void _refresh();
    // An amount field's text beyond the largest amount: refused with a message and the field
    // set back to `kept`. True when it was refused.
    bool _refusedBeyondBound(QLineEdit* field, const QString& text, const QString& kept);

    DB& _db;
    QVariantMap _orders;
    QString _phoneArgument;
    QString _address;
    bool _isTableService = false;
    qint64 _invoiceId = 0;
    TableOrderServices _services;

    TableCart _cart{CartRules::Checkout};
    bool _loaded = false;
    bool _activeSMS = false;
    QString _phone;
    QVariantList _allOrders;
    QString _userName;
    QString _userPhone;
    QString _userAddress;
    qint64 _userId = 0;
    bool _customerChosen = false;
    QString _loadedCustomerName;
    QString _orderAddress;
    bool _isSubmitting = false;
    bool _isEditing = false;
    ServerAnswerWait* _saleWait = nullptr;  // the sale's wait for its answer
    ServerAnswerWait* _editWait = nullptr;  // the edit's wait for its answer
    bool _closed = false;
    std::vector<BusSubscription> _subscriptions;

    QLabel* _title = nullptr;
    QLabel* _cartCount = nullptr;
    QWidget* _linesBox = nullptr;
    QVBoxLayout* _linesLayout = nullptr;
    QList<TableCartLineCard*> _cards;
    QLabel* _emptyCart = nullptr;
    QLineEdit* _customerField = nullptr;
    OrderProductInputs* _inputs = nullptr;
    OrderCustomerSearch* _customerSearch = nullptr;
    QWidget* _customerChip = nullptr;
    QLabel* _customerChipText = nullptr;
    WaitingPaymentPanel* _payment = nullptr;
    QLineEdit* _offField = nullptr;
    QCheckBox* _credit = nullptr;
    QLineEdit* _cashField = nullptr;
    QPushButton* _submitButton = nullptr;
    QPushButton* _editButton = nullptr;
    QPushButton* _posButton = nullptr;
};
