/*
 * Turns invoice rows into kept sales and back again. Each kept sale carries its current values
 * together with a nested baseline of the same values as they were read from the row. Later, the
 * two are compared value by value, and only the columns that differ are written over the row. The
 * store must therefore be loaded before its sales are changed, and a change must touch the sale's
 * own keys, not the baseline.
 */
#include "server/downloaded_sales.h"

#include <QJsonValue>

#include <utility>

namespace testserver {

namespace {

const QString kDownloadedSales = QStringLiteral("sales");
const QString kAsDownloaded = QStringLiteral("asDownloaded");

// The kept sale's names and the download row's, for what a day can change of a sale.
constexpr std::pair<const char*, const char*> kChangeable[] = {{"phone", "name"},
                                                               {"lines", "orders"},
                                                               {"off", "off"},
                                                               {"clubOff", "clubOff"},
                                                               {"debt", "debt"},
                                                               {"hasDebt", "hasDebt"},
                                                               {"paymentItems", "paymentItems"}};

}  // namespace

void rememberDownloadedSales(QVariantMap& storeMemory, const QJsonArray& invoiceRows) {
    QVariantMap sales = storeMemory.value(kDownloadedSales).toMap();
    for (const QJsonValue& value : invoiceRows) {
        const QJsonObject row = value.toObject();
        const qint64 id = row.value(QStringLiteral("id")).toVariant().toLongLong();
        // A missing, zero or non-numeric id reads as 0 and the row is skipped.
        if (id < 1)
            continue;
        QVariantMap sale{{"downloaded", true},
                         {"seqId", row.value(QStringLiteral("seqId")).toVariant()},
                         {"turn", row.value(QStringLiteral("turn")).toVariant()},
                         {"deviceCode", row.value(QStringLiteral("device")).toVariant()},
                         {"date", row.value(QStringLiteral("date")).toVariant()},
                         {"time", row.value(QStringLiteral("time")).toVariant()}};
        QVariantMap asDownloaded;
        for (const auto& [kept, column] : kChangeable) {
            // A column the row lacks stays out of both maps, so a value added later counts as a
            // change.
            if (!row.contains(QLatin1String(column)))
                continue;
            QVariant held = row.value(QLatin1String(column)).toVariant();
            // The customer is held as text even when the row gives a number, in sale and baseline
            // alike, so the two start equal.
            if (QLatin1String(kept) == QLatin1String("phone"))
                held = held.toString();
            sale.insert(QLatin1String(kept), held);
            asDownloaded.insert(QLatin1String(kept), held);
        }
        // A row without payment forms is stored with none ("[]").
        if (!sale.contains(QStringLiteral("paymentItems"))) {
            sale.insert(QStringLiteral("paymentItems"), QVariantList());
            // With the empty list in the baseline too, an untouched row does not gain the column.
            asDownloaded.insert(QStringLiteral("paymentItems"), QVariantList());
        }
        sale.insert(kAsDownloaded, asDownloaded);
        // An id already kept is replaced whole, along with any changes made to it.
        sales.insert(QString::number(id), sale);
    }
    // The map above is a copy, so it has to be stored back.
    storeMemory.insert(kDownloadedSales, sales);
}

bool isDownloadedSale(const QVariantMap& sale) {
    return sale.value(QStringLiteral("downloaded")).toBool();
}

QJsonObject downloadedSaleNow(QJsonObject row, const QVariantMap& sale) {
    const QVariantMap asDownloaded = sale.value(kAsDownloaded).toMap();
    for (const auto& [kept, column] : kChangeable) {
        const QString key = QLatin1String(kept);
        // With "off" 0 in the baseline and 500 in the sale, the row's "off" becomes 500; a key
        // missing from the sale leaves the row's column alone.
        if (sale.contains(key) &&
            (!asDownloaded.contains(key) || asDownloaded.value(key) != sale.value(key)))
            row.insert(QLatin1String(column), QJsonValue::fromVariant(sale.value(key)));
    }
    return row;
}

}  // namespace testserver
