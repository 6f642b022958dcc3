/*
 * Drives the new-order sheet and the checkout with keys, clicks, chosen suggestions and dictated
 * text, then checks the cart, messages and widgets that result. A Fixture opens a new database,
 * fills it with products and customers, and supplies services whose ports record opened sheets and
 * leave requests unanswered. The sheets take pointers to those services and the fixture's window
 * as parent, so a test declares its fixture before them. Several tests run both sheets on the same
 * input, because they differ in where a code is looked up, how many letters start a search and how
 * a new line is marked.
 */
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "components/lottery_confetti_dialog.h"
#include "constants.h"
#include "db/db.h"
#include "models/order_lines.h"
#include "providers/connecting_state.h"
#include "providers/invoice_state.h"
#include "providers/notifier_store_products.h"
#include "screens/invoice/table_orders/add_table_order.h"
#include "screens/invoice/counter/all_product_for_order.h"
#include "screens/invoice/table_orders/order_customer_search.h"
#include "screens/invoice/table_orders/order_product_inputs.h"
#include "screens/invoice/table_orders/waiting_invoice_payment.h"
#include "services/order_entry.h"
#include "platform/platform_services.h"
#include "screens/invoice/counter/voice_listening_dialog.h"
#include "support/fake_timeline.h"
#include "support/product_builder.h"
#include "support/recording_messages.h"
#include "support/recording_speech_recognition.h"
#include "support/shown_message.h"
#include "support/test_env.h"
#include "db/customer_store.h"
#include "db/product_store.h"
#include "db/settings_store.h"

namespace {

// The cost is half the price in whole numbers, so the default price of 1000 gives a cost of 500.
// Callers rely on that default in their sums: three single lines make 3000.
StoreProducts product(qint64 id, const QString& name, const QString& kid, double stock = 10,
                      qint64 price = 1000) {
    return ProductBuilder(id).name(name).count(stock).price(price).cost(price / 2).code(kid);
}

// The one number becomes both id and seqId. A lottery of 0, the default, is a customer without
// credit.
StoreUser customer(qint64 id, const QString& name, const QString& phone,
                   const QString& address = QString(), qint64 lottery = 0) {
    StoreUser user;
    user.id = id;
    user.seqId = id;
    user.name = name;
    user.phone = phone;
    user.address = address;
    user.lottery = lottery;
    return user;
}

// One store: products in the database and (all but the last) in the shared list, customers, and
// ports that record what the sheets show and open.
struct Fixture {
    // One call to openSheet. The view is a QPointer because it belongs to the window and may be
    // deleted while this record stays; done is kept so that a test can answer for the user
    // whenever it likes.
    struct Opened {
        QPointer<QWidget> view;
        double share = 0;
        std::function<void(const QVariant&)> done;
    };
    // The bus stands before the two notifiers because they are built from a reference to it, and
    // members are constructed in the order they are declared and destroyed in reverse.
    SafeBackgroundService bus;
    ConnectingState connection;
    InvoiceState invoices{bus};
    NotifierStoreProducts products{bus};
    RecordingMessages messages;
    QList<ShownMessage> shown;
    QList<Opened> opened;
    // As the last member the window is destroyed first, taking the opened views with it while the
    // bus, the invoices and the products still exist.
    QWidget window;

    // Builds the store in a fixed order: database, settings, account, products, customers. The
    // message recorder is connected last, so the shown list starts with what the sheets themselves
    // report.
    Fixture() {
        DB& db = DB::instance();
        // DB is a singleton shared by the tests of this program, so the database of the previous
        // fixture is closed before a new one is opened in a fresh directory.
        db.close();
        db.open(testenv::freshDir(QStringLiteral("order_entry")));
        // A failed QVERIFY executes a plain return. Inside a lambda it leaves only the lambda, so
        // the failure is recorded and the rest of the constructor still runs.
        [&] { QVERIFY(SettingsStore(db).insertDefaultSettings()); }();
        userModel account;
        account.id = 7;
        account.userName = QStringLiteral("09125550000");
        account.status = QStringLiteral("سوپرمارکت");
        constants::setUser(account);
        const QList<StoreProducts> list = {
            product(1, QStringLiteral("کیک"), QStringLiteral("123ab")),
            product(2, QStringLiteral("کیک شکلاتی"), QStringLiteral("k2")),
            product(3, QStringLiteral("آب"), QString()),
            product(4, QStringLiteral("چای"), QString()),
        };
        for (const StoreProducts& p : list) {
            [&] { QVERIFY(ProductStore(db).insertProduct(p)); }();
        }
        // Only in the database: the shared list has not caught up with it yet.
        [&] {
            // Product 9 shows which source a lookup uses: code DB9 is found by a sheet that reads
            // the database and missed by one that reads the shared list.
            QVERIFY(ProductStore(db).insertProduct(product(9, QStringLiteral("ماست"), "DB9")));
        }();
        // The list holds products 1 to 4 only; adding 9 here would make the database and
        // shared-list lookups indistinguishable.
        products.setProducts(list);
        // Each customer serves a case: 1 has a lottery credit of 5000, 2 has no name, 3 has the
        // SQL wildcards % and _ in the name, and 4 has a Latin name and a phone stored in Persian
        // digits.
        for (const StoreUser& user :
             {customer(1, QStringLiteral("علی"), "09121110001", QStringLiteral("تهران"), 5000),
              customer(2, QString(), "09121110002"),
              customer(3, QStringLiteral("50%_off"), "09351110003"),
              customer(4, QStringLiteral("Reza"), "۰۹۱۲۹۹۹۰۰۰۴")}) {
            [&] { QVERIFY(CustomerStore(db).insertStoreUser(user)); }();
        }
        window.resize(1200, 800);
        // The handler captures this, so a Fixture has to stay where it was built; a copy or a move
        // would leave it writing to the old object.
        messages.onShown = [this](const ShownMessage& message) { shown.append(message); };
    }

    // The struct carries pointers into this fixture and a lambda bound to it, so it must not be
    // used after the fixture is gone.
    TableOrderServices services() {
        TableOrderServices s;
        s.bus = &bus;
        s.connection = &connection;
        s.invoices = &invoices;
        s.products = &products;
        // Stands in for the real opening of a sheet: the view is recorded, never shown, and done
        // runs only when a test calls it.
        s.openSheet = [this](QWidget*, QWidget* view, double share,
                             std::function<void(const QVariant&)> done) {
            // Reparenting hands the view to the window, which deletes it at the end; nobody else
            // here would.
            view->setParent(&window);
            opened.append({view, share, std::move(done)});
        };
        // Swallows the request. The completion is never called, so whatever waits for a reply
        // stays waiting.
        s.post = [](const QString&, const FormFields&, QObject*, HttpClient::Completion) {};
        return s;
    }
};

// Types `text` key by key into `target` as a keyboard (or a scanner) would, then Enter.
void typeKeys(QWidget* target, const QString& text, bool enter = true) {
    // Qt key codes for ASCII letters and digits equal the upper-case character, so 'a' is sent as
    // key 65 with the text "a". Other characters use their own code, for example 1777 for the
    // Persian digit one. The text keeps the case as typed.
    for (const QChar c : text) {
        const int key =
            c.isLetterOrNumber() && c.unicode() < 128 ? c.toUpper().unicode() : int(c.unicode());
        // sendEvent delivers at once and does not take ownership, which is why the event can live
        // on the stack. It goes straight to the target, so no focus or visible window is needed.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
    }
    // Callers that type into a search field pass false, as they want the list to open from the
    // text alone.
    if (enter) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(target, &press);
    }
}

// Keeps the cart's order, so comparing the result checks the sequence of the lines as well as
// which products are there.
QList<qint64> lineIds(const TableCart& cart) {
    QList<qint64> ids;
    for (const StoreProducts& line : cart.lines()) {
        ids << line.id;
    }
    return ids;
}

}  // namespace

// Private slots are the test functions Qt Test runs; a slot ending in _data fills the table for
// the slot of the same name, which then runs once for each row.
class OrderEntryScreenTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row, ahead of any widget, so that the sheets
    // are laid out from right to left from the start.
    void init() { qApp->setLayoutDirection(Qt::RightToLeft); }

    // ------------------------------------------------------------ scanner keys

    void scannerKeysInTheNewOrderSheet() {
        Fixture f;
        AddStoreNewInvoice sheet(DB::instance(), f.services(), &f.window);
        // Product 1 has the code 123ab. Persian digits with capitals and the plain form both have
        // to reach it, so two scans give one line with quantity 2 rather than two lines.
        typeKeys(&sheet, QStringLiteral("۱۲۳AB"));
        typeKeys(&sheet, QStringLiteral("123ab"));
        QCOMPARE(lineIds(sheet.cart()), (QList<qint64>{1}));
        QCOMPARE(sheet.cart().lines().first().quantityText, QStringLiteral("2"));
        // The new-order sheet leaves isNew empty; only the checkout sets it to 1.
        QVERIFY(!sheet.cart().lines().first().isNew);
        // Only in the database: the new-order sheet reads it from there.
        typeKeys(&sheet, QStringLiteral("db9"));
        QCOMPARE(lineIds(sheet.cart()), (QList<qint64>{1, 9}));
        // Blanks only: nothing looked up, nothing shown.
        typeKeys(&sheet, QStringLiteral("   "));
        QVERIFY(f.shown.isEmpty());
        // Two of product 1 and one of product 9 at 1000 each: 2000 + 1000 = 3000.
        QCOMPARE(sheet.cart().sumPrice(), 3000.0);
    }

    void scannerKeysInTheCheckout() {
        Fixture f;
        // The order map is empty, so the cart starts without lines and whatever appears in it came
        // from the scan.
        WaitingInvoicePayment checkout(DB::instance(), QVariantMap(), "0", "", false, 12,
                                       f.services(), &f.window);
        typeKeys(&checkout, QStringLiteral("123AB"));
        QCOMPARE(lineIds(checkout.cart()), (QList<qint64>{1}));
        const StoreProducts& line = checkout.cart().lines().first();
        // A line added at the checkout carries isNew 1 and addedCount 0, which sets it apart from
        // a line taken in the new-order sheet.
        QCOMPARE(line.isNew, std::optional<qint64>(1));
        QCOMPARE(line.addedCount, std::optional<qint64>(0));
        // The checkout reads only the shared list.
        typeKeys(&checkout, QStringLiteral("DB9"));
        QCOMPARE(checkout.cart().lines().size(), 1);
        // The message repeats the code in the case it was typed, DB9, and the failed lookup leaves
        // the cart at one line.
        QCOMPARE(
            f.shown,
            (QList<ShownMessage>{{"error", QStringLiteral("محصولی با بارکد DB9 یافت نشد"), 2}}));
    }

    // Keys typed into a text field of the sheet are that field's, its Enter included.
    void fieldKeysStayInTheirField() {
        Fixture f;
        AddStoreNewInvoice sheet(DB::instance(), f.services(), &f.window);
        // QApplication::focusWidget() reports a widget only in an active window, so this test has
        // to show the window and wait for it, unlike those that send events directly.
        f.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        sheet.phoneField()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), sheet.phoneField());
        // 123ab is the code of product 1, so a key that leaked from the field to the sheet would
        // show up as a cart line or as text left in the key buffer.
        QTest::keyClicks(sheet.phoneField(), QStringLiteral("123ab"));
        QTest::keyClick(sheet.phoneField(), Qt::Key_Return);
        QCOMPARE(sheet.phoneField()->text(), QStringLiteral("123ab"));
        QVERIFY(sheet.cart().lines().isEmpty());
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(sheet.productInputs()->keyBuffer().buffer(), QString());
        // Once the sheet holds the focus again its keys are a code.
        sheet.setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), &sheet);
        QTest::keyClicks(&sheet, QStringLiteral("k2"));
        QTest::keyClick(&sheet, Qt::Key_Return);
        QCOMPARE(lineIds(sheet.cart()), (QList<qint64>{2}));
    }

    // ------------------------------------------------------------ product search

    void searchThresholds() {
        Fixture f;
        AddStoreNewInvoice sheet(DB::instance(), f.services(), &f.window);
        WaitingInvoicePayment checkout(DB::instance(), QVariantMap(), "0", "", false, 12,
                                       f.services(), &f.window);
        OrderProductInputs* order = sheet.productInputs();
        OrderProductInputs* pay = checkout.productInputs();
        // Two letters are enough for the new-order sheet, while the checkout needs three. Both
        // texts are set before the wait, so the checkout had the same time to open a list and did
        // not.
        order->searchField()->setText(QStringLiteral("کی"));
        pay->searchField()->setText(QStringLiteral("کی"));
        QTRY_VERIFY(order->overlayShown());
        QCOMPARE(order->productSuggestions().size(), 2);
        QVERIFY(!pay->overlayShown());
        QVERIFY(pay->productSuggestions().isEmpty());
        // The third letter opens the checkout's list; both cakes match it.
        pay->searchField()->setText(QStringLiteral("کیک"));
        QTRY_VERIFY(pay->overlayShown());
        QCOMPARE(pay->suggestionList()->count(), 2);
        // Choosing: one line; choosing the same product again adds nothing.
        pay->chooseSuggestion(1);
        QCOMPARE(lineIds(checkout.cart()), (QList<qint64>{2}));
        QCOMPARE(checkout.cart().lines().first().isNew, std::optional<qint64>(1));
        QVERIFY(pay->searchField()->text().isEmpty());
        // The repeated choice leaves the count at 1.0 and puts the product's name in the field
        // instead of clearing it, so the two outcomes can be told apart.
        pay->chooseSuggestion(1);
        QCOMPARE(checkout.cart().lines().size(), 1);
        QCOMPARE(checkout.cart().lines().first().pSaleCount, 1.0);
        QCOMPARE(pay->searchField()->text(), QStringLiteral("کیک شکلاتی"));
        // Too short again: the list closes.
        order->searchField()->setText(QStringLiteral("ک"));
        // Checked without waiting: the list has to close within the text change itself, not after
        // the search delay.
        QVERIFY(!order->overlayShown());
        QVERIFY(order->productSuggestions().isEmpty());
    }

    // ------------------------------------------------------------ catalogue and camera

    void catalogueAddsEveryPickedProduct() {
        Fixture f;
        AddStoreNewInvoice sheet(DB::instance(), f.services(), &f.window);
        // The click only records the view and its callback; the test plays the user's choice later
        // through done.
        sheet.productInputs()->catalogueButton()->click();
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(f.opened.first().share, 0.88);
        QVERIFY(qobject_cast<AllProductForOrder*>(f.opened.first().view.data()));
        // Two products without a barcode are two lines; one already in the cart is skipped.
        typeKeys(&sheet, QStringLiteral("k2"));
        // Products 3 and 4 both have an empty code, so treating equal codes as duplicates would
        // lose one of them. Product 2 was scanned after the catalogue opened, so the answer has to
        // be checked against the cart as it is now.
        const QVariantList data = {QVariant::fromValue(product(3, "آب", "")),
                                   QVariant::fromValue(product(4, "چای", "")),
                                   QVariant::fromValue(product(2, "کیک شکلاتی", "k2"))};
        f.opened.first().done(QVariantMap{{"data", data}});
        QCOMPARE(lineIds(sheet.cart()), (QList<qint64>{2, 3, 4}));
        // Three lines of one piece at 1000 each; a second piece of product 2 would make it 4000.
        QCOMPARE(sheet.cart().sumPrice(), 3000.0);
        // Closed without a choice: nothing changes.
        f.opened.first().done(QVariant());
        QCOMPARE(sheet.cart().lines().size(), 3);
    }

    void cameraWithoutScannerChangesNothing() {
        Fixture f;
        WaitingInvoicePayment checkout(DB::instance(), QVariantMap(), "0", "", false, 12,
                                       f.services(), &f.window);
        checkout.productInputs()->cameraButton()->click();
        // Lets queued work run first, so that a late message or cart line would still be caught by
        // the checks below.
        QCoreApplication::processEvents();
        QVERIFY(checkout.cart().lines().isEmpty());
        QVERIFY(f.shown.isEmpty());
    }

    // ------------------------------------------------------------ voice

    // The microphone sits between the catalogue button and the search field; a dictated list
    // reaches the cart at the final result, one message per phrase, while the dialog still shows.
    void dictationInBothSheets() {
        Fixture f;
        // The raw pointer stays usable after ownership passes to PlatformServices, but only until
        // clear() at the end of this test.
        auto* speech = new RecordingSpeechRecognition;
        PlatformServices::instance().registerService<SpeechRecognition>(
            QString::fromLatin1(platform_service_names::speechRecognition),
            std::unique_ptr<SpeechRecognition>(speech));
        // Declared before the sheets because their schedulers hold a reference to it; the sheets
        // are destroyed first.
        FakeTimeline time;
        AddStoreNewInvoice sheet(DB::instance(), f.services(), &f.window);
        WaitingInvoicePayment checkout(DB::instance(), QVariantMap(), "0", "", false, 12,
                                       f.services(), &f.window);
        for (OrderProductInputs* inputs : {sheet.productInputs(), checkout.productInputs()}) {
            auto* row = qobject_cast<QBoxLayout*>(inputs->layout());
            QCOMPARE(row->indexOf(inputs->micButton()),
                     row->indexOf(inputs->catalogueButton()) + 1);
            QCOMPARE(row->indexOf(inputs->searchField()), row->indexOf(inputs->micButton()) + 1);
            QCOMPARE(inputs->micButton()->size(), QSize(48, 48));
            // Replaces real timers with the fake timeline, so the closing delays run only when the
            // test advances the time.
            inputs->setVoiceScheduler([&time](QWidget* c, int ms, std::function<void()> a) {
                time.schedule(c, ms, std::move(a));
            });
        }
        // Puts one piece of product 2 in the cart beforehand, so that the dictation has an
        // existing line to add to.
        typeKeys(&sheet, QStringLiteral("k2"));
        sheet.productInputs()->micButton()->click();
        QPointer<VoiceListeningDialog> dialog = sheet.productInputs()->voiceDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->parentWidget(), &f.window);
        QVERIFY(speech->operations.contains("listen fa_IR"));
        // The false marks a partial result: the phrase already names a product, yet the cart has
        // to stay as it was until the final text.
        speech->deliverResult(QStringLiteral("دو تا کیک شکلاتی و"), false);
        QCOMPARE(sheet.cart().lines().size(), 1);
        speech->deliverResult(QStringLiteral("دو تا کیک شکلاتی و سه تا آب و یک ماست"), true);
        // Product 2 goes from 1 to 1 + 2 = 3 and product 3 is added with 3, giving 6 pieces and
        // 6000. Product 9 is only in the database and is not found, as dictation searches the
        // shared list.
        QCOMPARE(lineIds(sheet.cart()), (QList<qint64>{2, 3}));
        QCOMPARE(sheet.cart().lines()[0].pSaleCount, 3.0);
        QCOMPARE(sheet.cart().lines()[1].quantityText, QStringLiteral("3"));
        QVERIFY(!sheet.cart().lines()[1].isNew);
        QCOMPARE(sheet.cart().sumPrice(), 6000.0);
        // Messages follow the order of speech. The first names the dictated 2, not the new total
        // of 3.
        QCOMPARE(f.shown,
                 (QList<ShownMessage>{
                     {"success", QStringLiteral("محصول کیک شکلاتی به تعداد 2 اضافه شد"), 2},
                     {"success", QStringLiteral("محصول آب به تعداد 3 اضافه شد"), 2},
                     {"error", QStringLiteral("محصولی با نام 'ماست' یافت نشد"), 3}}));
        QVERIFY(dialog->isOpen());
        QCOMPARE(dialog->statusText(), QStringLiteral("شنیده شد!"));
        time.advance(600);
        // The QPointer turns null only once the dialog is really deleted, which can need a turn of
        // the event loop; hence the retrying check.
        QTRY_VERIFY(!dialog);

        // The checkout marks its dictated lines as added there.
        checkout.productInputs()->micButton()->click();
        // A name without a number counts as one piece, hence the payable of 1000.
        speech->deliverResult(QStringLiteral("چای"), true);
        QCOMPARE(lineIds(checkout.cart()), (QList<qint64>{4}));
        QCOMPARE(checkout.cart().lines().first().isNew, std::optional<qint64>(1));
        QCOMPARE(checkout.cart().lines().first().addedCount, std::optional<qint64>(0));
        QCOMPARE(checkout.cart().payable(), 1000.0);
        // Silence after a start closes the dialog with nothing added.
        time.advance(600);
        checkout.productInputs()->micButton()->click();
        time.advance(VoiceListeningDialog::kSilenceMs);
        QTRY_VERIFY(!checkout.productInputs()->voiceDialog());
        QCOMPARE(checkout.cart().lines().size(), 1);
        // Drops the recorder so that later tests start without a speech service; speech must not
        // be used after this line.
        PlatformServices::instance().clear();
    }

    // ------------------------------------------------------------ customers

    void customerQueries_data() {
        // The sheet is passed as an int and cast back to OrderSheet in the test.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("sheet");
        QTest::addColumn<QList<qint64>>("ids");
        const int order = int(OrderSheet::NewOrder);
        const int checkout = int(OrderSheet::Checkout);
        // The digits fold to 09121, which begins the phones of customers 1 and 2.
        QTest::newRow("checkout folds persian digits")
            << "۰۹۱۲۱" << checkout << QList<qint64>{1, 2};
        // Customer 4's phone is stored in Persian digits, so the text matches only because this
        // sheet does not fold it.
        QTest::newRow("order searches persian as typed") << "۰۹۱۲۹" << order << QList<qint64>{4};
        QTest::newRow("order: four characters search nothing")
            << "0912" << order << QList<qint64>{};
        QTest::newRow("checkout: blank and two letters") << " al" << checkout << QList<qint64>{};
        QTest::newRow("name in any case") << "REZA" << checkout << QList<qint64>{4};
        // The % acts as a wildcard: a 0 followed somewhere by 111 fits the phones of customers 1,
        // 2 and 3, though none contains the text literally.
        QTest::newRow("percent only widens") << "0%111" << checkout << QList<qint64>{1, 2, 3};
        // In 50%_off the first _ matches the 0, and the rest of the pattern covers the characters
        // up to the o.
        QTest::newRow("underscore only widens") << "5_%_o" << checkout << QList<qint64>{3};
        QTest::newRow("quote is a value") << "'; DROP" << checkout << QList<qint64>{};
    }
    void customerQueries() {
        QFETCH(QString, text);
        QFETCH(int, sheet);
        QFETCH(QList<qint64>, ids);
        Fixture f;
        QList<qint64> found;
        for (const StoreUser& user : orderentry::searchCustomers(text, OrderSheet(sheet))) {
            found << user.id;
        }
        QCOMPARE(found, ids);
        // Reading a known customer after each search shows that the table is intact, which matters
        // for the row with a quote in it.
        QVERIFY(CustomerStore(DB::instance()).getStoreUserByPhone("09121110001"));
    }

    void newOrderCustomerList() {
        Fixture f;
        AddStoreNewInvoice sheet(DB::instance(), f.services(), &f.window);
        OrderCustomerSearch* search = sheet.customerSearch();
        // Four characters leave no search waiting and the fifth starts one, which is pending first
        // and opens the list after a delay.
        typeKeys(sheet.phoneField(), QStringLiteral("0912"), false);
        QVERIFY(!search->searchPending());
        typeKeys(sheet.phoneField(), QStringLiteral("1"), false);
        QVERIFY(search->searchPending());
        QTRY_VERIFY(search->overlayShown());
        QCOMPARE(search->list()->count(), 2);
        // The second hit is customer 2, who has no name, so the row shows a substitute text.
        QVERIFY(search->list()->item(1)->text().contains(QStringLiteral("بدون نام")));
        // Choosing writes the phone into the field and closes the list; that change of text must
        // not open it again.
        search->choose(0);
        QCOMPARE(sheet.phoneField()->text(), QStringLiteral("09121110001"));
        QVERIFY(!search->overlayShown());
        QVERIFY(sheet.cart().lines().isEmpty());
    }

    // The lottery offer: accept lowers the payable, cancel clears it, a tap outside keeps it.
    void lotteryOffer() {
        Fixture f;
        WaitingInvoicePayment checkout(
            DB::instance(),
            orderlines::parseAllOrders(orderlines::newOrderLinesText({{1, 10.0, 0}})), "0", "",
            false, 12, f.services(), &f.window);
        // Called by hand to fill the cart, so that the payable read next is the order's real sum
        // before any credit.
        checkout._loadInitialOrders();
        const double before = checkout.cart().payable();
        typeKeys(checkout.customerField(), QStringLiteral("علی"), false);
        QTRY_VERIFY(checkout.customerSearch()->overlayShown());
        checkout.customerSearch()->choose(0);
        QCOMPARE(checkout.userName(), QStringLiteral("علی"));
        LotteryConfettiDialog* dialog = nullptr;
        // The dialog appears some time after the choice, so the lookup is repeated until it
        // succeeds. The search starts at the top-level window because the dialog need not be a
        // child of the checkout.
        QTRY_VERIFY((dialog = checkout.window()->findChild<LotteryConfettiDialog*>()));
        dialog->applyButton()->click();
        QCOMPARE(checkout.cart().clubOff(), qint64(5000));
        QCOMPARE(checkout.cart().payable(), before - 5000);
        QVERIFY(f.shown.contains(ShownMessage{
            "success", QStringLiteral("تخفیف قرعه کشی بعد از ثبت فاکتور صفر می شود"), 2}));
        // No answer stands for the tap outside. The credit was accepted just before, so it has to
        // remain.
        checkout.lotteryAnswered(std::nullopt, 5000);
        QCOMPARE(checkout.cart().clubOff(), qint64(5000));
        // A value that is not a boolean does not count as a refusal; only a real false clears the
        // credit, as the next call shows.
        checkout.lotteryAnswered(QVariantMap{{"approvedDiscount", "yes"}}, 5000);
        QCOMPARE(checkout.cart().clubOff(), qint64(5000));
        checkout.lotteryAnswered(QVariantMap{{"approvedDiscount", false}}, 5000);
        QCOMPARE(checkout.cart().clubOff(), qint64(0));
        QCOMPARE(checkout.cart().payable(), before);
    }

    // The summary's lottery row stands only while a credit is taken off, caption and figure
    // together: never a caption without its figure.
    void lotteryRowInTheSummary_data() {
        QTest::addColumn<QVariant>("answer");  // the dialog's answer; none: no offer made
        QTest::addColumn<QString>("figure");   // empty: no row
        QTest::newRow("no lottery credit") << QVariant() << "";
        QTest::newRow("credit accepted")
            << QVariant(QVariantMap{{"approvedDiscount", true}}) << "5,000 تومان";
        QTest::newRow("credit declined")
            << QVariant(QVariantMap{{"approvedDiscount", false}}) << "";
    }
    void lotteryRowInTheSummary() {
        QFETCH(QVariant, answer);
        QFETCH(QString, figure);
        Fixture f;
        WaitingInvoicePayment checkout(
            DB::instance(),
            orderlines::parseAllOrders(orderlines::newOrderLinesText({{1, 10.0, 0}})), "0", "",
            false, 12, f.services(), &f.window);
        checkout._loadInitialOrders();
        // An invalid answer means the callback is not called at all, which is the state of a
        // customer without an offer.
        if (answer.isValid()) {
            checkout.lotteryAnswered(answer.toMap(), 5000);
        }
        checkout.show();
        QLabel* caption = nullptr;
        // The caption is found by its text and the figure by its object name. Both must exist in
        // each case, because the row is hidden rather than removed.
        for (QLabel* label : checkout.findChildren<QLabel*>()) {
            if (label->text() == QStringLiteral("تخفیف قرعه کشی:")) {
                caption = label;
            }
        }
        QVERIFY(caption);
        auto* value = checkout.findChild<QLabel*>(QStringLiteral("sumClub"));
        QVERIFY(value);
        // The fixture's window is never shown here, so isVisible() would be false throughout.
        // isVisibleTo asks only whether the label itself is hidden within the checkout.
        QCOMPARE(caption->isVisibleTo(&checkout), !figure.isEmpty());
        QCOMPARE(value->isVisibleTo(&checkout), !figure.isEmpty());
        if (!figure.isEmpty()) {
            QCOMPARE(value->text(), figure);
        }
    }

    // A later customer without a name, address or lottery credit keeps nothing of the earlier.
    void nextCustomerStartsAfresh() {
        Fixture f;
        WaitingInvoicePayment checkout(
            DB::instance(),
            orderlines::parseAllOrders(orderlines::newOrderLinesText({{1, 10.0, 0}})), "0", "",
            false, 12, f.services(), &f.window);
        checkout._loadInitialOrders();
        // This copy of customer 1 carries no lottery credit; the 5000 comes from the direct answer
        // that follows.
        checkout.chooseCustomer(
            customer(1, QStringLiteral("علی"), "09121110001", QStringLiteral("تهران")));
        checkout.lotteryAnswered(QVariantMap{{"approvedDiscount", true}}, 5000);
        QCOMPARE(checkout.cart().clubOff(), qint64(5000));
        // Name and address are empty here, so skipping empty values would leave those of customer
        // 1 in place, and the old credit would be taken off the wrong customer's order.
        checkout.chooseCustomer(customer(2, QString(), "09121110002"));
        QCOMPARE(checkout.userId(), qint64(2));
        QCOMPARE(checkout.userName(), QString());
        QCOMPARE(checkout.userAddress(), QString());
        QCOMPARE(checkout.cart().clubOff(), qint64(0));
        // A customer without a name still counts as chosen.
        QVERIFY(checkout.customerChosen());
    }
};

// Supplies a main() with a QApplication, which the widgets need. The moc include below is required
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(OrderEntryScreenTest)
#include "order_entry_test.moc"
