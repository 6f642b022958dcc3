/*
 * Works out an invoice's money figures from its JSON lines and reads the report's date texts. The
 * lines are first reduced to three sums, which are then combined with the final price and the
 * invoice discounts. The two day parsers split their text differently but share one routine for
 * building the date, and the Jalali functions build on the first of them. Today and now are passed
 * in as fall-backs, so nothing here reads the clock.
 */
#include "models/sale_report_figures.h"
#include "models/sale_report_line_sums.h"

#include "models/store_main_invoice.h"
#include "util/json_number.h"
#include "util/money.h"

#include <QCalendar>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

namespace salereport {

namespace {

// A line value as a number: a JSON number, or a text that spells one; 0 otherwise.
double lineNumber(const QJsonValue& value) {
    if (value.isDouble()) {
        return value.toDouble();
    }
    if (value.isString()) {
        return jsonnum::realOr(value, 0.0);
    }
    return 0.0;
}

// The first of `keys` present and not null, read as a number; 0 when none is.
double firstPresent(const QJsonObject& line, std::initializer_list<const char*> keys) {
    // Being present ends the search, not being usable: a "price" of "abc" gives 0 even when
    // "basePrice" holds 500.
    for (const char* key : keys) {
        const QJsonValue value = line.value(QLatin1String(key));
        if (!value.isUndefined() && !value.isNull()) {
            return lineNumber(value);
        }
    }
    return 0.0;
}

QDate dayOf(const QStringList& parts, const QDate& today) {
    if (parts.size() != 3) {
        return today;
    }
    bool ok = false;
    int year = parts[0].toInt(&ok);
    if (!ok) {
        year = today.year();
    }
    int month = parts[1].toInt(&ok);
    if (!ok) {
        month = 1;
    }
    int day = parts[2].toInt(&ok);
    if (!ok) {
        day = 1;
    }
    // QDate has no year 0, so a year part of "0" ends in today.
    const QDate first(year, 1, 1);
    if (!first.isValid()) {
        return today;
    }
    // Months are added to 1 January and days afterwards, so no month length clips the result.
    // "2024-2-31" goes to 1 February plus 30 days, 2024-03-02; "2024-14-3" goes to 2025-02-01 plus
    // 2 days, 2025-02-03.
    return first.addMonths(month - 1).addDays(day - 1);
}

}  // namespace

// itemsTotal is set only once the whole list has been read, and that is how callers know whether
// to use the final price. An empty list "[]" counts as read and gives a total of 0, not the final
// price.
LineSums readLineSums(const QString& allOrders) {
    LineSums sums;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(allOrders.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray()) {
        // Unreadable text and JSON that is no list alike: the stored final price stands.
        return sums;
    }
    // Whole amounts summed as whole amounts; the sums are handed on as the reals their stored
    // columns hold.
    money::Total items;
    money::Total cost;
    money::Total discounts;
    // Fills in cost and discounts for both the early exit and the normal end, leaving itemsTotal
    // as it stands.
    const auto summed = [&sums, &cost, &discounts] {
        sums.productionCost = double(cost.value());
        sums.productDiscounts = double(discounts.value());
        return sums;
    };
    for (const QJsonValue& entry : document.array()) {
        if (!entry.isObject()) {
            return summed();
        }
        const QJsonObject line = entry.toObject();
        const double count = lineNumber(line.value(QLatin1String("count")));
        // The order of the keys is their precedence: "basePrice" counts only when "price" is
        // absent or null.
        const double unitPrice = firstPresent(line, {"price", "basePrice", "salePrice"});
        const double discount = lineNumber(line.value(QLatin1String("off")));
        const double unitCost = firstPresent(line, {"production_price", "productionPrice"});
        const money::Toman price = money::whole(unitPrice);
        const money::Toman gross = money::lineGross(price, count);
        const money::Toman net = money::lineAmount(price, count, discount);
        items.add(net);
        cost.add(money::lineGross(money::whole(unitCost), count));
        // Taken as the difference rather than worked out from the discount again, so a line's net
        // and discount add up to its gross however lineAmount rounds.
        discounts.add(gross - net);
    }
    sums.itemsTotal = double(items.value());
    return summed();
}

// With an items total of 1000, off 100, clubOff 50, cost 600 and line discounts 30, the invoice
// discounts are 150, the net price 850, all discounts 180 and the profit 250. Line discounts are
// not subtracted from the net price, because the summed lines are already net of them.
InvoiceFigures invoiceFigures(const LineSums& sums, double finalPrice, qint64 off, qint64 clubOff) {
    InvoiceFigures figures;
    const money::Toman items =
        sums.itemsTotal ? money::whole(*sums.itemsTotal) : money::whole(finalPrice);
    const money::Toman cost = money::whole(sums.productionCost);
    const money::Toman lineDiscounts = money::whole(sums.productDiscounts);
    figures.invoiceDiscounts = money::Total(off).add(clubOff).value();
    figures.netPrice = money::Total(items).subtract(figures.invoiceDiscounts).value();
    figures.productionCost = cost;
    figures.productDiscounts = lineDiscounts;
    figures.totalDiscounts = money::Total(figures.invoiceDiscounts).add(lineDiscounts).value();
    figures.profit = money::Total(figures.netPrice).subtract(cost).value();
    return figures;
}

InvoiceFigures invoiceFigures(const QString& allOrders, double finalPrice, qint64 off,
                              qint64 clubOff) {
    return invoiceFigures(readLineSums(allOrders), finalPrice, off, clubOff);
}

money::Toman invoiceNetPrice(const StoreMainInvoice& invoice) {
    const LineSums sums = readLineSums(invoice.allOrders);
    // The same choice of items total as in invoiceFigures; the two must change together, or a
    // row's amount would differ from the report's sums.
    const money::Toman items =
        sums.itemsTotal ? money::whole(*sums.itemsTotal) : money::whole(invoice.finalPrice);
    return money::Total(items).subtract(invoice.off).subtract(invoice.clubOff).value();
}

double expensePrice(const QString& price) {
    return jsonnum::realOr(QVariant(price), 0.0);
}

// The cut is at the first "T" or blank, so a text with a leading blank becomes empty, has no three
// parts and gives today.
QDate parseDate(const QString& text, const QDate& today) {
    QString day = text;
    const qsizetype t = day.indexOf(QLatin1Char('T'));
    if (t >= 0) {
        day = day.left(t);
    }
    const qsizetype blank = day.indexOf(QLatin1Char(' '));
    if (blank >= 0) {
        day = day.left(blank);
    }
    return dayOf(day.split(QLatin1Char('-')), today);
}

QDate parseCustomDate(const QString& text, const QDate& today) {
    return dayOf(text.split(QLatin1Char('/')), today);
}

QDateTime parseDateTime(const QString& date, const QString& time, const QDateTime& now) {
    // Only the "-" form is a date ("2024/05/06" is none, whatever Qt's ISO reader would take).
    QStringList parts = date.split(QLatin1Char('-'));
    if (parts.size() != 3) {
        return now;
    }
    // The pattern needs two digits for month and day, so "2024-5-6" becomes "2024-05-06" first.
    // Unlike parseDate, nothing carries over: month 13 is invalid and gives `now`.
    for (int i = 1; i < 3; ++i) {
        if (parts[i].size() == 1) {
            parts[i].prepend(QLatin1Char('0'));
        }
    }
    const QDate day = QDate::fromString(parts.join(QLatin1Char('-')), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) {
        return now;
    }
    QDateTime moment(day, QTime(0, 0));
    if (time.contains(QLatin1Char(':'))) {
        const QStringList clock = time.split(QLatin1Char(':'));
        // Added as seconds instead of through a QTime, so hours past 23 run into the next day:
        // "25:30" is 91800 seconds, 01:30 a day later. A part that is no number counts as 0, and
        // seconds in the text are ignored.
        moment = moment.addSecs(qint64(clock.value(0).toInt()) * 3600 +
                                qint64(clock.value(1).toInt()) * 60);
    }
    return moment;
}

JalaliDay jalaliOf(const QString& text, const QDate& today) {
    const QCalendar jalali(QCalendar::System::Jalali);
    QDate day = parseDate(text, today);
    QCalendar::YearMonthDay parts = jalali.partsFromDate(day);
    // parseDate already turns unreadable texts into today; this catches a date for which the
    // calendar gives no parts.
    if (!parts.isValid()) {
        parts = jalali.partsFromDate(today);
    }
    return {parts.year, parts.month, parts.day};
}

// Month and day are not padded, so these texts do not sort by date: "1403-10-1" comes before
// "1403-2-1".
QString jalaliDashText(const QString& text, const QDate& today) {
    const JalaliDay day = jalaliOf(text, today);
    return QStringLiteral("%1-%2-%3").arg(day.year).arg(day.month).arg(day.day);
}

qint64 roundAway(double value) {
    return jsonnum::roundToInt(value);
}

}  // namespace salereport
