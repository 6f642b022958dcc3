/*
 * Runs eleven forms through three modes with a single test body. makeForm() opens and fills a form
 * for the row's own product and hands back a Form, a set of closures that hide how each widget is
 * submitted, watched and left. The body then either drops the link or has the server hold the
 * message unread, submits, and compares the recorded messages, the closes of the sheet and what
 * the server received. Link, server and database live for the whole run, while window, connection
 * state, gate and recorder belong to one row, so cleanup() must bring the shared part to rest
 * before the next row starts.
 */
#include "components/custom_modal_bottom_sheet.h"
#include "components/decimal_field.h"
#include "db/db.h"
#include "db/product_store.h"
#include "db/purchase_store.h"
#include "db/raw_material_store.h"
#include "providers/connecting_state.h"
#include "screens/init_store_product/add_init_store_product.h"
#include "screens/init_store_product/add_new_store_init_factor.h"
#include "screens/init_store_product/add_product_count_from_init.h"
#include "screens/store_products/add_new_store_product.h"
#include "screens/store_products/add_product_count.h"
#include "screens/store_products/all_store_products.h"
#include "screens/store_products/delete_store_product_alert.h"
#include "screens/store_products/edite_store_product.h"
#include "screens/store_products/minus_product_count.h"
#include "screens/store_products/serial_generator.h"
#include "server/http_routes.h"
#include "services/server_answer_wait.h"
#include "support/product_builder.h"
#include "support/recording_access_gate.h"
#include "support/recording_messages.h"
#include "support/two_devices.h"
#include "support/typing.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <memory>

// Every catalogue and raw-material form that sends a change and waits for the server's answer,
// on the store's two devices through the real link and the server double. With the link down
// the send is refused at once with the form's own words and nothing leaves. When the answer is
// held back the wait ends after its time-out with words and the form is ready again; the answer
// that then comes is still the form's own, handled once. A form left while it waits does nothing
// when its time-out or its answer comes.
namespace {

constexpr qint64 kFirstProduct = 600;
// Must be at least the number of data rows, since init() moves to a new product for each: eleven
// forms in three modes use 33, ids 600 to 632.
constexpr int kProducts = 60;
// The formula text written in initTestCase() spells this id out as 7, so the two must change
// together.
constexpr qint64 kFlour = 7;
constexpr qint64 kSupplier = 501;
// Short, so that a row can sit through two whole time-outs in 2 seconds; the late-answer row
// allows 5 seconds for one.
constexpr int kTimeoutMs = 1000;

enum class Mode { LinkDown, AnswerLate, Gone };

// One form under test, as a person uses it.
struct Form {
    // Turns null when the widget is deleted, which is how the test sees that a form left while
    // waiting is really gone.
    QPointer<QWidget> widget;
    // The message type the server is told to hold back and whose received messages are counted.
    QString sentType;
    QString linkDownText;  // the form's own refusal
    QString ownSuccess;    // what it says when its own answer comes ("" when nothing)
    // This closure and waiting() hold the bare form pointer, so neither may be called once leave()
    // has run.
    std::function<void()> submit;
    std::function<bool()> waiting;
    std::function<bool()> answered;  // its own answer has been handled
    std::function<void()> leave;     // the person leaves it: it is deleted
};

// Reads the product from this device's database and dereferences the result unchecked, so the id
// must be one that initTestCase() inserted.
StoreProducts storedProduct(qint64 id) {
    return *ProductStore(DB::instance()).getProductById(id);
}

}  // namespace

// Lets Mode travel through a test data column and QFETCH. It has to stand outside the unnamed
// namespace because the macro specialises a Qt template.
Q_DECLARE_METATYPE(Mode)

class ProductFormsAnswerWaitTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TwoDevices> _devices;
    // Parent of the connection state and the bulk page, and host of the sheets; resetting it ends
    // the row's widgets.
    std::unique_ptr<QWidget> _window;
    // Owned by _window, so it is valid from init() until cleanup() resets the window.
    ConnectingState* _connection = nullptr;
    std::unique_ptr<RecordingMessages> _messages;
    std::unique_ptr<RecordingAccessGate> _gate;
    // Gains one entry for each time a sheet closes, so its size shows a double close as well as a
    // missing one.
    QList<QVariant> _closedWith;
    qint64 _product = kFirstProduct - 1;
    // Set once the link is down, so that cleanup() opens it again even when a check ended the test
    // early.
    bool _linkDropped = false;
    QString _leftUnread;  // the type whose messages the server has not read yet

    // The server has not read the form's message: nothing is numbered or answered, so no device
    // can learn of it meanwhile.
    void leaveUnread(const QString& type) {
        // Remembered so that readLate() can lift the hold for the same type; a non-empty value
        // tells cleanup() that a hold is still on.
        _leftUnread = type;
        _devices->server().setLeftUnread(type, true);
    }
    // The server reads it now, late, and answers.
    void readLate() {
        TestServer& server = _devices->server();
        // The hold is lifted first, then the message already waiting is taken in. Clearing the
        // name last marks the hold as over.
        server.setLeftUnread(_leftUnread, false);
        server.takeInUnread();
        _leftUnread.clear();
    }

    // A sheet over the window, as the opener shows it; what it closes with is kept.
    void open(QWidget* form) {
        customModalBottomSheet(_window.get(), form,
                               [this](const QVariant& result) { _closedWith.append(result); });
    }
    // Looks at the list of closes and not at the form, so it can still be asked after the sheet
    // has deleted the form. A second close would make it false again.
    std::function<bool()> closedOnce() {
        return [this] { return _closedWith.size() == 1; };
    }
    std::function<void()> closeSheet(QWidget* form) {
        return [form] { CustomModalBottomSheet::closeEnclosing(form); };
    }
    // Asks the connection state at the moment of the call, so a form built while online sees the
    // change when the test later sets the connecting text.
    std::function<bool(QWidget*)> online() {
        return [this](QWidget*) { return _connection->online(); };
    }
    ProductSheetPorts sheetPorts() {
        ProductSheetPorts ports;  // this device's real bus, link and database
        ports.isOnline = online();
        return ports;
    }

    // Builds the named form, fills it with input ready to send and returns its closures. The
    // braces fill Form by position, so a field added or moved there must be followed in each
    // return below. A name that matches no branch ends at the raw-material form.
    Form makeForm(const QString& name) {
        const qint64 id = _product;
        const StoreProducts product = storedProduct(id);
        DB& db = DB::instance();
        if (name == QLatin1String("new product")) {
            AddStoreProductPorts ports;
            ports.isOnline = online();
            auto* form = new AddStoreProduct(db, ports);
            open(form);
            // The product id makes the name differ from row to row, as the rows share one
            // database.
            form->nameField()->setText(QStringLiteral("کالای تازه %1").arg(id));
            form->priceField()->setText(QStringLiteral("12000"));
            form->countField()->setText(QStringLiteral("5"));
            form->setUnit(QStringLiteral("عدد"));
            form->productionPriceField()->setText(QStringLiteral("9000"));
            return {form,
                    QStringLiteral("addStoreProduct"),
                    QStringLiteral("ارتباط با سرور برقرار نیست."),
                    QStringLiteral("محصول جدید با موفقیت اضافه شد"),
                    [form] { form->submit(); },
                    [form] { return form->isSubmitting(); },
                    closedOnce(),
                    closeSheet(form)};
        }
        if (name == QLatin1String("stock increase")) {
            auto* form = new AddProductCount(db, id, product.name, product.unit, product.count,
                                             product.price, product.productionPrice, sheetPorts());
            open(form);
            typeText(form->amountField(), QStringLiteral("3"));
            typeText(form->productionPriceField(), QStringLiteral("9000"));
            typeText(form->salePriceField(), QStringLiteral("12000"));
            return {form,
                    QStringLiteral("editStoreProductCount"),
                    QStringLiteral("ارتباط با سرور برقرار نیست"),
                    QStringLiteral("ویرایش موجودی با موفقیت اعمال شد"),
                    [form] { form->submit(); },
                    [form] { return form->isWaiting(); },
                    closedOnce(),
                    closeSheet(form)};
        }
        if (name == QLatin1String("stock decrease")) {
            auto* form = new MinusProductCount(db, id, product.name, product.count,
                                               product.productionPrice, sheetPorts());
            open(form);
            // One piece out of the 10 in stock, so the decrease stays within what the product has.
            typeText(form->amountField(), QStringLiteral("1"));
            return {form,
                    QStringLiteral("editStoreProductCount"),
                    QStringLiteral("ارتباط با سرور برقرار نیست"),
                    QStringLiteral("کاهش موجودی با موفقیت اعمال شد"),
                    [form] { form->submit(); },
                    [form] { return form->isWaiting(); },
                    closedOnce(),
                    closeSheet(form)};
        }
        if (name == QLatin1String("product deletion")) {
            auto* form = new DeleteStoreProductAlert(db, id, sheetPorts());
            open(form);
            return {form,
                    QStringLiteral("deleteStoreProduct"),
                    QStringLiteral("ارتباط با سرور بر قرار نیست"),
                    QStringLiteral("محصول حذف شد"),
                    [form] { form->press(); },
                    [form] { return form->isSending(); },
                    closedOnce(),
                    closeSheet(form)};
        }
        if (name == QLatin1String("product edit")) {
            auto* form = new EditeStoreProduct(db, product, sheetPorts());
            open(form);
            form->nameField()->setText(product.name + QStringLiteral(" نو"));
            return {form,
                    QStringLiteral("updateStoreProduct"),
                    QStringLiteral("ارتباط با سرور برقرار نیست. لطفا اینترنت خود را متصل کنید."),
                    QStringLiteral("ویرایش محصول انجام شد"),
                    [form] { form->save(); },
                    [form] { return form->isSaving(); },
                    closedOnce(),
                    closeSheet(form)};
        }
        if (name == QLatin1String("serial")) {
            // The serial is 77 followed by the id, such as 77600, so no two rows save the same
            // one.
            auto* form = new SerialGenerator(db, QStringLiteral("77%1").arg(id), false, id,
                                             product.name, sheetPorts());
            open(form);
            return {form,
                    QStringLiteral("updateProductSerial"),
                    QStringLiteral("ارتباط با سرور برقرار نیست"),
                    QString(),
                    [form] { form->saveSerial(); },
                    [form] { return form->isSaving(); },
                    closedOnce(),
                    closeSheet(form)};
        }
        if (name == QLatin1String("bulk price") || name == QLatin1String("bulk delete")) {
            AllStoreProductsPorts ports;
            ports.isOnline = online();
            // Agrees at once in place of asking the person, so pressDelete() can go on to the send
            // with no dialog to answer.
            ports.confirmDelete = [](QWidget*, int, std::function<void(bool)> done) { done(true); };
            // The page is a plain child of the window and not a sheet, so nothing is added to
            // _closedWith for it; that is why its answered and leave closures differ from the
            // others.
            auto* page = new AllStoreProducts(db, ports, _window.get());
            page->bulk().setSelectionMode(true);
            page->bulk().setSelected(id, true);
            const bool price = name == QLatin1String("bulk price");
            // Pending is asked for the kind being tested, price or delete, to match the action
            // that submit starts.
            const BulkActions::Kind kind =
                price ? BulkActions::Kind::Price : BulkActions::Kind::Delete;
            return {page,
                    price ? QStringLiteral("bulkIncreasePrice")
                          : QStringLiteral("deleteMultipleStoreProducts"),
                    QStringLiteral("ارتباط با سرور برقرار نیست"),
                    price ? QStringLiteral("قیمت محصولات با موفقیت افزایش یافت")
                          : QStringLiteral("محصولات با موفقیت حذف شدند"),
                    [page, price] {
                        if (price) {
                            page->submitPrice(QStringLiteral("percentage"), QStringLiteral("10"));
                        } else {
                            page->pressDelete();
                        }
                    },
                    [page, kind] { return page->bulk().isPending(kind); },
                    // Its own answer empties the selection and ends the selection mode.
                    [page] { return !page->bulk().selectionMode(); }, [page] { delete page; }};
        }
        if (name == QLatin1String("raw-material purchase")) {
            auto* form = new AddNewStoreInitFactor(db, _connection);
            open(form);
            form->factorCodeField()->setText(QStringLiteral("F-%1").arg(id));
            // Flour is picked from the materials the form itself offers. It becomes the first line
            // of the invoice, whose count and price fields are then at index 0.
            for (const StoreInitProduct& material : form->materials()) {
                if (material.id == kFlour) {
                    form->onSelectProduct(material);
                }
            }
            typeInto(form->countFields().at(0), QStringLiteral("2.5"));
            typeInto(form->priceFields().at(0), QStringLiteral("3400"));
            // Waiting also covers a disabled save button, so "ready again" in the test means the
            // person can press it once more, not merely that the busy flag is off.
            return {form,
                    QStringLiteral("addInitFactorCheck"),
                    QStringLiteral("ارتباط با سرور برقرار نیست"),
                    QStringLiteral("فاکتور خرید جدید ثبت شد"),
                    [form] { form->save(); },
                    [form] { return form->isBusy() || !form->saveButton()->isEnabled(); },
                    closedOnce(),
                    closeSheet(form)};
        }
        if (name == QLatin1String("production")) {
            auto* form = new AddProductCountFromInit(db, id, _connection);
            open(form);
            form->stepCount(1);
            typeText(form->priceField(), QStringLiteral("60000"));
            return {form,
                    QStringLiteral("editStoreProductCountByFormula"),
                    QStringLiteral("ارتباط با سرور برقرار نیست"),
                    QString(),
                    [form] { form->apply(); },
                    [form] { return form->isSubmitting() || !form->applyButton()->isEnabled(); },
                    closedOnce(),
                    closeSheet(form)};
        }
        // A new raw material (the edit sheet shares its sending).
        auto* form = new AddInitStoreProduct(_connection);
        open(form);
        form->nameField()->setText(QStringLiteral("مادهٔ %1").arg(id));
        typeText(form->priceField(), QStringLiteral("2500"));
        typeText(form->countField(), QStringLiteral("3"));
        form->chooseUnit(QStringLiteral("کیلو"));
        return {form,
                QStringLiteral("addInitStoreProduct"),
                QStringLiteral("ارتباط با سرور برقرار نیست."),
                QString(),
                [form] { form->submit(); },
                [form] { return form->isSending() || !form->submitButton()->isEnabled(); },
                closedOnce(),
                closeSheet(form)};
    }

    qint64 lastNumber() const {
        // The id of the newest broadcast the server stored for this store, or 0 when there is
        // none, which cleanup() takes as nothing to wait for.
        const auto stored = _devices->server().storedBroadcasts(TwoDevices::kStore);
        return stored.isEmpty() ? 0 : stored.last().id;
    }

private slots:
    void initTestCase() {
        _devices = std::make_unique<TwoDevices>();
        QVERIFY2(_devices->start([] {
            DB& db = DB::instance();
            // Every product gets stock, prices and a formula. The callback returns false at the
            // first insert that fails, which makes the start fail and its error text show.
            for (qint64 id = kFirstProduct; id < kFirstProduct + kProducts; ++id) {
                if (!ProductStore(db).insertProduct(
                        ProductBuilder(id).count(10).price(10000).cost(8000)) ||
                    RawMaterialStore(db).insertStoreInitProductFormula([id] {
                        StoreInitProductFormula formula;
                        formula.mainProductId = id;
                        formula.allInitProduct =
                            QStringLiteral("[{\"initProductId\":7,\"count\":0.5}]");
                        return formula;
                    }()) < 0) {
                    return false;
                }
            }
            StoreInitProduct flour;
            flour.id = kFlour;
            flour.name = QStringLiteral("آرد");
            flour.unit = QStringLiteral("کیلو");
            flour.price = 1000;
            // Flour is one record shared by the rows, unlike the products, and nothing resets it
            // between them; the large stock leaves room for what production takes at 0.5 a piece.
            flour.count = 1000;
            return RawMaterialStore(db).insertMultipleProductsSafely({flour}) &&
                   PurchaseStore(db).addStoreProvider({kSupplier, QStringLiteral("پخش قهوه")});
        }),
                 qPrintable(_devices->error()));
        TestServer& server = _devices->server();
        // The server is given the same figures as the local database: count 10, price 10000, cost
        // 8000. Change them in both places, or the two sides start out disagreeing.
        QHash<qint64, double> stock;
        QVariantList products;
        for (qint64 id = kFirstProduct; id < kFirstProduct + kProducts; ++id) {
            stock.insert(id, 10);
            products.append(QVariantMap{
                {"id", id}, {"count", 10}, {"price", 10000}, {"productionPrice", 8000}});
        }
        server.setStoreStock(TwoDevices::kStore, stock);
        server.rememberProducts(TwoDevices::kStore, products);
        server.rememberInitProducts(TwoDevices::kStore,
                                    {QVariantMap{{"id", kFlour}, {"count", 1000}}});
        // The category lists the product forms ask for as they open.
        StoreFixture store = StoreFixture::small(QDate::currentDate());
        // The fixture takes over the id and code of the devices' store, so that the HTTP side
        // knows the same store as the link.
        store.userId = TwoDevices::kStore;
        store.userCode = TwoDevices::kCode;
        testserver::HttpState::of(server).addStore(store);
        ServerAnswerWait::setTimeoutMilliseconds(kTimeoutMs);
    }
    void cleanupTestCase() {
        // The time-out is a static setting that outlives this object, so it is set back from the
        // test's one second.
        ServerAnswerWait::setTimeoutMilliseconds(20000);
        _devices.reset();
        DB::instance().close();
    }
    void init() {
        // Raised before use, which is why the field starts one below the first product: the first
        // row gets 600.
        ++_product;  // each row its own product: a row's change never meets another's
        _window = std::make_unique<QWidget>();
        _window->resize(1280, 900);
        _connection = new ConnectingState(_window.get());
        _connection->setTextMain(ConnectingState::onlineText());
        _window->show();
        _closedWith.clear();
        _gate = std::make_unique<RecordingAccessGate>();
        // Grants whatever access a form asks for without delay, so permissions never decide the
        // outcome of a row.
        _gate->answer = [](AccessFlag) { return FlagAnswer::Granted; };
        // Drops what earlier rows sent; the checks on received messages count this row's alone.
        _devices->server().clearReceived();
    }
    void cleanup() {
        // The window goes first, so that a late answer released further down finds no form of this
        // row still open.
        _window.reset();
        _messages.reset();
        _gate.reset();
        // True only when a check failed before the test reached its own readLate(). Otherwise the
        // hold would carry over into the next row.
        if (!_leftUnread.isEmpty()) {
            readLate();
        }
        if (_linkDropped) {
            QVERIFY(_devices->reopenThisLink());
            _linkDropped = false;
        }
        // What a row left in flight is applied before the next one starts.
        if (const qint64 last = lastNumber(); last > 0) {
            // Waits for the newest broadcast to reach this device's database, as an answer still
            // on its way could otherwise land in the next row's window.
            QVERIFY(_devices->waitAppliedHere(last));
        }
    }

    void formsThatWaitHaveAnEnd_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<Mode>("mode");
        // These names are the ones makeForm() compares against, and they must match letter for
        // letter.
        for (const char* form :
             {"new product", "stock increase", "stock decrease", "product deletion", "product edit",
              "serial", "bulk price", "bulk delete", "raw-material purchase", "production",
              "raw material"}) {
            QTest::addRow("%s, link down", form) << QString::fromUtf8(form) << Mode::LinkDown;
            QTest::addRow("%s, answer late", form) << QString::fromUtf8(form) << Mode::AnswerLate;
            QTest::addRow("%s, left while waiting", form) << QString::fromUtf8(form) << Mode::Gone;
        }
    }
    void formsThatWaitHaveAnEnd() {
        QFETCH(QString, form);
        QFETCH(Mode, mode);
        TestServer& server = _devices->server();
        const Form under = makeForm(form);
        QVERIFY(under.widget);
        // Messages from here on: the forms' category reads as they open are not this test's.
        // A first read on a cold, busy machine can take seconds.
        QTRY_VERIFY_WITH_TIMEOUT(
            !qobject_cast<AddStoreProduct*>(under.widget.data()) ||
                !qobject_cast<AddStoreProduct*>(under.widget.data())->categoriesLoading(),
            20000);
        // For other kinds of form the cast gives null and the condition holds at once, so only the
        // product edit form really waits here.
        QTRY_VERIFY_WITH_TIMEOUT(
            !qobject_cast<EditeStoreProduct*>(under.widget.data()) ||
                !qobject_cast<EditeStoreProduct*>(under.widget.data())->categoriesLoading(),
            20000);
        _messages = std::make_unique<RecordingMessages>();
        // Both helpers read the recorder afresh on each call, so they show the messages up to that
        // moment.
        const auto errors = [this] { return _messages->texts(QStringLiteral("error")); };
        const auto successes = [this] { return _messages->texts(QStringLiteral("success")); };

        if (mode == Mode::LinkDown) {
            QVERIFY(_devices->dropThisLink());
            _linkDropped = true;
            // The real link is already down; this tells the form as well, since the forms judge by
            // the connection state.
            _connection->setTextMain(ConnectingState::connectingText());
            under.submit();
            // At once: nothing waits, nothing was sent, and no time-out follows.
            QVERIFY(!under.waiting());
            QCOMPARE(errors(), QStringList{under.linkDownText});
            // Two full time-outs: a wait that had been started after all would have added its own
            // error text by now.
            QTest::qWait(kTimeoutMs * 2);
            QCOMPARE(errors(), QStringList{under.linkDownText});
            QVERIFY(server.receivedOfType(under.sentType).isEmpty());
            return;
        }

        // The hold must be on before the form sends, or the server could answer before the test
        // looks.
        leaveUnread(under.sentType);
        under.submit();
        // One unread message proves the send crossed the link and is being held, so the waiting
        // state checked next is a wait for the answer.
        QTRY_COMPARE_WITH_TIMEOUT(server.unreadCount(), 1, 10000);
        QVERIFY(under.waiting());

        if (mode == Mode::Gone) {
            under.leave();
            // Retried and not checked once, because a sheet may delete its form only after control
            // is back in the event loop.
            QTRY_VERIFY(!under.widget);
            QTest::qWait(kTimeoutMs * 2);
            // Taken before the server reads the message, so a higher number afterwards must come
            // from this form's change.
            const qint64 before = lastNumber();
            readLate();
            QTRY_VERIFY(lastNumber() > before);
            QVERIFY(_devices->waitAppliedHere(lastNumber()));
            // Gives queued events a moment to run after the change is applied, so that a stray
            // message or close would show.
            QTest::qWait(50);
            // Nothing said, nothing closed again.
            QVERIFY2(_messages->shown.isEmpty(), qPrintable(errors().join(QLatin1Char('|'))));
            // Leaving a sheet counts as one close; the bulk page has no sheet and counts none.
            QVERIFY(_closedWith.size() <= 1);
            return;
        }

        // No answer: the wait ends with words, and the form is ready again.
        QTRY_VERIFY_WITH_TIMEOUT(!under.waiting(), 5000);
        // Comparing the whole list also proves the words were said once.
        QCOMPARE(errors(), QStringList{ServerAnswerWait::timedOutText()});
        QVERIFY(!under.answered());
        // The sheet must stay open after the time-out, otherwise the late answer would have no
        // form to come back to.
        QVERIFY(_closedWith.isEmpty());

        // The answer that comes late is still the form's own, handled once.
        readLate();
        QTRY_VERIFY_WITH_TIMEOUT(under.answered(), 10000);
        QVERIFY(_devices->waitAppliedHere(lastNumber()));
        QTest::qWait(50);
        // Still a single message: the form must not send again by itself when its wait runs out.
        QCOMPARE(server.receivedOfType(under.sentType).size(), 1);
        // The serial, production and raw-material forms have no success text, so for them the list
        // must stay empty.
        QCOMPARE(successes(),
                 under.ownSuccess.isEmpty() ? QStringList() : QStringList{under.ownSuccess});
        // The list is unchanged since the time-out, so the late answer brought no second error.
        QCOMPARE(errors(), QStringList{ServerAnswerWait::timedOutText()});
        QVERIFY(_closedWith.size() <= 1);
    }
};

QTEST_MAIN(ProductFormsAnswerWaitTest)
#include "product_forms_answer_wait_test.moc"
