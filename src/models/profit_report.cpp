/*
 * Turns the stored lines of invoices into purchase, sale, discount and net figures, and formats
 * numbers and dates for the report. The stored text goes through readLines, then sumLines, and
 * summarize adds the discounts; its list form adds up the single-invoice results, so both follow
 * one rule. Whole amounts are summed from values already cut per line, while the exact products
 * are kept beside them on each line.
 */
#include "models/profit_report.h"

#include "models/store_main_invoice.h"
#include "util/date_text.h"
#include "util/json_number.h"
#include "util/money.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace profitreport {

namespace {

// A missing or null price is 0 before the number reader sees it; other values it cannot take as an
// integer fall back to 0 as well.
qint64 wholePrice(const QJsonValue& value) {
    return value.isUndefined() || value.isNull() ? 0 : jsonnum::intOr(value, 0);
}

}  // namespace

QList<Line> readLines(const QString& allOrders, bool* ok) {
    const QJsonDocument document = QJsonDocument::fromJson(allOrders.toUtf8());
    if (ok != nullptr) {
        *ok = document.isArray();
    }
    QList<Line> lines;
    // A document that is not a list yields an empty array, so the loop adds nothing. An entry that
    // is not an object reads as an empty one and still makes a line, with no name and zero
    // figures.
    for (const QJsonValue& entry : document.array()) {
        const QJsonObject object = entry.toObject();
        Line line;
        line.name = object.value(QLatin1String("name")).toString();
        line.count = jsonnum::realOr(object.value(QLatin1String("count")), 0.0);
        line.purchasePrice = wholePrice(object.value(QLatin1String("productionPrice")));
        line.salePrice = wholePrice(object.value(QLatin1String("basePrice")));
        // A price of 333 and a count of 1.5 give the value 499.5 here and the amount 499 below.
        line.purchaseValue = money::exactGross(line.purchasePrice, line.count);
        line.saleValue = money::exactGross(line.salePrice, line.count);
        line.purchaseAmount =
            money::lineGross(line.purchasePrice, line.count, money::Rounding::TowardZero);
        line.saleAmount = money::lineGross(line.salePrice, line.count, money::Rounding::TowardZero);
        line.offPercent = jsonnum::realOr(object.value(QLatin1String("off")), 0.0);
        lines.append(line);
    }
    return lines;
}

Sums sumLines(const QList<Line>& lines) {
    Sums sums;
    money::Total purchase;
    money::Total sale;
    for (const Line& line : lines) {
        sums.count += line.count;
        // Two lines worth 499.5 add 499 each and total 998, not 999.
        purchase.add(line.purchaseAmount);
        sale.add(line.saleAmount);
    }
    sums.purchase = purchase.value();
    sums.sale = sale.value();
    return sums;
}

Summary summarize(const QList<StoreMainInvoice>& invoices) {
    Summary summary;
    money::Total purchase;
    money::Total sale;
    money::Total discounts;
    for (const StoreMainInvoice& invoice : invoices) {
        const Summary one = summarize(invoice);
        summary.invoiceCount += one.invoiceCount;
        summary.itemCount += one.itemCount;
        purchase.add(one.purchase);
        sale.add(one.sale);
        discounts.add(one.discounts);
    }
    summary.purchase = purchase.value();
    summary.sale = sale.value();
    summary.discounts = discounts.value();
    summary.net = money::Total(summary.sale).subtract(summary.discounts).value();
    return summary;
}

Summary summarize(const StoreMainInvoice& invoice) {
    Summary summary;
    summary.invoiceCount = 1;
    const QList<Line> lines = readLines(invoice.allOrders);
    const Sums sums = sumLines(lines);
    summary.itemCount = sums.count;
    summary.purchase = sums.purchase;
    summary.sale = sums.sale;
    money::Total discounts;
    for (const Line& line : lines) {
        discounts.add(money::lineDiscount(line.salePrice, line.count, line.offPercent));
    }
    // Line discounts, the invoice's own and the club's come off together: a sale of 1000 with 100,
    // 50 and 20 leaves a net of 830.
    discounts.add(invoice.off).add(invoice.clubOff);
    summary.discounts = discounts.value();
    summary.net = money::Total(summary.sale).subtract(summary.discounts).value();
    return summary;
}

QString invoiceNumber(const StoreMainInvoice& invoice) {
    const QString sequence = QString::number(invoice.seqId);
    return invoice.deviceCode.isEmpty() ? sequence
                                        : invoice.deviceCode + QLatin1Char('-') + sequence;
}

QString realText(double value) {
    return jsonnum::realText(value);
}

QString oneDecimal(double value) {
    return QString::number(value, 'f', 1);
}

QString jalaliSlashText(const QString& gregorian) {
    const QStringList parts = gregorian.split(QLatin1Char('-'));
    const std::optional<datetext::DateNumbers> numbers = datetext::readDateNumbers(parts);
    if (!numbers) {
        return {};
    }
    // Three readable numbers need not name a day: 2024-2-30 makes an invalid QDate and gives empty
    // text.
    const QDate date(numbers->year, numbers->month, numbers->day);
    return date.isValid() ? datetext::writeJalaliUnpadded(date) : QString();
}

}  // namespace profitreport
