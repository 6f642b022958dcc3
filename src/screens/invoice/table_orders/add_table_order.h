#pragma once

#include <QList>
#include <QSet>
#include <QWidget>

#include <vector>

#include "bus/safe_background_service.h"
#include "components/show_message.h"
#include "models/tables_model.h"
#include "screens/invoice/table_orders/table_order_services.h"
#include "services/table_cart.h"

class DB;
class OrderCataloguePane;
class OrderCustomerSearch;
class OrderProductInputs;
class QLabel;
class QLineEdit;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class ServerAnswerWait;
class TableCartLineCard;

// The sheet that takes a new open order for a table (stores that serve tables) or for a
// customer's phone: lines picked from the catalogue beside the form, a phone, a table; it sends
// "addNewWaitingInvoice" and closes once the server's echo of that order is stored here (a send
// with the link down is refused at once; an echo that does not come ends the wait with words). It
// writes nothing itself.
class AddStoreNewInvoice : public QWidget {
    Q_OBJECT
public:
    explicit AddStoreNewInvoice(DB& db, const TableOrderServices& services = {},
                                QWidget* parent = nullptr);
    ~AddStoreNewInvoice() override;

    const TableCart& cart() const { return _cart; }
    bool isTableService() const { return _isTableService; }
    bool isLoading() const { return _isLoading; }
    const QList<TablesModel>& tables() const { return _tables; }
    const QSet<qint64>& selectedProductIds() const { return _selectedProductIds; }
    QLineEdit* phoneField() const { return _phoneField; }
    OrderCataloguePane* catalogue() const { return _catalogue; }
    OrderProductInputs* productInputs() const { return _inputs; }
    OrderCustomerSearch* customerSearch() const { return _customerSearch; }
    // The last order message sent (JSON text), for the sheet's own echo.
    const QString& lastMessage() const { return _lastMessage; }

    static bool isTableServiceKind(const QString& status);

    // The table list request (table mode) and the previous-price setting.
    void getData();
    void setData();
    void calculateInvoice();

    // Catalogue taps: puts the product into the lines or takes every line of it out.
    void _toggleSelection(qint64 productId);
    // Line controls.
    void plus(int row);
    void minus(int row);
    void typed(int row, const QString& text);
    void togglePastPrice(int row);
    void deleteLine(int row);
    void selectTable(const QString& code);
    // The button "افزودن و تایید سفارش".
    void submit();

signals:
    void finished(const QVariant& result);

private:
    void _onAdded(const QVariantMap& data);
    void _notify(MessageType type, const QString& text, int seconds);
    void _close(const QVariant& result);
    void _build();
    void _rebuildLines();
    void _rebuildTables();
    void _refresh();

    DB& _db;
    TableOrderServices _services;
    ServerAnswerWait* _wait;  // the order's wait for its echo
    TableCart _cart{CartRules::NewOrder};
    bool _isTableService = false;
    QList<TablesModel> _tables;
    bool _isLoading = false;
    bool _closed = false;
    QSet<qint64> _selectedProductIds;
    QString _sentTable;
    QString _sentNumber;
    QString _lastMessage;
    std::vector<BusSubscription> _subscriptions;

    OrderCataloguePane* _catalogue = nullptr;
    OrderProductInputs* _inputs = nullptr;
    OrderCustomerSearch* _customerSearch = nullptr;
    QLabel* _linesBadge = nullptr;
    QWidget* _linesBox = nullptr;
    QVBoxLayout* _linesLayout = nullptr;
    QList<TableCartLineCard*> _cards;
    QLabel* _empty = nullptr;
    QLineEdit* _phoneField = nullptr;
    QWidget* _tableCard = nullptr;
    QHBoxLayout* _tableChips = nullptr;
    QLabel* _sumCount = nullptr;
    QLabel* _sumPrice = nullptr;
    QLabel* _sumWords = nullptr;
    QPushButton* _submitButton = nullptr;
};
