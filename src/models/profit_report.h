#pragma once

#include <QList>
#include <QString>

class StoreMainInvoice;

// The purchase, sale and profit report: every line of an invoice priced at its purchase price
// ("productionPrice") and its sale price ("basePrice"), times its count. Line values are reals;
// every sum adds the values cut toward zero to whole toman.
namespace profitreport {

struct Line {
    QString name;
    qint64 purchasePrice = 0;
    qint64 salePrice = 0;
    double count = 0.0;
    double purchaseValue = 0.0;
    double saleValue = 0.0;
    qint64 purchaseAmount = 0;  // purchaseValue cut toward zero
    qint64 saleAmount = 0;
    double offPercent = 0.0;  // the line's own discount ("off")
};

struct Sums {
    double count = 0.0;
    qint64 purchase = 0;
    qint64 sale = 0;
};

// The lines of an invoice's stored "allOrders": a JSON list of objects. A count that is no
// number counts 0, a missing price 0; anything that is not a list gives no lines and `ok` false.
QList<Line> readLines(const QString& allOrders, bool* ok = nullptr);
Sums sumLines(const QList<Line>& lines);

// `sale` is at list price; `discounts` every discount given away on it (the lines' own, the
// invoices' and the club's, as the profit-and-loss statement counts them), so `net` is what came
// in and the profit is that less the purchases.
struct Summary {
    int invoiceCount = 0;
    double itemCount = 0.0;
    qint64 purchase = 0;
    qint64 sale = 0;
    qint64 discounts = 0;
    qint64 net = 0;

    qint64 profit() const { return net - purchase; }
};
Summary summarize(const QList<StoreMainInvoice>& invoices);
// One invoice's figures by the same rule: what its card and its total line in the PDF state.
Summary summarize(const StoreMainInvoice& invoice);

// The invoice's number as the shop reads it: the device code and the device's sequence number
// ("DV1-1001"), the sequence alone when the invoice has no device code.
QString invoiceNumber(const StoreMainInvoice& invoice);

// Numbers as the report writes them: a real in its shortest form with a fraction ("2.0"), a
// count total with exactly one decimal ("1.5").
QString realText(double value);
QString oneDecimal(double value);

// A range field's text "2024-3-5" as the Jalali "1402/12/15"; empty when it is not three whole
// numbers joined by "-" or no calendar day.
QString jalaliSlashText(const QString& gregorian);

}  // namespace profitreport
