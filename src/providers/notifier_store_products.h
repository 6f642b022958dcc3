#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <vector>

#include "models/store_products.h"
#include "bus/safe_background_service.h"

// The in-memory product list that the selling and stock screens show and search without going to
// the database. It is a cache: the database stays the reference. Each product event of the bus is
// applied to the held copies, then the products it names are made their stored rows again, so no
// figure of an event (a purchase line's price, say) outlives what the store kept.
class NotifierStoreProducts : public QObject {
    Q_OBJECT
public:
    // Follows the product events of the shared bus.
    explicit NotifierStoreProducts(QObject* parent = nullptr);
    // Follows the product events of the given bus (tests give their own).
    explicit NotifierStoreProducts(SafeBackgroundService& bus, QObject* parent = nullptr);

    // The held products, read-only: every change goes through a method that notifies.
    const QList<StoreProducts>& productList() const { return _productList; }

    void setProducts(QList<StoreProducts> products);
    // Empties the list (sign-in, before the new store's products arrive).
    void clear();

    // The first held product with this id, or nullptr.
    const StoreProducts* findProduct(qint64 productId) const;
    // Adds to the held stock of a product; false when no held product has the id.
    bool addToCount(qint64 productId, double amount);

    // The bus events that change a stored product, and the product ids such an event names
    // (the product, a purchase's old and new lines, a deleted purchase's stock, a bulk change).
    static QStringList productEvents();
    static QSet<qint64> idsNamedIn(const QVariantMap& data);
    // The stored rows of these products (none while no database is open), and the copies in
    // `products` made those rows again; true when one changed.
    static QHash<qint64, StoreProducts> storedRows(const QSet<qint64>& ids);
    static bool replaceWithStored(QList<StoreProducts>& products,
                                  const QHash<qint64, StoreProducts>& rows);

    // The listeners, one per event; public so a test can apply a payload directly.
    void onChangeProductCount(const QVariantMap& data);
    void onEditStoreProductCount(const QVariantMap& data);
    void onAddCheckApprove(const QVariantMap& data);
    void onEditCheckApprove(const QVariantMap& data);
    void onUpdateStoreProduct(const QVariantMap& data);
    void onAddNewStoreProduct(const QVariantMap& data);
    void onEditDeleteCheck(const QVariantMap& data);
    void onDeleteStoreProduct(const QVariantMap& data);
    void onDeleteMultipleStoreProducts(const QVariantMap& data);
    void onBulkIncreasePrice(const QVariantMap& data);
    void onUpdateProductSerial(const QVariantMap& data);

signals:
    void changed();

private:
    void _subscribe(SafeBackgroundService& bus);
    StoreProducts* _heldProduct(qint64 productId);
    // The held copies of these products made the stored rows again (those the store has).
    void _followStore(const QSet<qint64>& ids);
    // Applies one purchase line: count added, prices taken; false when its count is unreadable.
    bool _applyPurchaseLine(const QVariantMap& line);
    bool _removeProduct(qint64 productId);

    QList<StoreProducts> _productList;
    std::vector<BusSubscription> _subscriptions;
};
