#pragma once

#include <QHash>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>

#include "models/store_products.h"
#include "models/waiting_invoice.h"
#include "screens/invoice/table_orders/table_order_services.h"

class DB;
class QLabel;
class QVBoxLayout;
class ServerAnswerWait;

// What an order's card shows of its lines, at the products' current sale prices.
struct OrderDetails {
    qint64 totalPrice = 0;  // whole toman
    double totalQuantity = 0.0;
    QList<QVariantMap> productItems;  // "name", "count", "unit", "finalPrice"
};

// The open orders of the store (for a table, or for a customer's phone in stores without
// tables) with their lines and totals, kept current by the shared order list. From here an
// order is approved, deleted or settled in the checkout, and a new one is taken.
class TablesOrder : public QWidget {
    Q_OBJECT
public:
    explicit TablesOrder(DB& db, const TableOrderServices& services = {},
                         QWidget* parent = nullptr);

    bool isTableService() const { return _isTableService; }
    // The cards shown, one per open order, in the list's order.
    QList<QWidget*> cards() const;
    QWidget* cardOf(qint64 orderId) const;

    static QString _toPersianDigits(const QString& text);
    static QString _formatPrice(qint64 amount);
    // The card's figures; `products` holds the lines' products by id (a missing one is left out).
    static OrderDetails _calculateOrderDetails(const QVariantMap& lines,
                                               const QHash<qint64, StoreProducts>& products);
    // A line's quantity with its unit, in the card's digits.
    static QString _quantityText(double count, const QString& unit);

    // The actions of a card.
    void openNewOrder();
    void askApprove(qint64 orderId);
    void askDelete(qint64 orderId);
    // Stores the approved lines, sends "approveOrder" and marks the order approved.
    bool approveNow(qint64 orderId);
    void deleteNow(qint64 orderId);
    void registerOrder(qint64 orderId);

    // Rebuilds the page from the shared list now (it also follows every change by itself).
    void rebuild();
    // Builds the next cards; the page builds them as the list is scrolled near its end.
    void showMoreCards();
    // Cards are built this many at a time: a store with hundreds of open orders opens at once.
    static constexpr int kCardBatch = 10;

private:
    void _scheduleRebuild();
    QWidget* _buildOrderCard(const WaitingInvoice& order,
                             const QHash<qint64, StoreProducts>& products);
    QWidget* _buildStatItem(const QString& label, const QString& value, const QString& icon,
                            const char* name);
    void _send(const QString& type, const WaitingInvoice& order);
    void _confirm(const QString& icon, const QString& title, const QString& text,
                  const QString& yesText, int height, std::function<void()> confirmed);
    const WaitingInvoice* _order(qint64 orderId) const;
    void _deleteTimedOut(qint64 orderId);

    DB& _db;
    TableOrderServices _services;
    bool _isTableService = false;
    bool _rebuildPending = false;
    QLabel* _activeCount = nullptr;
    QWidget* _stats = nullptr;
    QWidget* _list = nullptr;
    QVBoxLayout* _listLayout = nullptr;
    QHash<qint64, QWidget*> _cards;
    QList<WaitingInvoice> _shownOrders;  // the list as of the last rebuild
    // Each deletion sent waits for the order to leave the list; it ends there or times out.
    QHash<qint64, ServerAnswerWait*> _deleteWaits;
    int _builtCards = 0;
    class QScrollArea* _scroll = nullptr;
};
