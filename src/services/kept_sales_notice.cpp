/*
 * Builds the Persian notice about unsent sales that are kept on this device. Two reads of the
 * kept-sales store feed one list of lines: one for each waiting store, a closing line shared by
 * the stores that have an account, and one for the signed-in account's unread sales. The lines are
 * joined by newlines.
 */
#include "services/kept_sales_notice.h"

#include "db/kept_sales_store.h"

#include <QStringList>

std::optional<QString> keptSalesNotice(DB& db, qint64 accountId) {
    KeptSalesStore kept(db);
    const ReadResult<QList<KeptSalesStore::WaitingStore>> waiting =
        kept.waitingOtherThan(accountId);
    // With no account id above 0 the count is 0 and the store is not asked.
    const ReadResult<int> unread =
        accountId > 0 ? kept.unreadOf(accountId) : ReadResult<int>::success(0);
    QStringList lines;
    bool sentLater = false;
    // A failed read counts as an empty list, so the unread sales below can still give a notice.
    for (const KeptSalesStore::WaitingStore& store :
         waiting.ok ? waiting.value : QList<KeptSalesStore::WaitingStore>()) {
        QString name = store.storeName.isEmpty() ? store.storePhone : store.storeName;
        if (!store.storeName.isEmpty() && !store.storePhone.isEmpty()) {
            name += QStringLiteral(" (%1)").arg(store.storePhone);
        }
        // Sales kept with no account row have no store to go to: never said to be sent.
        if (store.accountId <= 0) {
            lines
                << QStringLiteral(
                       "%1 فاکتور فروش ارسال‌نشده از حسابی که شناخته نشد روی این دستگاه مانده است؛ این فاکتورها به هیچ فروشگاهی ارسال نمی‌شوند.")
                       .arg(store.count);
            continue;
        }
        sentLater = true;
        // The count fills "%1" first and the name comes last, so a "%1" inside a store's name
        // stays as written.
        lines
            << QStringLiteral(
                   "%1 فاکتور فروش ارسال‌نشدهٔ فروشگاه «%2» روی این دستگاه مانده است.")
                   .arg(store.count)
                   .arg(name);
    }
    if (sentLater) {
        lines << QStringLiteral(
            "این فاکتورها در این فروشگاه ثبت نمی‌شوند؛ با ورود دوباره به حساب همان فروشگاه ارسال می‌شوند.");
    }
    if (unread.ok && unread.value > 0) {
        lines
            << QStringLiteral(
                   "%1 فاکتور فروش ارسال‌نشدهٔ این فروشگاه که روی این دستگاه نگه داشته شده بود خوانده نشد و کنار گذاشته شد؛ این فاکتورها ارسال نمی‌شوند.")
                   .arg(unread.value);
    }
    if (lines.isEmpty()) {
        return std::nullopt;
    }
    return lines.join(QLatin1Char('\n'));
}
