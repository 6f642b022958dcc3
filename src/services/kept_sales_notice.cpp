#include "services/kept_sales_notice.h"

#include "db/kept_sales_store.h"

#include <QStringList>

std::optional<QString> keptSalesNotice(DB& db, qint64 accountId) {
    const ReadResult<QList<KeptSalesStore::WaitingStore>> waiting =
        KeptSalesStore(db).waitingOtherThan(accountId);
    if (!waiting.ok || waiting.value.isEmpty()) {
        return std::nullopt;
    }
    QStringList lines;
    for (const KeptSalesStore::WaitingStore& store : waiting.value) {
        QString name = store.storeName.isEmpty() ? store.storePhone : store.storeName;
        if (!store.storeName.isEmpty() && !store.storePhone.isEmpty()) {
            name += QStringLiteral(" (%1)").arg(store.storePhone);
        }
        if (name.isEmpty()) {
            name = QStringLiteral("حسابی که شناخته نشد");
        }
        lines
            << QStringLiteral(
                   "%1 فاکتور فروش ارسال‌نشدهٔ فروشگاه «%2» روی این دستگاه مانده است.")
                   .arg(store.count)
                   .arg(name);
    }
    lines << QStringLiteral(
        "این فاکتورها در این فروشگاه ثبت نمی‌شوند؛ با ورود دوباره به حساب همان فروشگاه ارسال می‌شوند.");
    return lines.join(QLatin1Char('\n'));
}
