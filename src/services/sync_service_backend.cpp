#include "constants.h"
#include "db/db.h"
#include "link/bus_events.h"
#include "services/safe_background_service.h"
#include "services/sync_service.h"

// The process-wide uploader's view of the database and the link. The statements are the ones the
// invoice queries run, read here with their success flag: a failed read must never look like
// "nothing left to send" or "registered".
SyncBackend defaultSyncBackend() {
    SyncBackend backend;
    backend.countUnregistered = []() -> std::optional<int> {
        bool ok = false;
        const QVariant count = DB::instance().selectValue(
            QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices WHERE isRegistered = 0"), {},
            &ok);
        if (!ok) {
            return std::nullopt;
        }
        return count.toInt();
    };
    backend.listUnregistered = []() -> std::optional<QList<QVariantMap>> {
        bool ok = false;
        QList<QVariantMap> rows = DB::instance().selectRows(
            QStringLiteral(
                "SELECT * FROM StoreMainInvoices WHERE isRegistered = 0 ORDER BY id ASC"),
            {}, &ok);
        if (!ok) {
            return std::nullopt;
        }
        return rows;
    };
    backend.lookup = [](const QString& payId) {
        bool ok = false;
        // Registration gives the row the server's id, "{}" as its payment and the registered
        // flag, so a key that no unregistered row answers to any more has been registered.
        const std::optional<QVariantMap> row = DB::instance().selectFirst(
            QStringLiteral("SELECT id FROM StoreMainInvoices WHERE paymentItems = ? AND "
                           "isRegistered = 0 LIMIT 1"),
            {payId}, &ok);
        if (!ok) {
            return SyncBackend::Lookup::Failed;
        }
        return row ? SyncBackend::Lookup::Pending : SyncBackend::Lookup::Registered;
    };
    backend.customerName = [](const QString& phone) {
        const std::optional<StoreUser> customer = DB::instance().getStoreUserByPhone(phone);
        return customer ? customer->name : QString();
    };
    backend.send = [](const QString& message) {
        constants::newService().invoke(busevent::sendMessage,
                                       {{QStringLiteral("message"), message},
                                        {QStringLiteral("deviceId"), constants::deviceId()}});
    };
    backend.deviceId = [] { return constants::deviceId(); };
    backend.watchSituation = [](std::function<void(const QVariantMap&)> listener) {
        auto subscription = std::make_shared<BusSubscription>(
            constants::newService().on(busevent::updateSituation, std::move(listener)));
        return std::static_pointer_cast<void>(subscription);
    };
    return backend;
}
