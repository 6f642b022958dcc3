#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

#include "models/store_main_invoice.h"

class DB;

// One product line of a stored sale as the invoice detail shows and prints it.
struct StoreOrder {
    qint64 id = 0;
    QString name;
    double count = 0.0;
    qint64 price = 0;  // unit price, toman
    qint64 off = 0;    // discount percent of the line
    qint64 productionPrice = 0;
};

// What the opener of the invoice detail hands over, taken from a stored sale.
struct InvoiceDetailInput {
    qint64 id = 0;
    qint64 seqId = 0;
    std::optional<qint64> turn;
    QString date;
    std::optional<bool> convertDate;  // absent or true: `date` is Gregorian and shown as Jalali
    QString time;
    QString paymentItems;
    QString allOrders;
    QString phone;
    qint64 debt = 0;
    qint64 clubOff = 0;
    qint64 off = 0;
    bool debtPricing = false;
    bool isRegistered = false;

    static InvoiceDetailInput fromInvoice(const StoreMainInvoice& invoice);
};

// The lines read from a sale's stored "allOrders" text. A fault keeps the lines before it.
struct DetailLines {
    QList<StoreOrder> orders;
    qint64 total = 0;  // the sum of the row amounts the table shows
    double totalCount = 0.0;
    std::optional<QString> error;  // what stopped the reading
};

// The sums of one stored sale and the messages and results of its detail sheet. Plain functions,
// so the sheet's arithmetic and wire formats are checked without a window.
namespace invoicedetail {

constexpr qint64 kLocalIdFloor = 10'000'000'000;  // local ids of offline sales lie above it

DetailLines readLines(const QString& allOrders);
// A row's amount: R − D with R = price × count and D = R × percent ÷ 100, each rounded half away
// from zero. The invoice total adds exactly these amounts, so rows and total always agree.
qint64 rowAmount(const StoreOrder& order);
// What the customer still has to pay on a sale: the total less the invoice and club discounts
// and, on a credit sale only, less the part paid at sale time. Never below 0.
qint64 payable(qint64 total, qint64 off, qint64 clubOff, bool credit, qint64 debt);
// The date as the sheet shows it: a Gregorian "2024-10-01" as the unpadded Jalali "1403-7-10";
// with `convertDate` false, or a text that is no date, the text unchanged.
QString shownDate(const QString& date, std::optional<bool> convertDate);
// A quantity: a whole number with digit groups, any other to the gram ("1.25", "0.375").
QString countText(double count);
// The payment forms of a registered sale (a JSON object) in their stored order; empty for
// anything else (an offline sale's marker, "[]", a list).
QList<QPair<QString, QString>> paymentForms(const QString& paymentItems);
// The invoice number printed: the sequence number for a local id above 10,000,000,000.
qint64 printedNumber(qint64 id, qint64 seqId);

// Outgoing messages, JSON text with keys in the wire order.
QString deleteMessage(qint64 id);
QString payMessage(qint64 id, const QList<QPair<QString, QString>>& form);
struct PosPrint {
    QString date;
    QString time;
    QString allOrders;  // the stored lines
    qint64 total = 0;
    qint64 id = 0;
    qint64 off = 0;
    QString userName;
    QString userPhone;
    QString defaultText;
    bool debtPricing = false;
    qint64 payable = 0;
    qint64 clubOff = 0;
};
QString printInPosMessage(const PosPrint& print);
struct Registration {
    StoreMainInvoice row;    // the offline row found by its pay id
    bool activeSms = false;  // the Settings flag "printFactor"
    QString deviceId;
    QString deviceCode;  // of the stored invoice read by id
    qint64 storedSeqId = 0;
    qint64 storedTurn = 0;
};
QString registrationMessage(const Registration& registration);

// The maps the sheet closes with.
// Said when a sheet finds its sale deleted (by another device, or before an action is sent).
extern const QString kSaleDeletedText;
// Whether the sale is still in this device's database; an edit, payment or deletion of one that
// is not would act on nothing, so it is refused before anything is sent.
bool saleIsStored(DB& db, qint64 id);

QVariantMap deleteResult(qint64 id);
QVariantMap payResult(const QVariant& invoiceId, const QVariant& paymentItems);
QVariantMap editResult(qint64 storedId, const QVariantMap& edited);
QVariantMap approvedResult(const QVariant& invoiceId, const QString& payId);

// An event's invoice id: an integer, else its text read as one, else 0.
qint64 eventInvoiceId(const QVariant& value);

}  // namespace invoicedetail
