/*
 * Checks the record types that carry products, invoices, customers, purchases, suppliers and raw
 * materials between database rows, JSON and memory. Most tests start from a full row, or a filled
 * record, change one key and look at what the reader makes of it, or write a record out and read
 * it back expecting the same map. The readers differ in strictness: some fill a gap with a
 * default, others refuse the whole row and name the key, and the invoice has one reader of each
 * kind. Numbers may arrive as integers, reals or text, so many rows pin down how each is
 * converted.
 */
#include "models/invoice_models.h"
#include "models/product_check_model.h"
#include "models/record_fields.h"
#include "models/store_check.h"
#include "models/store_init_product.h"
#include "models/store_init_product_formula.h"
#include "models/store_main_invoice.h"
#include "models/store_products.h"
#include "models/store_provider.h"
#include "models/store_user.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// A complete row that each product test copies and changes in one place, so a failure points to
// the key that was changed.
QVariantMap productRow() {
    return {{"id", 7},
            {"name", "شیر"},
            {"count", 3.5},
            {"unit", "عدد"},
            {"expired", ""},
            {"category", "لبنیات"},
            {"price", 12000},
            {"productionPrice", 9000},
            {"finalPrice", 0.0},
            {"saleCount", 1.0},
            {"kID", "ABC-1"},
            {"image", ""},
            {"off", 5},
            {"pastPrice", 11000},
            {"pastProductionPrice", 8500},
            {"activePastPrice", 1},
            {"items", R"({"رنگ":"سفید"})"},
            {"description", ""}};
}

// Writes the map through a JSON file and reads it back, as parked invoices do.
QVariantMap throughJsonText(const QJsonObject& json) {
    // JSON text doesn't keep the difference between 2.0 and 2, so a reader may get an integer
    // where a real was written and must accept both.
    return QJsonDocument::fromJson(QJsonDocument(json).toJson()).object().toVariantMap();
}

// The sequence number is text and the flags are 1 or 0, as in the row form that toMap writes.
QVariantMap invoiceRow() {
    return {{"id", 100},
            {"seqId", "12"},
            {"turn", 3},
            {"off", 500},
            {"clubOff", 0},
            {"phone", "09120000000"},
            {"paymentItems", "[]"},
            {"date", "2025-03-07"},
            {"time", "10:05"},
            {"allOrders", "[]"},
            {"debt", 2000},
            {"hasDebt", 1},
            {"finalPrice", 15000},
            {"remindPrice", 13000},
            {"creator", ""},
            {"selected", 0},
            {"isRegistered", 1},
            {"deviceCode", "D1"}};
}

}  // namespace

class RecordsTest : public QObject {
    Q_OBJECT
private slots:
    void productReadsRowsLeniently_data();
    void productReadsRowsLeniently();
    void productRefusesRowsWithoutRequiredValues_data();
    void productRefusesRowsWithoutRequiredValues();
    void productRoundTrips();
    void productCartFieldsStartFromStoredValues();

    // The careful reader returns an optional and can refuse a row; the lenient one returns an
    // invoice whatever the row holds.
    void invoiceCarefulReader_data();
    void invoiceCarefulReader();
    void invoiceCarefulReaderRefuses_data();
    void invoiceCarefulReaderRefuses();
    void invoiceLenientReader_data();
    void invoiceLenientReader();
    void invoiceRoundTrips();

    void customerReadsAndRoundTrips();
    void purchaseRoundTripsWithAndWithoutTotal();
    void purchaseRefusesRowWithNull();
    void supplierAndOrderRoundTrip();
    void purchaseLineRoundTrips();
    void rawMaterialReadsFormulaCount_data();
    void rawMaterialReadsFormulaCount();
    void formulaRoundTrips();

    void padsDates_data();
    void padsDates();
};

void RecordsTest::productReadsRowsLeniently_data() {
    QTest::addColumn<QString>("key");
    // An invalid QVariant tells the test to remove the key. A variant made from nullptr is valid,
    // so it leaves the key in place with a null value.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("missing pastPrice") << "pastPrice" << QVariant() << "pastPrice" << QVariant(0);
    QTest::newRow("null off") << "off" << QVariant::fromValue(nullptr) << "off" << QVariant(0);
    // The default for items is an empty JSON object, not an empty text.
    QTest::newRow("null items") << "items" << QVariant::fromValue(nullptr) << "items"
                                << QVariant("{}");
    QTest::newRow("missing category") << "category" << QVariant() << "category" << QVariant("");
    QTest::newRow("integer finalPrice")
        << "finalPrice" << QVariant(12000) << "finalPrice" << QVariant(12000.0);
    // Product prices are rounded, so 9000.5 becomes 9001, also when it comes as text; an invoice's
    // debt is cut instead.
    QTest::newRow("real purchase price")
        << "productionPrice" << QVariant(9000.5) << "productionPrice" << QVariant(9001);
    QTest::newRow("text purchase price")
        << "productionPrice" << QVariant("9000.5") << "productionPrice" << QVariant(9001);
    QTest::newRow("text price") << "price" << QVariant("15000") << "price" << QVariant(15000);
    QTest::newRow("integer count") << "count" << QVariant(4) << "count" << QVariant(4.0);
    // A barcode stored as a number is turned into text and not refused.
    QTest::newRow("numeric barcode") << "kID" << QVariant(6260001) << "kID" << QVariant("6260001");
    QTest::newRow("real off") << "off" << QVariant(12.6) << "off" << QVariant(13);
}

// The value is taken from toMap, so each row covers the reading and the writing of the field
// together.
static QVariant productField(const StoreProducts& p, const QString& field) {
    return p.toMap().value(field);
}

void RecordsTest::productReadsRowsLeniently() {
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);

    QVariantMap row = productRow();
    if (value.isValid()) {
        row.insert(key, value);
    } else {
        row.remove(key);
    }
    QString error;
    const auto product = StoreProducts::fromMap(row, &error);
    // This must come before the dereference below, and it prints the reader's own message when the
    // row was refused.
    QVERIFY2(product, qPrintable(error));
    // Both sides are compared as text, so 4 and 4.0 count as equal: the value is checked, not the
    // type of the number.
    QCOMPARE(productField(*product, field).toString(), expected.toString());
}

void RecordsTest::productRefusesRowsWithoutRequiredValues_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("missing id") << "id" << QVariant();
    QTest::newRow("null name") << "name" << QVariant::fromValue(nullptr);
    // A price given as text is fine when it holds a number, such as "15000" above; words have no
    // value to fall back on, because the price is required.
    QTest::newRow("price is words") << "price" << QVariant("گران");
    QTest::newRow("count missing") << "count" << QVariant();
    QTest::newRow("kID a list") << "kID" << QVariant(QVariantList{});
}

void RecordsTest::productRefusesRowsWithoutRequiredValues() {
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QVariantMap row = productRow();
    if (value.isValid()) {
        row.insert(key, value);
    } else {
        row.remove(key);
    }
    QString error;
    QVERIFY(!StoreProducts::fromMap(row, &error));
    // The message must name the key at fault, so that a refused row can be traced to its column.
    QVERIFY2(error.contains(key), qPrintable(error));
}

void RecordsTest::productRoundTrips() {
    const auto original = StoreProducts::fromMap(productRow());
    QVERIFY(original);
    // The source row has 18 keys. The written map leaves out description and holds 19, so it also
    // carries fields that the row didn't have.
    QCOMPARE(original->toMap().size(), 19);
    QVERIFY(!original->toMap().contains("description"));

    // The same record goes once straight through its map and once through JSON text, and both ways
    // must give the original back.
    for (const QVariantMap& map : {original->toMap(), throughJsonText(original->toJson())}) {
        const auto back = StoreProducts::fromMap(map);
        QVERIFY(back);
        QCOMPARE(back->toMap(), original->toMap());
        QCOMPARE(back->pastPrice, qint64(11000));
        // The items value stays a text with its inner quotes and is not unpacked into an object on
        // the way.
        QCOMPARE(back->items, QStringLiteral(R"({"رنگ":"سفید"})"));
    }
}

void RecordsTest::productCartFieldsStartFromStoredValues() {
    QVariantMap row = productRow();
    // Cart values found in a row are ignored: pCount starts from count, 3.5 and not 99, and
    // pSaleCount from saleCount, 2 and not 42.
    row.insert("pCount", 99.0);
    row.insert("pSaleCount", 42.0);
    row.insert("saleCount", 2.0);
    const auto product = StoreProducts::fromMap(row);
    QVERIFY(product);
    QCOMPARE(product->pCount, 3.5);
    QCOMPARE(product->pSaleCount, 2.0);
    QCOMPARE(product->quantityText, QStringLiteral("2"));
    QVERIFY(!product->addedCount);
    QVERIFY(!product->isNew);

    // The constructor follows the same rule without a row: the stored count 10.0 becomes pCount,
    // and the sale count 1.0 gives pSaleCount and the quantity text.
    const StoreProducts built(1, "نان", 10.0, "عدد", "", 5000, 0, 0, 4000, 0, 0.0, 1.0, "", "");
    QCOMPARE(built.pCount, 10.0);
    QCOMPARE(built.pSaleCount, 1.0);
    QCOMPARE(built.items, QStringLiteral("{}"));
    QCOMPARE(built.quantityText, QStringLiteral("1"));
}

void RecordsTest::invoiceCarefulReader_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    QTest::newRow("seqId text") << "seqId" << QVariant("12") << "seqId"
                                << "12";
    QTest::newRow("seqId missing") << "seqId" << QVariant() << "seqId"
                                   << "0";
    QTest::newRow("turn text") << "turn" << QVariant("5") << "turn"
                               << "5";
    // Even the careful reader gives 0 for a turn that is no number, while an id of words makes it
    // refuse the invoice.
    QTest::newRow("turn words") << "turn" << QVariant("x") << "turn"
                                << "0";
    QTest::newRow("turn missing") << "turn" << QVariant() << "turn"
                                  << "0";
    // Text with a decimal part is read as a number first, so "2.0" gives 2 and not the 0 that
    // words give.
    QTest::newRow("turn text 2.0") << "turn" << QVariant("2.0") << "turn"
                                   << "2";
    QTest::newRow("finalPrice integer") << "finalPrice" << QVariant(1200) << "finalPrice"
                                        << "1200";
    QTest::newRow("finalPrice text") << "finalPrice" << QVariant("1200.5") << "finalPrice"
                                     << "1200.5";
    QTest::newRow("remindPrice missing") << "remindPrice" << QVariant() << "remindPrice"
                                         << "0";
    QTest::newRow("id text") << "id" << QVariant("100") << "id"
                             << "100";
    QTest::newRow("debt real") << "debt" << QVariant(2000.0) << "debt"
                               << "2000";
    QTest::newRow("hasDebt 1") << "hasDebt" << QVariant(1) << "hasDebt"
                               << "true";
    QTest::newRow("hasDebt true") << "hasDebt" << QVariant(true) << "hasDebt"
                                  << "true";
    // A flag may come as a number, a boolean or either of them as text, because the row form and
    // the JSON form write it differently.
    QTest::newRow("hasDebt text true") << "hasDebt" << QVariant("true") << "hasDebt"
                                       << "true";
    QTest::newRow("hasDebt text 1") << "hasDebt" << QVariant("1") << "hasDebt"
                                    << "true";
    QTest::newRow("hasDebt 0") << "hasDebt" << QVariant(0) << "hasDebt"
                               << "false";
    QTest::newRow("hasDebt missing") << "hasDebt" << QVariant() << "hasDebt"
                                     << "false";
    // The device code and the payment items may be null or missing and become empty text; the date
    // and the order lines have no such default.
    QTest::newRow("deviceCode null") << "deviceCode" << QVariant::fromValue(nullptr) << "deviceCode"
                                     << "";
    QTest::newRow("paymentItems missing") << "paymentItems" << QVariant() << "paymentItems"
                                          << "";
}

static QString invoiceField(const StoreMainInvoice& inv, const QString& field) {
    // Reading through toJson gives one common form for comparison. Integers count as doubles in
    // QJsonValue, and 15 digits print 1200.0 as "1200" and keep 1200.5.
    const QJsonValue value = inv.toJson().value(field);
    if (value.isBool()) {
        return value.toBool() ? "true" : "false";
    }
    if (value.isDouble()) {
        return QString::number(value.toDouble(), 'g', 15);
    }
    return value.toString();
}

void RecordsTest::invoiceCarefulReader() {
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QVariantMap row = invoiceRow();
    if (value.isValid()) {
        row.insert(key, value);
    } else {
        row.remove(key);
    }
    QString error;
    const auto invoice = StoreMainInvoice::fromJson(row, &error);
    // The optional is checked first, since the next line dereferences it.
    QVERIFY2(invoice, qPrintable(error));
    QCOMPARE(invoiceField(*invoice, field), expected);
}

void RecordsTest::invoiceCarefulReaderRefuses_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("id missing") << "id" << QVariant();
    QTest::newRow("id words") << "id" << QVariant("abc");
    // A null amount is refused here and not taken as 0, unlike a missing remindPrice, which the
    // careful reader accepts.
    QTest::newRow("off null") << "off" << QVariant::fromValue(nullptr);
    QTest::newRow("debt words") << "debt" << QVariant("بدهی");
    QTest::newRow("date missing") << "date" << QVariant();
    QTest::newRow("allOrders null") << "allOrders" << QVariant::fromValue(nullptr);
}

void RecordsTest::invoiceCarefulReaderRefuses() {
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QVariantMap row = invoiceRow();
    if (value.isValid()) {
        row.insert(key, value);
    } else {
        row.remove(key);
    }
    QVERIFY(!StoreMainInvoice::fromJson(row));
    // The lenient reader takes the same row.
    StoreMainInvoice::fromMap(row);
}

void RecordsTest::invoiceLenientReader_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("hasDebt text 1") << "hasDebt" << QVariant("1") << "true";
    // The word is matched without regard to case.
    QTest::newRow("hasDebt TRUE") << "hasDebt" << QVariant("TRUE") << "true";
    // Only 1 counts as true among numbers; another non-zero value such as 2 doesn't.
    QTest::newRow("hasDebt 2") << "hasDebt" << QVariant(2) << "false";
    QTest::newRow("hasDebt null") << "hasDebt" << QVariant::fromValue(nullptr) << "false";
    QTest::newRow("debt 2500.9") << "debt" << QVariant(2500.9) << "2500";
    // The fraction is cut towards zero, so -7.9 gives -7, where rounding down would give -8.
    QTest::newRow("debt -7.9") << "debt" << QVariant(-7.9) << "-7";
    QTest::newRow("debt text 12.5") << "debt" << QVariant("12.5") << "12";
    QTest::newRow("debt words") << "debt" << QVariant("x") << "0";
    QTest::newRow("remindPrice missing") << "remindPrice" << QVariant() << "0";
    QTest::newRow("remindPrice text") << "remindPrice" << QVariant("250.5") << "250.5";
    QTest::newRow("phone null") << "phone" << QVariant::fromValue(nullptr) << "";
    // The careful reader refuses a row without an id; this one gives it the id 0, so callers can't
    // take 0 for a real invoice.
    QTest::newRow("id missing") << "id" << QVariant() << "0";
    // The sequence number is held as a number, so leading zeros are lost.
    QTest::newRow("seqId text") << "seqId" << QVariant("0012") << "12";
}

void RecordsTest::invoiceLenientReader() {
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QVariantMap row = invoiceRow();
    if (value.isValid()) {
        row.insert(key, value);
    } else {
        row.remove(key);
    }
    QCOMPARE(invoiceField(StoreMainInvoice::fromMap(row), key), expected);
}

void RecordsTest::invoiceRoundTrips() {
    StoreMainInvoice inv = StoreMainInvoice::fromMap(invoiceRow());
    // A half in the price shows that the fraction survives each form; with a whole amount a cut
    // would go unnoticed.
    inv.remindPrice = 13000.5;
    // The source row has 18 keys, and creator is the one that isn't written.
    QCOMPARE(inv.toJson().size(), 17);
    QVERIFY(!inv.toJson().contains("creator"));

    const auto fromWire = StoreMainInvoice::fromJson(throughJsonText(inv.toJson()));
    QVERIFY(fromWire);
    QCOMPARE(fromWire->toJson(), inv.toJson());
    // Each reader must also take the row form, with its text sequence number and 1/0 flags, and
    // arrive at the same JSON.
    QCOMPARE(StoreMainInvoice::fromMap(inv.toMap()).toJson(), inv.toJson());
    const auto fromRow = StoreMainInvoice::fromJson(inv.toMap());
    QVERIFY(fromRow);
    QCOMPARE(fromRow->toJson(), inv.toJson());

    // The row form stores the sequence number as text and the flags as 1/0.
    QCOMPARE(inv.toMap().value("seqId"), QVariant("12"));
    QCOMPARE(inv.toMap().value("hasDebt"), QVariant(1));
    QCOMPARE(inv.toJson().value("hasDebt"), QJsonValue(true));
    // Dates are padded when the record is written, not when the field is set, so code that reads
    // the field directly still sees "2025-3-7".
    inv.date = "2025-3-7";
    QCOMPARE(inv.toMap().value("date"), QVariant("2025-03-07"));
}

void RecordsTest::customerReadsAndRoundTrips() {
    StoreUser user;
    user.id = 5;
    user.seqId = 2;
    user.name = "علی";
    user.phone = "0912";
    user.address = "تهران";
    user.selected = false;
    user.lottery = 50000;
    // The maps are compared and not the objects, so only fields that toMap writes are covered.
    QCOMPARE(StoreUser::fromMap(user.toMap()).toMap(), user.toMap());
    QCOMPARE(StoreUser::fromMap(throughJsonText(user.toJson())).toMap(), user.toMap());

    StoreUser noCredit;
    // A customer without credit is written with 0, although the field itself can be unset, and a
    // new customer starts out selected.
    QCOMPARE(noCredit.toMap().value("lottery"), QVariant(0));
    QCOMPARE(noCredit.toMap().value("selected"), QVariant(1));

    const QVariantMap nullSelected{{"id", 1},
                                   {"selected", QVariant::fromValue(nullptr)},
                                   {"name", QVariant::fromValue(nullptr)}};
    // The second argument decides what a null selected means. When it is left out, a customer
    // without the key counts as selected.
    QVERIFY(StoreUser::fromMap(nullSelected, true).selected);
    QVERIFY(!StoreUser::fromMap(nullSelected, false).selected);
    QVERIFY(StoreUser::fromMap({{"id", 1}}).selected);
    // As with the invoice flags, 2 is not taken as true, and the default applies only when there
    // is no value.
    QVERIFY(!StoreUser::fromMap({{"selected", 2}}).selected);
    QCOMPARE(StoreUser::fromMap(nullSelected).name, QString());
    QCOMPARE(StoreUser::fromMap(nullSelected).seqId, qint64(0));
    // The row has no credit key, and the field stays unset instead of becoming 0.
    QVERIFY(!StoreUser::fromMap(nullSelected).lottery);
}

void RecordsTest::purchaseRoundTripsWithAndWithoutTotal() {
    StoreCheck check;
    check.id = 9;
    check.storeProviderId = 3;
    check.price = 1000000;
    check.factorCode = "F-1";
    check.code = "123";
    check.description = "چک";
    check.date = "2025/04/01";
    check.checkType = "init";
    check.allLogs = R"([{"productId":1,"count":2,"price":500}])";
    check.addedDate = "2025-03-07T10:00:00";
    check.isPassed = StoreCheck::kOpen;

    // All twelve keys are written even without a total: finalPrice is there with a null value and
    // not left out.
    QCOMPARE(check.toMap().size(), 12);
    QVERIFY(check.toMap().value("finalPrice").isNull());
    QVERIFY(check.toJson().value("finalPrice").isNull());
    auto back = StoreCheck::fromMap(throughJsonText(check.toJson()));
    QVERIFY(back);
    // The null must come back as no total, because 0 would mean a purchase with a known total of
    // nothing.
    QVERIFY(!back->finalPrice);
    QCOMPARE(back->toMap(), check.toMap());

    check.finalPrice = 2500.0;
    back = StoreCheck::fromMap(check.toMap());
    QVERIFY(back);
    QCOMPARE(back->finalPrice, std::optional<double>(2500.0));
    // A whole total read back from a row as an integer is still a real total.
    QVariantMap row = check.toMap();
    row.insert("finalPrice", 2500);
    QCOMPARE(StoreCheck::fromMap(row)->finalPrice, std::optional<double>(2500.0));
}

void RecordsTest::purchaseRefusesRowWithNull() {
    StoreCheck check;
    check.id = 1;
    QVariantMap row = check.toMap();
    // The untouched row is read first, so the refusal below can only come from the null put into
    // it. Default values are enough for a row to be readable.
    QVERIFY(StoreCheck::fromMap(row));
    // Unlike finalPrice, the code may not be null, and the error has to name it.
    row.insert("code", QVariant::fromValue(nullptr));
    QString error;
    QVERIFY(!StoreCheck::fromMap(row, &error));
    QVERIFY(error.contains("code"));
}

void RecordsTest::supplierAndOrderRoundTrip() {
    const StoreProvider provider{4, "پخش البرز"};
    QCOMPARE(StoreProvider::fromMap(throughJsonText(provider.toJson()))->toMap(), provider.toMap());
    // A supplier needs its name as well as its id.
    QVERIFY(!StoreProvider::fromMap({{"id", 4}}));

    InvoiceModels order;
    order.id = 77;
    order.logo = "media/a.png";
    order.firstProduct = "برنج";
    order.provider = "تامین‌کننده";
    order.finalPrice = 500000;
    order.date = "2025-03-07";
    order.payedPrice = 200000;
    order.remindedPrice = 300000;
    order.referenceId = "R1";
    order.situation = InvoiceModels::kApproved;
    order.cancelText = "";
    QCOMPARE(order.toMap().size(), 11);
    QCOMPARE(InvoiceModels::fromMap(throughJsonText(order.toJson()))->toMap(), order.toMap());

    // A null column of a supplier order reads as empty rather than losing the whole list.
    const auto sparse = InvoiceModels::fromMap({{"id", 3}, {"cancelText", QVariant()}});
    QVERIFY(sparse);
    QCOMPARE(sparse->cancelText, QString());
    QCOMPARE(sparse->finalPrice, qint64(0));
    // Without an id the order is refused, whatever else is filled in.
    QVERIFY(!InvoiceModels::fromMap({{"situation", InvoiceModels::kWaiting}}));
}

void RecordsTest::purchaseLineRoundTrips() {
    ProductCheckModel line;
    line.productId = 3;
    line.productName = "قند";
    line.productUnit = "کیلوگرم";
    line.kID = "X";
    line.productCount = 2.25;
    line.salePrice = 100;
    line.pastSalePrice = 90;
    line.pastProductionPrice = 70;
    line.productionPrice = 80;
    line.count = 1.5;
    line.finalPrice = 120;
    QCOMPARE(line.inputText, QStringLiteral("0"));
    // An unset serial is written as null, so the key is still there and reads back as unset.
    QVERIFY(line.toJson().value("newSerial").isNull());
    QCOMPARE(ProductCheckModel::fromMap(throughJsonText(line.toJson()))->toMap(), line.toMap());
    line.newSerial = 555;
    QCOMPARE(ProductCheckModel::fromMap(line.toMap())->newSerial, std::optional<qint64>(555));
}

void RecordsTest::rawMaterialReadsFormulaCount_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<double>("expected");
    QTest::newRow("empty text") << QVariant("") << 0.0;
    QTest::newRow("text 0.0") << QVariant("0.0") << 0.0;
    QTest::newRow("null") << QVariant::fromValue(nullptr) << 0.0;
    // An invalid variant makes the test leave the key out, so this row differs from the null one,
    // where the key is present.
    QTest::newRow("missing") << QVariant() << 0.0;
    QTest::newRow("text 1.5") << QVariant("1.5") << 1.5;
    // Whatever can't be read as a number gives 0 here, and the material is kept; a lost formula
    // count doesn't cost the whole row.
    QTest::newRow("words") << QVariant("abc") << 0.0;
    QTest::newRow("integer") << QVariant(2) << 2.0;
}

void RecordsTest::rawMaterialReadsFormulaCount() {
    QFETCH(QVariant, stored);
    QFETCH(double, expected);
    QVariantMap row{
        {"id", 1}, {"name", "آرد"}, {"unit", "کیلوگرم"}, {"price", 30000}, {"count", 10}};
    if (stored.isValid()) {
        row.insert("inFormulaCount", stored);
    }
    const auto material = StoreInitProduct::fromMap(row);
    QVERIFY(material);
    QCOMPARE(material->inFormulaCount, expected);
    QCOMPARE(material->count, 10.0);
    // A second pass through the map must change nothing, so the first reading has already brought
    // the row to its final form.
    QCOMPARE(StoreInitProduct::fromMap(material->toMap())->toMap(), material->toMap());
}

void RecordsTest::formulaRoundTrips() {
    StoreInitProductFormula formula;
    formula.mainProductId = 12;
    // The list is held as text within the record, quotes and all, and isn't parsed by the record
    // itself.
    formula.allInitProduct = R"([{"initProductId":1,"count":0.25}])";
    QCOMPARE(StoreInitProductFormula::fromMap(throughJsonText(formula.toJson()))->toMap(),
             formula.toMap());
    // Both keys are needed: a formula without its list is refused, and so is a list without its
    // product.
    QVERIFY(!StoreInitProductFormula::fromMap({{"mainProductId", 12}}));
    QVERIFY(!StoreInitProductFormula::fromMap({{"allInitProduct", "[]"}}));
}

void RecordsTest::padsDates_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("padded");
    QTest::newRow("unpadded") << "2025-3-7"
                              << "2025-03-07";
    QTest::newRow("padded stays") << "2025-03-07"
                                  << "2025-03-07";
    // The separator is kept as given; only the month and the day are filled up to two digits.
    QTest::newRow("slashes") << "2025/4/1"
                             << "2025/04/01";
    QTest::newRow("blanks") << " 2025-12-9 "
                            << "2025-12-09";
    QTest::newRow("not a date") << "فردا"
                                << "فردا";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("date and time") << "2025-03-07T10:00"
                                   << "2025-03-07T10:00";
    // Only the date part is padded. The hour stays "9", so such texts with a time are not all of
    // equal length.
    QTest::newRow("unpadded date and time") << "2025-3-7 9:05:00"
                                            << "2025-03-07 9:05:00";
    QTest::newRow("unpadded date, ISO time") << "2025-3-7T10:00"
                                             << "2025-03-07T10:00";
    // Leading digits alone don't make a date, so a text starting with a time comes back unchanged.
    QTest::newRow("time without a date") << "10:20 today"
                                         << "10:20 today";
}

void RecordsTest::padsDates() {
    QFETCH(QString, given);
    QFETCH(QString, padded);
    QCOMPARE(recordfields::padDate(given), padded);
}

// This main creates a core application without a GUI, so the tests run where there is no display.
QTEST_GUILESS_MAIN(RecordsTest)
#include "records_test.moc"
