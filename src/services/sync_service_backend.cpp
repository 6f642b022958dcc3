#include <QJsonDocument>

#include "constants.h"
#include "db/db.h"
#include "services/safe_background_service.h"
#include "services/sync_service.h"

// The process-wide uploader's view of the database and the link.
SyncBackend defaultSyncBackend() {
    SyncBackend backend;
    backend.countUnregistered = []() -> std::optional<int> {
        return DB::instance().countUnregisteredInvoices();
    };
    backend.listUnregistered = []() -> std::optional<QList<QVariantMap>> {
        QList<QVariantMap> rows;
        for (const StoreMainInvoice& invoice : DB::instance().getAllUnregisteredInvoices()) {
            rows.append(invoice.toMap());
        }
        return rows;
    };
    backend.lookup = [](const QString& payId) {
        const std::optional<StoreMainInvoice> invoice =
            DB::instance().getInvoiceByPaymentItem(payId);
        // Registration replaces the local key, so an absent row is a registered one.
        return !invoice || invoice->isRegistered ? SyncBackend::Lookup::Registered
                                                 : SyncBackend::Lookup::Pending;
    };
    backend.customerName = [](const QString& phone) {
        const std::optional<StoreUser> customer = DB::instance().getStoreUserByPhone(phone);
        return customer ? customer->name : QString();
    };
    backend.send = [](const QString& message) {
        constants::newService().invoke(QStringLiteral("sendMessage"),
                                       {{QStringLiteral("message"), message},
                                        {QStringLiteral("deviceId"), constants::deviceId()}});
    };
    backend.deviceId = [] { return constants::deviceId(); };
    backend.watchSituation = [](std::function<void(const QVariantMap&)> listener) {
        auto subscription = std::make_shared<BusSubscription>(
            constants::newService().on(QStringLiteral("updateSituation"), std::move(listener)));
        return std::static_pointer_cast<void>(subscription);
    };
    return backend;
}
