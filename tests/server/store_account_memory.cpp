/*
 * Follows broadcasts in a store's memory and gives back the account values, logo and supplier
 * orders that result. followInAccount writes profile edits and orders, accountNow and
 * supplierOrdersNow read them, and the logo has its own pair of functions. The maps come out of
 * the memory as copies, so a change to one is made on the copy, which is then inserted again. The
 * memory belongs to the caller; nothing is held here.
 */
#include "server/store_account_memory.h"

#include "util/json_number.h"

#include <QJsonValue>

#include <algorithm>
#include <utility>

namespace testserver {

namespace {

const QString kProfile = QStringLiteral("profile");
const QString kLogo = QStringLiteral("storeLogo");
const QString kSupplierOrders = QStringLiteral("supplierOrders");

// The profile message's names and the code check's.
constexpr std::pair<const char*, const char*> kProfileFields[] = {{"storeName", "storeName"},
                                                                  {"status", "storeStatus"},
                                                                  {"province", "storeProvince"},
                                                                  {"city", "storeCity"},
                                                                  {"area", "storeArea"},
                                                                  {"address", "address"},
                                                                  {"managerName", "managerName"},
                                                                  {"lat", "lat"},
                                                                  {"lan", "lan"}};

// The type wins; the message field names the kind only when type is missing or empty.
QString kindOfBroadcast(const QVariantMap& broadcast) {
    const QString type = broadcast.value(QStringLiteral("type")).toString();
    return type.isEmpty() ? broadcast.value(QStringLiteral("message")).toString() : type;
}

}  // namespace

void followInAccount(QVariantMap& storeMemory, const QVariantMap& broadcast) {
    const QString kind = kindOfBroadcast(broadcast);
    if (kind == QLatin1String("editStoreProfile")) {
        // Each value the edit names (a device keeps what it leaves out).
        QVariantMap profile = storeMemory.value(kProfile).toMap();
        // A null counts as left out, while an empty text is a value and replaces the kept one.
        for (const auto& [sent, kept] : kProfileFields) {
            const QVariant value = broadcast.value(QLatin1String(sent));
            if (broadcast.contains(QLatin1String(sent)) && !value.isNull())
                profile.insert(QLatin1String(kept), value);
        }
        storeMemory.insert(kProfile, profile);
    } else if (kind == QLatin1String("addNewProviderOrder")) {
        // The id is the order's key, so an order without a readable whole number is not kept.
        const std::optional<qint64> id =
            jsonnum::readWhole(broadcast.value(QStringLiteral("invoiceId")));
        if (!id)
            return;
        QVariantMap order = broadcast;
        order.remove(QStringLiteral("temporaryId"));
        QVariantMap orders = storeMemory.value(kSupplierOrders).toMap();
        // A later announcement of the same invoice replaces the earlier one whole, with no merging
        // of fields.
        orders.insert(QString::number(*id), order);
        storeMemory.insert(kSupplierOrders, orders);
    }
}

QJsonObject accountNow(const QJsonObject& account, const QVariantMap& storeMemory) {
    // Works on a copy, so the fixture's account stays as it was and the edits are laid over it
    // anew on each call.
    QJsonObject now = account;
    const QVariantMap profile = storeMemory.value(kProfile).toMap();
    for (auto it = profile.cbegin(); it != profile.cend(); ++it)
        now.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return now;
}

void keepLogo(QVariantMap& storeMemory, const QString& path) {
    storeMemory.insert(kLogo, path);
}

std::optional<QString> logoOf(const QVariantMap& storeMemory) {
    // Asked by key, so that no upload and an upload with an empty path stay apart.
    if (!storeMemory.contains(kLogo))
        return std::nullopt;
    return storeMemory.value(kLogo).toString();
}

QList<QVariantMap> supplierOrdersNow(const QVariantMap& storeMemory) {
    const QVariantMap orders = storeMemory.value(kSupplierOrders).toMap();
    // The map sorts its keys as text, where 10 comes before 9, so the ids are sorted again as
    // numbers.
    QList<qint64> ids;
    for (auto it = orders.cbegin(); it != orders.cend(); ++it) ids << it.key().toLongLong();
    std::sort(ids.begin(), ids.end());
    QList<QVariantMap> list;
    for (const qint64 id : std::as_const(ids)) list << orders.value(QString::number(id)).toMap();
    return list;
}

void dropSupplierOrder(QVariantMap& storeMemory, qint64 invoiceId) {
    QVariantMap orders = storeMemory.value(kSupplierOrders).toMap();
    orders.remove(QString::number(invoiceId));
    storeMemory.insert(kSupplierOrders, orders);
}

}  // namespace testserver
