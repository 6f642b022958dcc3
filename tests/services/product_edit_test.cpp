/*
 * Checks the edit-product helpers by their results: shown texts, amounts, outgoing JSON and the
 * barcode picture. The update-message tests start from one stored product, change some form fields
 * and compare either the raw JSON or the values parsed back from it. The barcode tests go the full
 * way round, drawing a card or writing it to disk and then reading the code back out of the
 * pixels. The helpers are called directly, with no sheet open and no server running.
 */
#include "services/barcode_card.h"
#include "services/product_edit.h"
#include "support/qr_reader.h"
#include "support/test_env.h"
#include "util/code128.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QtTest>

// The rules of the edit-product sheet and its tool sheets: what they show (expiry, count,
// generated serial), the discount check, the exact bytes of their messages, the stock
// arithmetic, matching an answer to its product, and the barcode card with its export file.
class ProductEditTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with its _data slot by name alone, so renaming one without the other
    // leaves the test without its rows.
    void expiryShownInJalali_data();
    void expiryShownInJalali();
    void serialNumbers_data();
    void serialNumbers();
    void countTexts();
    void discountMustBeAWholePercent_data();
    void discountMustBeAWholePercent();
    void updateMessageBytesAndFallbacks();
    void updateMessageAfterAPickAndWithAPicture();
    void stockMessagesBytes();
    void stockArithmetic_data();
    void stockArithmetic();
    void answersMatchedByProduct_data();
    void answersMatchedByProduct();
    void barcodeDrawsAReadableCode128();
    void exportNameStaysInItsFolder_data();
    void exportNameStaysInItsFolder();
    void exportWritesAndOverwritesInTheFolder();
};

void ProductEditTest::expiryShownInJalali_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // 21 March 2025 is the first day of the Jalali year 1404.
    QTest::newRow("dashes") << "2025-03-21"
                            << "1404/01/01";
    QTest::newRow("slashes, unpadded") << "2025/3/21"
                                       << "1404/01/01";
    // A year such as 1404 is taken as Jalali already: it is padded but not converted a second
    // time.
    QTest::newRow("already Jalali") << "1404/1/1"
                                    << "1404/01/01";
    QTest::newRow("two numbers") << "2025/3"
                                 << "2025/3";
    // This has the shape of a date, but February has no day 30, so the stored text is shown as it
    // is.
    QTest::newRow("no date") << "2025-02-30"
                             << "2025-02-30";
    QTest::newRow("words") << "soon"
                           << "soon";
    QTest::newRow("empty") << ""
                           << "";
}

void ProductEditTest::expiryShownInJalali() {
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(productedit::expiryShown(stored), shown);
}

void ProductEditTest::serialNumbers_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("serial");
    // Two-digit year, month and day, then the id padded to five digits: 25, 12, 13, 00042.
    QTest::newRow("padded id") << QDate(2025, 12, 13) << qint64(42) << "25121300042";
    QTest::newRow("small id") << QDate(2025, 1, 5) << qint64(7) << "25010500007";
    // Five digits is a minimum width: a longer id is kept whole, since cutting it could give two
    // products the same serial.
    QTest::newRow("long id whole") << QDate(2025, 1, 5) << qint64(123456) << "250105123456";
    // The year is not padded, so 2005 gives 5 and the serial is one digit shorter: 5, 06, 09,
    // 00001. Code reading a serial cannot rely on fixed positions.
    QTest::newRow("single-digit year") << QDate(2005, 6, 9) << qint64(1) << "5060900001";
}

void ProductEditTest::serialNumbers() {
    QFETCH(QDate, day);
    QFETCH(qint64, id);
    QFETCH(QString, serial);
    QCOMPARE(productedit::generateSerialNumber(day, id), serial);
}

void ProductEditTest::countTexts() {
    // A whole count is shown without a decimal part, unlike in the update message, which writes
    // 12.0.
    QCOMPARE(productedit::countText(12.0), QStringLiteral("12"));
    QCOMPARE(productedit::countText(2.5), QStringLiteral("2.5"));
    // The sum is not exactly 0.3 in binary, and the text keeps the digits needed to read the same
    // double back instead of rounding them away.
    QCOMPARE(productedit::countText(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
    QCOMPARE(productedit::countText(0), QStringLiteral("0"));
}

void ProductEditTest::discountMustBeAWholePercent_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    // An empty field passes as no discount, but a lone minus is refused because it is neither
    // empty nor a number. Both ends of the range, 0 and 100, are allowed.
    QTest::newRow("empty means 0") << "" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("100") << "100" << false;
    QTest::newRow("101") << "101" << true;
    QTest::newRow("minus") << "-5" << true;
    QTest::newRow("lone minus") << "-" << true;
    QTest::newRow("fraction") << "12.5" << true;
}

void ProductEditTest::discountMustBeAWholePercent() {
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    // A value means refused, and it holds the message to show; no value means the discount is
    // accepted.
    const auto refusal = productedit::discountRefusal(typed);
    QCOMPARE(refusal.has_value(), refused);
    if (refused) {
        // Out of range, negative and fractional input all get the same message.
        QCOMPARE(*refusal, productedit::kDiscountRefusal);
    }
}

namespace {

// The given fields hold what the sheet opened with. The typed ones (name, price, count, serial,
// off) are left empty, so a test sets only what it wants to override.
productedit::EditForm storedTea() {
    productedit::EditForm form;
    form.id = 42;
    form.givenName = QStringLiteral("چای");
    form.givenPrice = 15000;
    form.givenProductionPrice = 9000;
    form.givenSerial = QStringLiteral("6260001");
    form.currentCount = 12.0;
    form.unit = QStringLiteral("عدد");
    form.expired = QStringLiteral("1404/01/01");
    form.category = QStringLiteral("نوشیدنی");
    form.itemsJson = QStringLiteral("{\"رنگ\":\"سبز\",\"برند\":\"گلستان\"}");
    return form;
}

}  // namespace

void ProductEditTest::updateMessageBytesAndFallbacks() {
    // Every typed field emptied: the values the sheet opened with go out.
    productedit::EditForm form = storedTea();
    // Compared as text because key order and number form matter too: the count keeps its .0, an
    // empty discount goes out as 0, and the items stand as a nested object, not a quoted string.
    // QJsonObject sorts its keys, so building the message with it would break this order.
    QCOMPARE(productedit::updateMessageText(form),
             QStringLiteral(
                 R"({"id":42,"name":"چای","salePrice":15000,"productionPrice":9000,"count":12.0,)"
                 R"("serial":"6260001","unit":"عدد","expired":"1404/01/01","changeDate":"",)"
                 R"("category":"نوشیدنی","off":0,"image_base64":null,"image_filename":"",)"
                 R"("type":"updateStoreProduct","items":{"رنگ":"سبز","برند":"گلستان"}})"));

    // Typed values now win over the given ones. Blanks around them are trimmed and thousands
    // separators dropped, so " 8,500 " goes out as the number 8500.
    form.name = QStringLiteral("  چای سبز ");
    form.price = QStringLiteral("12,000");
    form.productionPrice = QStringLiteral(" 8,500 ");
    form.count = QStringLiteral("2.5");
    form.serial = QStringLiteral("777");
    form.off = QStringLiteral("10");
    // Parsed back because only the values matter here; the exact text is checked above.
    const QVariantMap sent =
        QJsonDocument::fromJson(productedit::updateMessageText(form).toUtf8()).toVariant().toMap();
    QCOMPARE(sent.value("name").toString(), QStringLiteral("چای سبز"));
    QCOMPARE(sent.value("salePrice").toLongLong(), 12000);
    QCOMPARE(sent.value("productionPrice").toLongLong(), 8500);
    QCOMPARE(sent.value("count").toDouble(), 2.5);
    QCOMPARE(sent.value("serial").toString(), QStringLiteral("777"));
    QCOMPARE(sent.value("off").toLongLong(), 10);
}

void ProductEditTest::updateMessageAfterAPickAndWithAPicture() {
    productedit::EditForm form = storedTea();
    // A Gregorian date goes out just as the form holds it; conversion to Jalali is for display
    // only.
    form.expired = QStringLiteral("2025/03/21");
    form.changeDate = QStringLiteral("1");
    form.imageBase64 = QStringLiteral("QUJD");
    form.imageFileName = QStringLiteral("tea.jpg");
    const QString text = productedit::updateMessageText(form);
    // Searching for both fields as one piece also checks that they stay side by side in this
    // order.
    QVERIFY2(text.contains(QStringLiteral(R"("expired":"2025/03/21","changeDate":"1")")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral(R"("image_base64":"QUJD","image_filename":"tea.jpg")")),
             qPrintable(text));
    // A file that was no picture: its name goes, its data does not.
    form.imageBase64.reset();
    // Unset picture data becomes a JSON null, not an empty string, and the file name does not
    // depend on it.
    QVERIFY(productedit::updateMessageText(form).contains(
        QStringLiteral(R"("image_base64":null,"image_filename":"tea.jpg")")));
}

void ProductEditTest::stockMessagesBytes() {
    // Prices lose their separators but stay quoted text, and the count is passed on as typed, so
    // 007 keeps its zeros.
    QCOMPARE(productedit::increaseMessageText(42, QStringLiteral("12,000"), QStringLiteral("9,000"),
                                              QStringLiteral("007")),
             QStringLiteral(R"({"storeProductId":42,"newSalePrice":"12000",)"
                            R"("newProductionPrice":"9000","newCount":"007","changeType":"add",)"
                            R"("expense":"0","checkDescription":"","checkDate":"0",)"
                            R"("type":"editStoreProductCount"})"));
    // Here the prices are unquoted zeros, while the increase message quotes its own. The last
    // argument sets expense to "1" or "0", also as text.
    QCOMPARE(productedit::decreaseMessageText(42, QStringLiteral("3"), true),
             QStringLiteral(R"({"storeProductId":42,"newSalePrice":0,"newProductionPrice":0,)"
                            R"("newCount":"3","changeType":"min","expense":"1",)"
                            R"("type":"editStoreProductCount"})"));
    QVERIFY(productedit::decreaseMessageText(42, QStringLiteral("3"), false)
                .contains(QStringLiteral(R"("expense":"0")")));
    // Delete and serial messages name the product productId, the count messages storeProductId.
    // Swapping the two keys changes the bytes sent.
    QCOMPARE(productedit::deleteMessageText(42),
             QStringLiteral(R"({"productId":42,"type":"deleteStoreProduct"})"));
    QCOMPARE(
        productedit::serialMessageText(42, QStringLiteral("25121300042")),
        QStringLiteral(R"({"productId":42,"serial":"25121300042","type":"updateProductSerial"})"));
}

void ProductEditTest::stockArithmetic_data() {
    QTest::addColumn<double>("current");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<qint64>("price");
    QTest::addColumn<double>("increased");
    QTest::addColumn<double>("remaining");
    QTest::addColumn<qint64>("expense");
    QTest::addColumn<bool>("above");
    // An empty amount counts as 0, so both directions leave the stock at 2.5.
    QTest::newRow("empty") << 2.5 << "" << qint64(12500) << 2.5 << 2.5 << qint64(0) << false;
    // Taking 2 from 2.5 leaves 0.5, and the expense is 2 x 12500 = 25000.
    QTest::newRow("part") << 2.5 << "2" << qint64(12500) << 4.5 << 0.5 << qint64(25000) << false;
    // Taking exactly what is there is allowed; only more than the stock counts as above it.
    QTest::newRow("all of it") << 3.0 << "3" << qint64(12500) << 6.0 << 0.0 << qint64(37500)
                               << false;
    // Too large an amount leaves the stock at 2.5 and the expense at 0 instead of going negative.
    // The increase has no such limit: 2.5 + 3 = 5.5.
    QTest::newRow("above stock") << 2.5 << "3" << qint64(12500) << 5.5 << 2.5 << qint64(0) << true;
    QTest::newRow("nothing in stock")
        << 0.0 << "1" << qint64(10) << 1.0 << 0.0 << qint64(0) << true;
    // An expense of 0 does not mean the amount was too large: a free product gives 0 as well. Only
    // the above flag tells the two apart.
    QTest::newRow("free product") << 5.0 << "3" << qint64(0) << 8.0 << 2.0 << qint64(0) << false;
    QTest::newRow("leading zeros")
        << 3.0 << "002" << qint64(7) << 5.0 << 1.0 << qint64(14) << false;
}

void ProductEditTest::stockArithmetic() {
    QFETCH(double, current);
    QFETCH(QString, amount);
    QFETCH(qint64, price);
    QFETCH(double, increased);
    QFETCH(double, remaining);
    QFETCH(qint64, expense);
    QFETCH(bool, above);
    QCOMPARE(productedit::increasedStock(current, amount), increased);
    const productedit::DecreaseStep step = productedit::decreaseStep(current, amount, price);
    // QCOMPARE allows doubles a relative tolerance, which shrinks to nothing at zero, so rows
    // expecting 0.0 need exactly that.
    QCOMPARE(step.remaining, remaining);
    QCOMPARE(step.expense, expense);
    QCOMPARE(step.aboveStock, above);
}

void ProductEditTest::answersMatchedByProduct_data() {
    QTest::addColumn<QVariantMap>("payload");
    QTest::addColumn<bool>("ours");
    QTest::newRow("same id") << QVariantMap{{"productId", 42}} << true;
    // The id may arrive as a number, a text or a real, and all three must match 42.
    QTest::newRow("id as text") << QVariantMap{{"productId", "42"}} << true;
    QTest::newRow("id as real") << QVariantMap{{"productId", 42.0}} << true;
    QTest::newRow("other product") << QVariantMap{{"productId", 43}} << false;
    // An answer that names no product, or names it as null, must not be taken for this one.
    QTest::newRow("no product named") << QVariantMap{{"count", 4.0}} << false;
    QTest::newRow("null") << QVariantMap{{"productId", QVariant()}} << false;
}

void ProductEditTest::answersMatchedByProduct() {
    QFETCH(QVariantMap, payload);
    QFETCH(bool, ours);
    QCOMPARE(productedit::isAboutProduct(payload, QStringLiteral("productId"), 42), ours);
}

void ProductEditTest::barcodeDrawsAReadableCode128() {
    // Code 128 covers ASCII, so Persian text has no encoding, and neither has an empty string.
    // Both come back as an empty result.
    QVERIFY(code128::encode(QString()).empty());
    QVERIFY(code128::encode(QStringLiteral("چای")).empty());
    const QImage card =
        barcodecard::render(QStringLiteral("چای سبز گلستان"), QStringLiteral("25121300042"));
    // The picture has three pixels for each unit of the card's size.
    QCOMPARE(card.size(), (barcodecard::kSize * 3).toSize());
    QCOMPARE(readCode128(card), QStringLiteral("25121300042"));
    // White ground whatever the theme: the corner inside the frame is white.
    QCOMPARE(card.pixelColor(30, card.height() / 2), QColor(Qt::white));

    const QString fifty(50, QChar(u'ب'));
    // A long name is cut to its first 43 characters plus the dots. A name of exactly 43 stays
    // whole, as the next check shows.
    QCOMPARE(barcodecard::shownName(fifty), QString(43, QChar(u'ب')) + QStringLiteral(" ..."));
    QCOMPARE(barcodecard::shownName(QString(43, QChar(u'ب'))), QString(43, QChar(u'ب')));
}

void ProductEditTest::exportNameStaysInItsFolder_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "Tea"
                           << "Tea_barcode.png";
    QTest::newRow("persian") << "چای سبز"
                             << "چای سبز_barcode.png";
    QTest::newRow("separators") << "a/b\\c"
                                << "a_b_c_barcode.png";
    // Each pair of dots becomes one underscore and so does each slash, which puts four before
    // "etc".
    QTest::newRow("climbing") << "../../etc/passwd"
                              << "____etc_passwd_barcode.png";
    // The colon gives one underscore, the six signs after y give six more, and the suffix brings
    // its own, making seven in a row.
    QTest::newRow("reserved") << "x:y*?\"<>|"
                              << "x_y_______barcode.png";
    // A leading dot is dropped, not replaced, so the file is not hidden on Unix.
    QTest::newRow("hidden") << ".profile"
                            << "profile_barcode.png";
    // A name of blanks only falls back to "product", so the file still has a proper name.
    QTest::newRow("nothing left") << "  "
                                  << "product_barcode.png";
}

void ProductEditTest::exportNameStaysInItsFolder() {
    QFETCH(QString, name);
    QFETCH(QString, file);
    QCOMPARE(barcodecard::exportFileName(name), file);
}

void ProductEditTest::exportWritesAndOverwritesInTheFolder() {
    // The file count further down is right only if this folder starts out empty.
    const QString folder = testenv::freshDir(QStringLiteral("barcode-downloads"));
    const QString path =
        barcodecard::exportPng(folder, QStringLiteral("../Tea"), QStringLiteral("25121300042"));
    // The returned path is absolute, and "../Tea" ends up inside the folder as __Tea rather than
    // one level up.
    QCOMPARE(path, QDir(folder).absoluteFilePath(QStringLiteral("__Tea_barcode.png")));
    QImage written(path);
    QCOMPARE(readCode128(written), QStringLiteral("25121300042"));
    // The same name again overwrites the first file.
    QCOMPARE(barcodecard::exportPng(folder, QStringLiteral("../Tea"), QStringLiteral("777")), path);
    // One file in total shows that the second export left neither a numbered copy nor a leftover
    // beside the first.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
    // Loaded from disk again, because the earlier image still holds the pixels of the first
    // export.
    QCOMPARE(readCode128(QImage(path)), QStringLiteral("777"));
    // A missing folder is a failure, never a file elsewhere.
    QVERIFY(barcodecard::exportPng(folder + QStringLiteral("/missing"), QStringLiteral("Tea"),
                                   QStringLiteral("1"))
                .isEmpty());
}

// Drawing text into an image needs fonts, and those need a GUI application, so the guiless main
// would not do.
QTEST_MAIN(ProductEditTest)
#include "product_edit_test.moc"
