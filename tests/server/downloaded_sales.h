#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QVariantMap>

// The sales a store was downloaded with (its fixture's "invoices" rows) are kept beside the ones
// the double registers, under the same "sales" memory and marked as downloaded, so an edit, a
// payment or a deletion of one finds its customer, lines and figures as every device holds them.
// The download still gives such a sale as its own row, in the row's own forms, with the columns
// the day changed (lines, discounts, cash part, credit flag, customer, payment forms); the books
// list only the sales registered since the double started.
namespace testserver {

void rememberDownloadedSales(QVariantMap& storeMemory, const QJsonArray& invoiceRows);
bool isDownloadedSale(const QVariantMap& sale);
// The downloaded row with what the day changed of the sale kept for it.
QJsonObject downloadedSaleNow(QJsonObject row, const QVariantMap& sale);

}  // namespace testserver
