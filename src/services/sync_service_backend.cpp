#include "constants.h"
#include "db/db.h"
#include "db/invoice_queue_store.h"
#include "bus/bus_events.h"
#include "bus/safe_background_service.h"
#include "services/sync_service.h"
#include "db/customer_store.h"

// The process-wide uploader's view of the database and the link. The statements are the ones the
// invoice queries run, read here with their success flag: a failed read must never look like
// "nothing left to send" or "registered".
SyncBackend defaultSyncBackend() {
    SyncBackend backend;
    backend.countUnregistered = []() -> std::optional<int> {
        const ReadResult<int> count = InvoiceQueueStore(DB::instance()).countUnsent();
        if (!count.ok) {
            return std::nullopt;
        }
        return count.value;
    };
    backend.listUnregistered = []() -> std::optional<QList<QVariantMap>> {
        ReadResult<QList<QVariantMap>> rows = InvoiceQueueStore(DB::instance()).listUnsent();
        if (!rows.ok) {
            return std::nullopt;
        }
        return std::move(rows.value);
    };
    backend.lookup = [](const QString& payId) {
        // Registration gives the row the server's id, "{}" as its payment and the registered
        // flag, so a key that no unregistered row answers to any more has been registered.
        const ReadResult<bool> pending = InvoiceQueueStore(DB::instance()).unsentWithPayId(payId);
        if (!pending.ok) {
            return SyncBackend::Lookup::Failed;
        }
        return pending.value ? SyncBackend::Lookup::Pending : SyncBackend::Lookup::Registered;
    };
    backend.customerName = [](const QString& phone) {
        const std::optional<StoreUser> customer =
            CustomerStore(DB::instance()).getStoreUserByPhone(phone);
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
