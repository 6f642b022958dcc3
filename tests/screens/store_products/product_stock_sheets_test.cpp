/*
 * Drives the stock, serial and deletion sheets as a user would, with a Harness in place of the
 * real window, connection and message display. A test shows a sheet, types into its fields and
 * submits, then compares the message shown and the exact JSON handed to the bus. It next raises
 * bus events as the answer: first ones the sheet must ignore, then its own, which closes it and
 * hands back a result. Tests that submit a decrease first store product 42, because that sheet
 * reads the stock again from the database.
 */
#include "bus/bus_events.h"
#include "components/number_entry.h"
#include "components/custom_modal_bottom_sheet.h"
#include "screens/store_products/add_product_count.h"
#include "screens/store_products/delete_store_product_alert.h"
#include "screens/store_products/minus_product_count.h"
#include "screens/store_products/serial_generator.h"
#include "db/db.h"
#include "db/product_store.h"
#include "support/product_builder.h"
#include "support/recording_messages.h"
#include "support/typing.h"
#include "support/shown_message.h"
#include "support/test_env.h"

#include <QApplication>
#include <QCheckBox>
#include <QStyle>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

// The sheets the edit sheet opens for one product: stock increase and decrease, the serial
// generator and the deletion confirmation. Their checks in order with texts and seconds, the
// bytes they send, and that each closes only on the answer about its own product.
namespace {

// Its callbacks capture this and the sheets get pointers into it, so a Harness must stay in place
// and outlive the use of its sheets. A test that needs a second, untouched sheet creates another
// Harness.
struct Harness {
    QWidget window;
    SafeBackgroundService bus;
    QList<ShownMessage> shown;
    QStringList sent;
    bool online = true;
    QString downloads;
    bool closed = false;
    QVariant result;
    RecordingMessages messages;

    Harness() {
        window.resize(1200, 900);
        messages.onShown = [this](const ShownMessage& message) { shown.append(message); };
        // Of the bus traffic only outgoing messages are kept, so an empty sent list means that
        // nothing went to the server, whatever else the sheet invoked.
        bus.setHandler([this](const QString& name, const QVariantMap& data) {
            if (name == busevent::sendMessage) {
                sent << data.value(QStringLiteral("message")).toString();
            }
        });
    }

    // The callbacks read the fields when they are called, not when the sheet is built. A test can
    // therefore cut the link or change the folder while the sheet is open.
    ProductSheetPorts ports() {
        ProductSheetPorts p;
        p.bus = &bus;
        p.isOnline = [this](QWidget*) { return online; };
        p.downloadFolder = [this] { return downloads; };
        return p;
    }

    // Returns the view with its own type, so a test can go on to call that sheet's methods. The
    // callback records the closing apart from its value, because a sheet may close with an invalid
    // result.
    template <typename View>
    View* show(View* view) {
        customModalBottomSheet(&window, view, [this](const QVariant& value) {
            closed = true;
            result = value;
        });
        // The window has to be really shown: a child of a hidden window is never visible, and the
        // export test checks isVisible.
        window.show();
        return view;
    }

    // Plays an event from the server. The event loop runs before this returns, so work the event
    // has queued is done and a check that the sheet is still open means something.
    void raise(const QString& event, const QVariantMap& payload) {
        bus.invoke(event, payload);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // With no message yet this gives an empty one, so a comparison fails with readable values
    // instead of reading from an empty list.
    ShownMessage last() const { return shown.isEmpty() ? ShownMessage{} : shown.last(); }
};

// The product the decrease takes from, with `count` stored: the sheet checks its submit against
// the stock stored then.
void storeTea(double count) {
    // Calling this again for the same id replaces the stored count; the decrease test uses that to
    // change the stock under an open sheet.
    QVERIFY(ProductStore(DB::instance()).insertProduct(ProductBuilder(42).name(QStringLiteral("چای")).count(count)));
}

// The kind, text and seconds are compared together, so a right text shown for the wrong time also
// fails.
ShownMessage error(const QString& text, int seconds) {
    return {QStringLiteral("error"), text, seconds};
}

ShownMessage info(const QString& text, int seconds) {
    return {QStringLiteral("info"), text, seconds};
}

}  // namespace

class ProductStockSheetsTest : public QObject {
    Q_OBJECT
private slots:
    void increaseChecks_data();
    void increaseChecks();
    void increaseSendsTheUnitsAsTypedAndWaitsForItsProduct();
    void decreaseRefusesMoreThanTheStock();
    void decreaseExpenseLineAndMessage();
    void decreaseHandsBackOnlyItsOwnProductsStock();
    void serialRefusalsAndItsOwnApproval();
    void serialExportGoesToTheDownloadsFolder();
    void deletionWaitsForItsOwnProduct();
    void fieldsWriteFromTheRightEdge_data();
    void fieldsWriteFromTheRightEdge();
};

// Both prices are empty in the first row and the purchase price is the one reported, so it is
// checked before the sale price. In the last row the fields are all valid, which leaves the link
// as the only reason to refuse.
void ProductStockSheetsTest::increaseChecks_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("sale");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("seconds");
    QTest::newRow("only the amount") << "3"
                                     << ""
                                     << "" << true << "قیمت خرید محصول را وارد کنید" << 4;
    QTest::newRow("no sale price") << "3"
                                   << "9000"
                                   << "" << true << "قیمت فروش محصول را وارد کنید" << 3;
    QTest::newRow("no amount") << ""
                               << "9000"
                               << "12000" << true << "افزایش موجودی اشتباه وارد شده است" << 3;
    // A zero is refused with the same message as an empty amount: an increase has to add
    // something.
    QTest::newRow("zero") << "0"
                          << "9000"
                          << "12000" << true << "افزایش موجودی اشتباه وارد شده است" << 3;
    QTest::newRow("link down") << "3"
                               << "9000"
                               << "12000" << false << "ارتباط با سرور برقرار نیست" << 3;
}

void ProductStockSheetsTest::increaseChecks() {
    QFETCH(QString, amount);
    QFETCH(QString, cost);
    QFETCH(QString, sale);
    QFETCH(bool, online);
    QFETCH(QString, message);
    QFETCH(int, seconds);
    Harness h;
    // The link state is set before the sheet opens; the other inputs are typed afterwards, as a
    // user would.
    h.online = online;
    auto* sheet = h.show(new AddProductCount(DB::instance(), 42, QStringLiteral("چای"),
                                             QStringLiteral("عدد"), 2.5, 15000, 9000, h.ports()));
    typeText(sheet->amountField(), amount);
    typeText(sheet->productionPriceField(), cost);
    typeText(sheet->salePriceField(), sale);
    sheet->submit();
    // A refusal must send nothing and must not leave the sheet waiting, or the user could not
    // correct the entry and submit again.
    QVERIFY(h.sent.isEmpty());
    QVERIFY(!sheet->isWaiting());
    QCOMPARE(h.last(), error(message, seconds));
    QCOMPARE(sheet->amountField()->text(), amount);  // the fields keep their text
}

void ProductStockSheetsTest::increaseSendsTheUnitsAsTypedAndWaitsForItsProduct() {
    Harness h;
    auto* sheet = h.show(new AddProductCount(DB::instance(), 42, QStringLiteral("چای"),
                                             QStringLiteral("عدد"), 2.5, 15000, 9000, h.ports()));
    // The last number given to the sheet, 9000, is shown as the previous purchase price. It is a
    // placeholder only, so the field is still empty and must be filled in.
    QCOMPARE(sheet->productionPriceField()->placeholderText(),
             QStringLiteral("قیمت قبلی: 9000 تومان"));
    // Digits stay, a Persian one as its ASCII digit; the letter goes.
    typeText(sheet->amountField(), QStringLiteral("0۳a07"));
    QCOMPARE(sheet->amountField()->text(), QStringLiteral("0307"));
    // The line adds the typed amount to the stock the sheet was opened with: 2.5 + 307 = 309.5.
    // The leading zero does not change the sum.
    QCOMPARE(sheet->resultLine()->text(), QStringLiteral("موجودی نهایی پس از افزایش: 309.5 عدد"));
    typeText(sheet->productionPriceField(), QStringLiteral("9000"));
    typeText(sheet->salePriceField(), QStringLiteral("12000"));
    QCOMPARE(sheet->salePriceField()->text(), QStringLiteral("12,000"));
    sheet->submit();
    // The text is compared byte for byte, so the order of the keys counts, as does numbers being
    // sent as strings. The amount keeps its leading zero, while the sale price loses the comma it
    // has in the field.
    QCOMPARE(h.sent,
             QStringList{QStringLiteral(
                 R"({"storeProductId":42,"newSalePrice":"12000","newProductionPrice":"9000",)"
                 R"("newCount":"0307","changeType":"add","expense":"0","checkDescription":"",)"
                 R"("checkDate":"0","type":"editStoreProductCount"})")});
    // A second submit while the answer is pending must not send again, or the stock could be
    // raised twice.
    sheet->submit();
    QCOMPARE(h.sent.size(), 1);
    // Another product's change, from any device, leaves it waiting.
    h.raise(busevent::approvedEditProductCount, {{"count", 1.0}, {"storeProductId", 43}});
    // An answer that names no product cannot be matched to this sheet, so it is ignored as well.
    h.raise(busevent::approvedEditProductCount, {{"count", 1.0}});
    QVERIFY(!h.closed);
    h.raise(busevent::approvedEditProductCount, {{"count", 309.5}, {"storeProductId", 42}});
    QTRY_VERIFY(h.closed);
    // The increase closes without a value, unlike the decrease, which hands back the new count.
    QVERIFY(!h.result.isValid());
    QCOMPARE(h.last(), (ShownMessage{QStringLiteral("success"),
                                     QStringLiteral("ویرایش موجودی با موفقیت اعمال شد"), 3}));
}

void ProductStockSheetsTest::decreaseRefusesMoreThanTheStock() {
    storeTea(2.5);
    Harness h;
    auto* sheet = h.show(
        new MinusProductCount(DB::instance(), 42, QStringLiteral("چای"), 2.5, 12500, h.ports()));
    typeText(sheet->amountField(), QStringLiteral("2"));
    QCOMPARE(sheet->remainingLine()->text(), QStringLiteral("موجودی باقیمانده پس از کسر: 0.5"));
    // Emptied first so that the field ends up holding 3 alone and not a longer number made with
    // the earlier digit.
    sheet->amountField()->clear();
    typeText(sheet->amountField(), QStringLiteral("3"));
    QCOMPARE(
        h.last(),
        error(QStringLiteral("موجودی نمی‌تواند کمتر از صفر باشد"), 2));
    // What was typed stays, refused: nothing goes until the next entry.
    QCOMPARE(sheet->amountField()->text(), QStringLiteral("3"));
    QVERIFY(NumberEntry::isRefused(sheet->amountField()));
    // A refused entry takes nothing off: the remaining stock is the full 2.5, not -0.5.
    QCOMPARE(sheet->remainingStock(), 2.5);
    sheet->submit();
    QVERIFY(h.sent.isEmpty());
    // The stock stored at the submit is the bound, not the one the sheet opened with.
    sheet->amountField()->clear();
    // 2 fits the 2.5 known to the sheet and is accepted while typing. The stored count then drops
    // to 1.5 without an event, so only a fresh read at the submit can notice it.
    typeText(sheet->amountField(), QStringLiteral("2"));
    storeTea(1.5);
    sheet->submit();
    // The refusal at the submit has its own wording and stays for 3 seconds, against 2 for the one
    // while typing.
    QCOMPARE(h.last(), error(QStringLiteral("موجودی شما نمی تواند کمتر از صفر باشد"), 3));
    QCOMPARE(sheet->remainingStock(), 1.5);
    QVERIFY(h.sent.isEmpty());
    // Stock stored by a broadcast is followed while the sheet is open.
    storeTea(2.5);
    h.raise(busevent::changeProductCount, {{"productId", 42}, {"count", 2.5}});
    // The field still holds 2, so the remaining stock is worked out again from the new count: 2.5
    // - 2 = 0.5.
    QCOMPARE(sheet->remainingStock(), 0.5);
    sheet->amountField()->clear();
    sheet->submit();
    QCOMPARE(h.last(), error(QStringLiteral("تعداد کاهش موجودی را وارد کنید"), 3));
    h.online = false;
    typeText(sheet->amountField(), QStringLiteral("2"));
    sheet->submit();
    QCOMPARE(h.last(), error(QStringLiteral("ارتباط با سرور برقرار نیست"), 3));
    QVERIFY(h.sent.isEmpty());

    Harness empty;
    // This sheet is opened with a count of 0 although 2.5 is stored. Even 1 is refused, so while
    // typing the bound is the count the sheet was given.
    auto* none = empty.show(
        new MinusProductCount(DB::instance(), 42, QStringLiteral("چای"), 0, 1, empty.ports()));
    typeText(none->amountField(), QStringLiteral("1"));
    QCOMPARE(none->amountField()->text(), QStringLiteral("1"));
    QVERIFY(NumberEntry::isRefused(none->amountField()));
}

void ProductStockSheetsTest::decreaseExpenseLineAndMessage() {
    storeTea(3);
    Harness h;
    auto* sheet = h.show(
        new MinusProductCount(DB::instance(), 42, QStringLiteral("چای"), 3, 12500, h.ports()));
    typeText(sheet->amountField(), QStringLiteral("3"));
    // The amount alone does not bring up the expense line; it appears once the box is ticked.
    QVERIFY(sheet->expenseLine()->isHidden());
    sheet->expenseBox()->click();
    QCOMPARE(
        h.last(),
        info(
            QStringLiteral(
                "در این حالت تغییر موجودی در هزینه‌های جاری شما اعمال می‌گردد"),
            3));
    QVERIFY(sheet->expenseBox()->isChecked());
    QVERIFY(!sheet->expenseLine()->isHidden());
    // The expense is the amount times the price given to the sheet: 3 x 12,500 = 37,500.
    QCOMPARE(
        sheet->expenseLine()->text(),
        QStringLiteral(
            "مبلغ 37,500 تومان در هزینه‌های جاری شما ثبت می‌شود."));
    QCOMPARE(sheet->remainingStock(), 0.0);  // all of the stock may go
    sheet->submit();
    // The decrease has its own message form: the two prices are the number 0 without quotes, the
    // change type is "min", and there are no check fields. The ticked box becomes the string "1".
    QCOMPARE(h.sent.value(0),
             QStringLiteral(R"({"storeProductId":42,"newSalePrice":0,"newProductionPrice":0,)"
                            R"("newCount":"3","changeType":"min","expense":"1",)"
                            R"("type":"editStoreProductCount"})"));

    Harness unticked;
    auto* other = unticked.show(
        new MinusProductCount(DB::instance(), 42, QStringLiteral("چای"), 3, 0, unticked.ports()));
    // Switched on and off again, so the last message must be the one for switching off and the
    // expense sent must be "0".
    other->toggleExpense();
    other->toggleExpense();
    QCOMPARE(
        unticked.last(),
        info(
            QStringLiteral(
                "این تغییر موجودی در هزینه‌های جاری شما ثبت نمی‌شود"),
            3));
    typeText(other->amountField(), QStringLiteral("1"));
    QCOMPARE(other->expenseAmount(), 0);
    other->submit();
    QVERIFY(unticked.sent.value(0).contains(QStringLiteral(R"("expense":"0")")));
}

void ProductStockSheetsTest::decreaseHandsBackOnlyItsOwnProductsStock() {
    storeTea(5);
    Harness h;
    auto* sheet =
        h.show(new MinusProductCount(DB::instance(), 42, QStringLiteral("چای"), 5, 100, h.ports()));
    // Before it sent anything, even its own product's change does not close it.
    h.raise(busevent::approvedEditProductCount, {{"count", 2.0}, {"storeProductId", 42}});
    QVERIFY(!h.closed);
    typeText(sheet->amountField(), QStringLiteral("1"));
    sheet->submit();
    h.raise(busevent::approvedEditProductCount, {{"count", 77.0}, {"storeProductId", 9}});
    QVERIFY(!h.closed);
    // The count arrives here as an int, while other events carry a double; the sheet has to accept
    // both.
    h.raise(busevent::approvedEditProductCount, {{"count", 4}, {"storeProductId", 42}});
    QTRY_VERIFY(h.closed);
    QCOMPARE(h.result.toMap(), (QVariantMap{{"count", 4.0}}));
    // The type is checked on its own because QVariant treats int 4 and double 4.0 as equal, so the
    // comparison above would pass for either.
    QCOMPARE(h.result.toMap().value("count").typeId(), int(QMetaType::Double));
    QCOMPARE(h.last(), (ShownMessage{QStringLiteral("success"),
                                     QStringLiteral("کاهش موجودی با موفقیت اعمال شد"), 3}));
}

void ProductStockSheetsTest::serialRefusalsAndItsOwnApproval() {
    Harness had;
    // The true argument says that the product already has a serial. Saving is then refused
    // although the link is up, and the user has to clear the old serial first.
    auto* refused = had.show(new SerialGenerator(DB::instance(), QStringLiteral("25121300042"),
                                                 true, 42, QStringLiteral("چای"), had.ports()));
    refused->saveSerial();
    QCOMPARE(had.last(),
             error(QStringLiteral("این محصول دارای سریال است ابتدا سریال را پاک کنید"), 2));
    QVERIFY(had.sent.isEmpty());

    Harness h;
    h.online = false;
    auto* sheet = h.show(new SerialGenerator(DB::instance(), QStringLiteral("25121300042"), false,
                                             42, QStringLiteral("چای"), h.ports()));
    sheet->saveSerial();
    QCOMPARE(h.last(), error(QStringLiteral("ارتباط با سرور برقرار نیست"), 2));
    QVERIFY(h.sent.isEmpty());
    // The link comes back while the same sheet is open, and the save that was refused now goes
    // through.
    h.online = true;
    sheet->saveSerial();
    QCOMPARE(h.sent.size(), 1);
    QVERIFY(sheet->isSaving());
    h.raise(busevent::approvedUpdateProductSerial, {{"productId", 43}, {"serial", "25121300043"}});
    // The right product with another serial is not the answer either; both the id and the serial
    // must match what this sheet sent.
    h.raise(busevent::approvedUpdateProductSerial, {{"productId", 42}, {"serial", "999"}});
    QVERIFY(!h.closed);
    h.raise(busevent::approvedUpdateProductSerial, {{"productId", 42}, {"serial", "25121300042"}});
    QTRY_VERIFY(h.closed);
    QCOMPARE(h.result.toMap(), (QVariantMap{{"editSerial", true}}));
}

void ProductStockSheetsTest::serialExportGoesToTheDownloadsFolder() {
    Harness h;
    // The folder has to start empty, since the test compares its full list of files.
    h.downloads = testenv::freshDir(QStringLiteral("serial-downloads"));
    auto* sheet = h.show(new SerialGenerator(DB::instance(), QStringLiteral("25121300042"), false,
                                             42, QStringLiteral("چای/سبز"), h.ports()));
    sheet->exportButton()->click();
    QCOMPARE(h.last(), (ShownMessage{QStringLiteral("success"),
                                     QStringLiteral("تصویر در پوشه Download ذخیره شد"), 2}));
    // The slash in the product name becomes an underscore; left as it is, it would be read as a
    // path separator and point to a folder that does not exist.
    QCOMPARE(QDir(h.downloads).entryList(QDir::Files),
             QStringList{QStringLiteral("چای_سبز_barcode.png")});
    QVERIFY(sheet->exportButton()->isVisible());  // not left busy

    // The folder is asked for again at each export, so the same sheet now meets one that does not
    // exist and must report the failed save.
    h.downloads = h.downloads + QStringLiteral("/absent");
    sheet->exportBarcodeAsImage();
    QCOMPARE(h.last(), error(QStringLiteral("خطا در ذخیره تصویر"), 2));
}

void ProductStockSheetsTest::deletionWaitsForItsOwnProduct() {
    Harness h;
    h.online = false;
    auto* sheet = h.show(new DeleteStoreProductAlert(DB::instance(), 42, h.ports()));
    sheet->press();
    QCOMPARE(h.last(), error(QStringLiteral("ارتباط با سرور بر قرار نیست"), 2));
    // The refusal leaves the sheet free, so the click below can start the deletion on the same
    // sheet.
    QVERIFY(!sheet->isSending());
    h.online = true;
    sheet->deleteButton()->click();
    QCOMPARE(h.sent,
             QStringList{QStringLiteral(R"({"productId":42,"type":"deleteStoreProduct"})")});
    QVERIFY(sheet->isSending());
    h.raise(busevent::approvedDeleteStoreProduct, {{"productId", 41}});
    QVERIFY(!h.closed);
    h.raise(busevent::approvedDeleteStoreProduct, {{"productId", 42}});
    QTRY_VERIFY(h.closed);
    // The result says what happened and to which product, so the caller can act on it without
    // asking the database for a row that is gone.
    QCOMPARE(h.result.toMap(), (QVariantMap{{"type", "delete"}, {"productId", 42}}));
    QCOMPARE(h.last(),
             (ShownMessage{QStringLiteral("success"), QStringLiteral("محصول حذف شد"), 3}));
}

// The generated main needs only the class declaration, so the two slots defined below it are still
// compiled in and run.
QTEST_MAIN(ProductStockSheetsTest)
// In the right-to-left window a plain right alignment is drawn at the left edge; the sheets'
// figures stand at the right, where the program reads from.
void ProductStockSheetsTest::fieldsWriteFromTheRightEdge_data() {
    QTest::addColumn<bool>("increase");
    QTest::newRow("stock increase") << true;
    QTest::newRow("stock decrease") << false;
}

void ProductStockSheetsTest::fieldsWriteFromTheRightEdge() {
    QFETCH(bool, increase);
    // Set before the sheet is built, so its fields take the direction of the right-to-left
    // program.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // The direction belongs to the whole application. The guard puts it back on every way out,
    // including the early return of a failed check, so later tests are not laid out from the
    // right.
    const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
    Harness h;
    // The two branches give pointers to different classes; the cast on one gives the expression
    // the common type QWidget*.
    QWidget* sheet = increase
                         ? static_cast<QWidget*>(h.show(new AddProductCount(
                               DB::instance(), 42, QStringLiteral("چای"), QStringLiteral("عدد"),
                               2.5, 15000, 9000, h.ports())))
                         : h.show(new MinusProductCount(DB::instance(), 42, QStringLiteral("چای"),
                                                        2.5, 12500, h.ports()));
    const QList<QLineEdit*> fields = sheet->findChildren<QLineEdit*>();
    // Without any field the loop below would check nothing and the test would pass.
    QVERIFY(!fields.isEmpty());
    for (const QLineEdit* field : fields) {
        // Turns the alignment that was set into the one drawn. Under right-to-left, a plain
        // AlignRight comes out as AlignLeft unless AlignAbsolute is set with it, so comparing
        // field->alignment() directly would miss the difference.
        const Qt::Alignment drawn =
            QStyle::visualAlignment(field->layoutDirection(), field->alignment());
        QVERIFY2(drawn.testFlag(Qt::AlignRight), qPrintable(field->objectName()));
    }
}

#include "product_stock_sheets_test.moc"
