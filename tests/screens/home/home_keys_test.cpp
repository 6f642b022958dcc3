/*
 * Tests how the home page turns key presses and barcode-reader input into actions. A reader types
 * like a keyboard, so the handler gathers characters in a buffer, lets a long pause empty it and
 * acts on Enter. The first tests hand made-up key events to a bare handler with recording
 * callbacks, the later ones use a whole page with real focus, sheets and pages. Time for the
 * handler comes from a fake clock that moves only when a step says so. Opened views are recorded
 * by name through the ports and not displayed.
 */
#include "components/custom_modal_bottom_sheet.h"
#include "db/db.h"
#include "models/access_flag.h"
#include "platform/clock.h"
#include "screens/home/home_connection_check.h"
#include "screens/home/home_key_handler.h"
#include "screens/home/home_screen.h"
#include "providers/notifier_store_products.h"
#include "route/navigator.h"
#include "support/recording_access_gate.h"
#include "support/recording_messages.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

namespace {

// One step of a key sequence: "+400" moves the clock on 400 ms; "S-" and "C-" hold Shift or
// Control; names are function keys and the few special keys; anything else is typed text.
QKeyEvent keyOf(const QString& step) {
    Qt::KeyboardModifiers modifiers;
    QString name = step;
    // At most one prefix is taken off, so a step can hold Shift or Control but not both.
    if (name.startsWith(QLatin1String("S-"))) {
        modifiers |= Qt::ShiftModifier;
        name = name.mid(2);
    } else if (name.startsWith(QLatin1String("C-"))) {
        modifiers |= Qt::ControlModifier;
        name = name.mid(2);
    }
    static const QHash<QString, int> named{
        {"F1", Qt::Key_F1},          {"F2", Qt::Key_F2},       {"F3", Qt::Key_F3},
        {"F4", Qt::Key_F4},          {"F5", Qt::Key_F5},       {"F6", Qt::Key_F6},
        {"F7", Qt::Key_F7},          {"F8", Qt::Key_F8},       {"F9", Qt::Key_F9},
        {"F10", Qt::Key_F10},        {"F11", Qt::Key_F11},     {"Enter", Qt::Key_Return},
        {"PadEnter", Qt::Key_Enter}, {"Esc", Qt::Key_Escape},  {"Back", Qt::Key_Backspace},
        {"Tab", Qt::Key_Tab},        {"Shift", Qt::Key_Shift}, {"Caps", Qt::Key_CapsLock},
        {"Ctrl", Qt::Key_Control}};
    // Names are looked up before the text rule below, which would otherwise take "F1" for the
    // letter F. These events carry no text, so a handler that reads text sees nothing to buffer.
    if (named.contains(name)) {
        return QKeyEvent(QEvent::KeyPress, named.value(name), modifiers);
    }
    // ASCII letters and digits get their real key code: "b" becomes Key_A + 1, "7" becomes Key_0 +
    // 7. Persian digits and blanks get Key_unknown and can be recognised by their text alone.
    const int key = name.at(0).isLetter() && name.at(0).unicode() < 128
                        ? Qt::Key_A + (name.at(0).toUpper().unicode() - 'A')
                        : (name.at(0).isDigit() && name.at(0).unicode() < 128
                               ? Qt::Key_0 + (name.at(0).unicode() - '0')
                               : Qt::Key_unknown);
    // The text is the step without its prefix and keeps its case, so "C-F" arrives as Control with
    // the text "F".
    return QKeyEvent(QEvent::KeyPress, key, modifiers, name);
}

}  // namespace

// The home page's keys and keyboard-wedge reader under a fake clock.
class HomeKeysTest : public QObject {
    Q_OBJECT

private slots:
    // The flag is shared by the whole process and keysRestWhileTheCounterIsOpen() turns it off, so
    // each test starts by turning it on.
    void init() { homeShortcutsActive() = true; }
    // The error list of a test lives in the test: nothing may be added to it afterwards. The
    // recording ports take no view they are handed, so the views go here.
    void cleanup() {
        _messages.onShown = {};
        for (const QPointer<QWidget>& view : std::as_const(_views)) {
            // A view the test has deleted itself has become null in its QPointer, and deleting
            // null does nothing.
            delete view.data();
        }
        _views.clear();
    }

    void keySequences_data() {
        // steps uses the notation of keyOf(); the two flags hold for the whole sequence; actions
        // lists the expected callbacks in order, with the code after the colon.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("searchFocused");
        QTest::addColumn<bool>("otherInput");
        QTest::addColumn<QStringList>("actions");

        const QStringList code{"6", "2", "6", "0", "0", "0", "0", "1", "2", "3", "4", "5", "6"};
        QTest::newRow("a fast 13-digit scan opens the counter with it")
            << (code + QStringList{"Enter"}) << false << false << QStringList{"sale:6260000123456"};
        QTest::newRow("numeric-pad Enter ends a scan too")
            << QStringList{"1", "2", "PadEnter"} << false << false << QStringList{"sale:12"};
        // 351 ms is the first whole value past the limit, so Enter finds an empty buffer and opens
        // nothing.
        QTest::newRow("a pause before Enter empties the buffer")
            << (code + QStringList{"+351", "Enter"}) << false << false << QStringList{};
        // The pause is measured from key to key and not from the first one: this scan takes 700 ms
        // in all and still stays in one piece.
        QTest::newRow("exactly 350 ms is no pause")
            << QStringList{"4", "+350", "2", "+350", "Enter"} << false << false
            << QStringList{"sale:42"};
        // The 400 ms pause drops "99", so only the digits after it reach the counter.
        QTest::newRow("a pause mid-code starts a new one")
            << QStringList{"9", "9", "+400", "4", "2", "Enter"} << false << false
            << QStringList{"sale:42"};
        QTest::newRow("Persian and Arabic-Indic digits read as ASCII")
            << QStringList{"۱", "۲", "٣", "٤", "Enter"} << false << false
            << QStringList{"sale:1234"};
        // Keys without text of their own are skipped, and the case of the letters is kept as
        // typed.
        QTest::newRow("Shift, Tab and Caps Lock add nothing")
            << QStringList{"Shift", "A", "Tab", "Caps", "b", "Enter"} << false << false
            << QStringList{"sale:Ab"};
        // The buffer survives the F9, so the 3 joins the 12 typed before it.
        QTest::newRow("a function key mid-code acts and keeps the buffer")
            << QStringList{"1", "2", "F9", "3", "Enter"} << false << false
            << QStringList{"analytics", "sale:123"};
        QTest::newRow("Backspace removes the last character")
            << QStringList{"1", "2", "Back", "3", "Enter"} << false << false
            << QStringList{"sale:13"};
        // Enter on a buffer of blanks must not call openQuickSale with an empty code, which is
        // what F2 does on purpose.
        QTest::newRow("blanks only open nothing")
            << QStringList{" ", " ", "Enter"} << false << false << QStringList{};
        QTest::newRow("with the search focused a scan searches")
            << QStringList{"1", "2", "Enter"} << true << false << QStringList{"search:12"};
        // The "1" is lost with the buffer, so Enter searches for "2" alone.
        QTest::newRow("Escape clears the search and the buffer")
            << QStringList{"1", "Esc", "2", "Enter"} << true << false
            << QStringList{"clear", "search:2"};
        // Here even Enter has no effect, because it belongs to the field that has the focus.
        QTest::newRow("typing into another screen's field feeds nothing")
            << QStringList{"1", "2", "3", "Enter"} << false << true << QStringList{};
        // F2 passes an empty code, hence the bare "sale:".
        QTest::newRow("function keys still act over another field")
            << QStringList{"F2", "S-F9"} << false << true << QStringList{"sale:", "profitLoss"};
        // Some keys share an action: Control+F2 acts like F2, and F6 and Control+F both focus the
        // search. Shift, in contrast, turns F9 into a different action.
        QTest::newRow("the function key table")
            << QStringList{"F1",  "F2", "C-F2", "F3", "F4",   "F5",  "F6",
                           "C-F", "F7", "F8",   "F9", "S-F9", "F10", "F11"}
            << false << false
            << QStringList{"shortcuts", "sale:",      "sale:",     "tables",   "addProduct",
                           "purchase",  "focus",      "focus",     "refresh",  "chartSettings",
                           "analytics", "profitLoss", "inventory", "reminders"};
    }
    void keySequences() {
        QFETCH(QStringList, steps);
        QFETCH(bool, searchFocused);
        QFETCH(bool, otherInput);
        QFETCH(QStringList, actions);

        QStringList done;
        // Each callback writes one entry, so the final comparison covers both which actions ran
        // and in what order.
        HomeKeyActions a;
        a.showShortcuts = [&] { done << "shortcuts"; };
        a.openQuickSale = [&](const QString& code) { done << "sale:" + code; };
        a.openTablesOrder = [&] { done << "tables"; };
        a.openAddProduct = [&] { done << "addProduct"; };
        a.openPurchaseInvoice = [&] { done << "purchase"; };
        a.focusSearch = [&] { done << "focus"; };
        a.refreshAll = [&] { done << "refresh"; };
        a.showChartSettings = [&] { done << "chartSettings"; };
        a.openAnalytics = [&] { done << "analytics"; };
        a.openProfitLoss = [&] { done << "profitLoss"; };
        a.openInventoryAlerts = [&] { done << "inventory"; };
        a.openReminders = [&] { done << "reminders"; };
        a.clearSearch = [&] { done << "clear"; };
        a.searchFocused = [&] { return searchFocused; };
        a.search = [&](const QString& code) { done << "search:" + code; };
        a.otherInputFocused = [&] { return otherInput; };
        FakeClock clock;
        HomeKeyHandler handler(a, &clock);
        for (const QString& step : steps) {
            if (step.startsWith(QLatin1Char('+'))) {
                // The clock stands still between steps, so keys without a "+" step between them
                // arrive at the same instant, as in a very fast scan.
                clock.set(clock.now().addMSecs(step.mid(1).toLongLong()));
                continue;
            }
            handler.handleKey(keyOf(step));
        }
        QCOMPARE(done, actions);
    }

    void keysRestWhileTheCounterIsOpen() {
        QStringList done;
        HomeKeyActions a;
        a.openQuickSale = [&](const QString& code) { done << "sale:" + code; };
        FakeClock clock;
        HomeKeyHandler handler(a, &clock);
        // Set after the handler was built, so the handler has to look at the flag when a key
        // arrives.
        homeShortcutsActive() = false;
        for (const QString step : {"F2", "1", "Enter"}) {
            handler.handleKey(keyOf(step));
        }
        QVERIFY(done.isEmpty());
        // The typed "1" must not wait in the buffer either, or it would be put in front of the
        // next scan.
        QVERIFY(handler.barcodeBuffer().isEmpty());
    }

    // ---- the openers: access flags read each time, one screen per view name ----

    void openersCheckTheirFlag_data() {
        QTest::addColumn<QString>("key");
        // Held as an int in the test table and cast back to FlagAnswer in the gate's callback.
        QTest::addColumn<int>("flagAnswer");  // FlagAnswer
        QTest::addColumn<QString>("opened");  // view name, or empty
        QTest::addColumn<QString>("refusal");

        QTest::newRow("F2 granted") << "F2" << int(FlagAnswer::Granted) << "SearchedBarcode"
                                    << "";
        QTest::newRow("F2 refused") << "F2" << int(FlagAnswer::Denied) << ""
                                    << accessflag::refusalMessage(AccessFlag::AddMainOrder);
        // A missing row is treated like a refusal, with the same message, and not like a grant.
        QTest::newRow("F4 without a Settings row")
            << "F4" << int(FlagAnswer::NoRow) << ""
            << accessflag::refusalMessage(AccessFlag::AddProduct);
        QTest::newRow("F4 granted opens a sheet")
            << "F4" << int(FlagAnswer::Granted) << "sheet:AddStoreProduct"
            << "";
        QTest::newRow("F5 refused") << "F5" << int(FlagAnswer::Denied) << ""
                                    << accessflag::refusalMessage(AccessFlag::AddPurchaseOrder);
        // The gate would deny, yet the view opens without a message, which shows that this opener
        // does not ask.
        QTest::newRow("F3 needs no flag") << "F3" << int(FlagAnswer::Denied) << "TablesOrder"
                                          << "";
        QTest::newRow("F10 opens a sheet")
            << "F10" << int(FlagAnswer::Granted) << "sheet:InventoryAlertsSheet"
            << "";
        // The dashboards show the store's figures: they need the report access.
        QTest::newRow("F10 refused") << "F10" << int(FlagAnswer::Denied) << ""
                                     << accessflag::refusalMessage(AccessFlag::ViewReports);
        QTest::newRow("Shift+F9 refused") << "S-F9" << int(FlagAnswer::NoRow) << ""
                                          << accessflag::refusalMessage(AccessFlag::ViewReports);
    }
    void openersCheckTheirFlag() {
        QFETCH(QString, key);
        QFETCH(int, flagAnswer);
        QFETCH(QString, opened);
        QFETCH(QString, refusal);

        QStringList views;
        QStringList errors;
        HomePorts p = recordingPorts(&views, &errors);
        RecordingAccessGate gate;
        // The gate is not handed to the page, so it must be in place before the key arrives. It
        // gives the same answer for any flag; which flag was asked shows only in the refusal text.
        gate.answer = [&](AccessFlag) { return FlagAnswer(flagAnswer); };
        gate.onRefusal = [&](const QString& text, int) { errors << text; };
        FakeClock clock;
        QWidget window;
        HomeScreen page(DB::instance(), p, &window, &clock);
        page.keyHandler()->handleKey(keyOf(key));
        // Both lists are compared whole: a grant must leave no message, and a refusal must open no
        // view.
        QCOMPARE(views, opened.isEmpty() ? QStringList{} : QStringList{opened});
        QCOMPARE(errors, refusal.isEmpty() ? QStringList{} : QStringList{refusal});
    }

    void aScreenOpenOrOpeningIsNotOpenedTwice() {
        QStringList views;
        QStringList errors;
        int flagReads = 0;
        HomePorts p = recordingPorts(&views, &errors);
        RecordingAccessGate gate;
        gate.answer = [&](AccessFlag) {
            ++flagReads;
            return FlagAnswer::Granted;
        };
        FakeClock clock;
        QWidget window;
        HomeScreen page(DB::instance(), p, &window, &clock);
        page.keyHandler()->handleKey(keyOf("F2"));
        page.keyHandler()->handleKey(keyOf("F2"));
        QCOMPARE(views, QStringList{"SearchedBarcode"});
        // Once the counter is gone, F2 opens it again (the flag read anew).
        delete _lastView.data();
        page.keyHandler()->handleKey(keyOf("F2"));
        QCOMPARE(views, (QStringList{"SearchedBarcode", "SearchedBarcode"}));
        // Three presses, two reads: the second F2 stops at the open counter before the access flag
        // is looked up.
        QCOMPARE(flagReads, 2);
    }

    void typingIntoAnotherScreensFieldOpensNothing() {
        QStringList views;
        QStringList errors;
        HomePorts p = recordingPorts(&views, &errors);
        RecordingAccessGate gate;
        gate.answer = [](AccessFlag) { return FlagAnswer::Granted; };
        FakeClock clock;
        QWidget window;
        auto* page = new HomeScreen(DB::instance(), p, &window, &clock);
        auto* other = new QLineEdit(&window);
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Keys are sent to the native window, so Qt delivers them to the focused widget as it does
        // with real typing, and the page has to pick them up on its own.
        QWindow* handle = window.windowHandle();
        auto type = [handle](const char* text) {
            for (const char* c = text; *c; ++c) {
                QTest::keyClick(handle, *c);
            }
            QTest::keyClick(handle, Qt::Key_Return);
        };
        // Nothing focused: the run is a scan and opens the counter.
        window.setFocus();
        type("77");
        QCOMPARE(views, QStringList{"SearchedBarcode"});
        // The counter has to be gone before the second part. Otherwise an open counter, and not
        // the focused field, could be the reason that nothing opens.
        delete _lastView.data();

        // Another screen's field focused: its typing stays its own.
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        type("12345");
        // The field must receive every digit: the page may not swallow keys it does not use.
        QCOMPARE(other->text(), QStringLiteral("12345"));
        QCOMPARE(views, QStringList{"SearchedBarcode"});
        QVERIFY(page->keyHandler()->barcodeBuffer().isEmpty());
    }

    void scanIntoTheSearchFieldFindsNameOrBarcode() {
        QStringList views;
        QStringList errors;
        HomePorts p = recordingPorts(&views, &errors);
        QWidget window;
        auto* products = new NotifierStoreProducts(&window);
        QList<StoreProducts> list;
        // The first barcode is written in Persian digits and reads as 62601, which contains 626;
        // the second is 626 itself; the third does not match. The expected hits are therefore 1
        // and 2, in list order.
        for (const auto& [id, name, barcode] :
             {std::tuple{1, QStringLiteral("Cola 330"), QStringLiteral("۶۲۶۰۱")},
              std::tuple{2, QStringLiteral("چای"), QStringLiteral("626")},
              std::tuple{3, QStringLiteral("نان"), QStringLiteral("999")}}) {
            StoreProducts product;
            product.id = id;
            product.name = name;
            product.kID = barcode;
            list.append(product);
        }
        products->setProducts(list);
        p.products = [products](QWidget*) { return products; };
        FakeClock clock;
        auto* page = new HomeScreen(DB::instance(), p, &window, &clock);
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        page->keyHandler()->handleKey(keyOf("F6"));
        QTRY_VERIFY(page->searchField()->hasFocus());
        // These keys go straight to the handler and not into the field, so the search runs on the
        // handler's buffer.
        for (const QString step : {"6", "2", "6", "Enter"}) {
            page->keyHandler()->handleKey(keyOf(step));
        }
        QVERIFY(page->isSearching());
        QList<qint64> ids;
        for (const StoreProducts& product : page->searchResults()) {
            ids << product.id;
        }
        QCOMPARE(ids, (QList<qint64>{1, 2}));
        QVERIFY(views.isEmpty());

        // Escape has to undo all of it: the search state, the hits and the focus of the field.
        page->keyHandler()->handleKey(keyOf("Esc"));
        QVERIFY(!page->isSearching());
        QVERIFY(page->searchResults().isEmpty());
        QVERIFY(!page->searchField()->hasFocus());
    }

    // A scan typed into the search field shows its product, and the name search the same keys
    // started does not replace it half a second later.
    void aScannedHitInTheSearchStands() {
        QStringList views;
        QStringList errors;
        HomePorts p = recordingPorts(&views, &errors);
        QWidget window;
        auto* products = new NotifierStoreProducts(&window);
        StoreProducts cola;
        cola.id = 1;
        cola.name = QStringLiteral("Cola 330");
        cola.kID = QStringLiteral("6260000123456");
        products->setProducts({cola});
        p.products = [products](QWidget*) { return products; };
        FakeClock clock;
        auto* page = new HomeScreen(DB::instance(), p, &window, &clock);
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        page->searchField()->setFocus();
        QTRY_VERIFY(page->searchField()->hasFocus());
        // Real key clicks this time, so the digits go into the field, where they start the delayed
        // name search, as well as into the handler. Looping over a QByteArray leaves out the
        // closing zero that a bare literal would include.
        for (const char c : QByteArray("6260000123456")) {
            QTest::keyClick(window.windowHandle(), c);
        }
        QTest::keyClick(window.windowHandle(), Qt::Key_Return);
        // Compared without waiting: the hit has to be there as soon as Enter is handled.
        QCOMPARE(page->searchResults().size(), 1);
        // A name search still pending would replace the hit when it fires: let it fire, then
        // check that the hit stands.
        auto* nameSearch = page->findChild<QTimer*>(QStringLiteral("nameSearchDelay"));
        QVERIFY(nameSearch);
        // The timer may already have been stopped, which is fine too. If it is still running, the
        // test waits for it to fire so that a late search has its chance to spoil the result.
        if (nameSearch->isActive()) {
            QSignalSpy fired(nameSearch, &QTimer::timeout);
            QVERIFY(fired.wait(10000));
        }
        QVERIFY(page->isSearching());
        QCOMPARE(page->searchResults().size(), 1);
        // The digits do not occur in "Cola 330", so a name search that replaced the hit would come
        // up empty.
        QVERIFY(!page->findChild<QLabel*>(QStringLiteral("noProductFound")));
    }

    // Keys and scans reach the home page only while nothing covers it: a sheet above it, or a
    // page pushed over it, takes them, and the page acts again once it is in front.
    void keysReachTheHomePageOnlyInFront_data() {
        QTest::addColumn<QString>("cover");
        QTest::newRow("a sheet above it") << "sheet";
        QTest::newRow("a page pushed over it") << "page";
    }
    void keysReachTheHomePageOnlyInFront() {
        QFETCH(QString, cover);
        QStringList views;
        QStringList errors;
        HomePorts p = recordingPorts(&views, &errors);
        RecordingAccessGate gate;
        gate.answer = [](AccessFlag) { return FlagAnswer::Granted; };
        FakeClock clock;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* pages = new Navigator;
        layout->addWidget(pages);
        // Built without a parent, because the navigator takes the page in when it is pushed.
        auto* page = new HomeScreen(DB::instance(), p, nullptr, &clock);
        pages->push(QStringLiteral("home"), page);
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QWindow* handle = window.windowHandle();
        // Seven digits and Enter, sent to the window and not to a widget, so the focus and
        // whatever covers the page decide where they go.
        auto scan = [handle] {
            for (const char c : QByteArray("6260001")) {
                QTest::keyClick(handle, c);
            }
            QTest::keyClick(handle, Qt::Key_Return);
        };

        QPointer<QWidget> above;
        if (cover == QLatin1String("sheet")) {
            auto* view = new QWidget;
            // A plain QWidget takes no focus by default; with this the sheet's content can hold it
            // as a real form would.
            view->setFocusPolicy(Qt::StrongFocus);
            above = customModalBottomSheet(page, view);
        } else {
            above = pages->push(QStringLiteral("other"), new QWidget);
        }
        QVERIFY(above);
        scan();
        QCOMPARE(views, QStringList{});
        // The buffer is checked as well, since digits kept there would surface in front of the
        // next scan even though nothing opened now.
        QVERIFY(page->keyHandler()->barcodeBuffer().isEmpty());

        if (cover == QLatin1String("sheet")) {
            // The sheet is closed by way of the view inside it, so the wrapper returned on opening
            // is asked for that view first.
            CustomModalBottomSheet::closeEnclosing(
                static_cast<CustomModalBottomSheet*>(above.data())->view());
        } else {
            QVERIFY(pages->pop());
        }
        QTRY_VERIFY(page->isVisible());
        // Puts the focus on the window itself, so that no input field is focused and the digits
        // count as a scan.
        window.setFocus();
        scan();
        // Exactly one entry: the scan made while the page was covered is lost and not replayed.
        QCOMPARE(views, QStringList{"SearchedBarcode"});
    }

private:
    // Ports that note what would be opened. The lists belong to the calling test and are held by
    // pointer, so they must live as long as the page can call the ports.
    HomePorts recordingPorts(QStringList* views, QStringList* errors) {
        HomePorts p;
        p.sessionChecked = [] { return true; };  // no start-up check here
        _messages.onShown = [errors](const ShownMessage& message) {
            if (message.kind == QLatin1String("error")) {
                // Error messages must stay for 5 seconds. QCOMPARE returns from this callback
                // only, so on a mismatch the test is marked as failed and the text is not added.
                QCOMPARE(message.seconds, 5);
                *errors << message.text;
            }
        };
        // The name is remembered because openSheet receives none: F4 first creates
        // "AddStoreProduct", and the sheet port then records "sheet:AddStoreProduct". The view is
        // kept in _views for cleanup() to delete.
        p.createView = [this](const QString& name, const QString&) {
            auto* view = new QLabel;
            _views << view;
            _lastView = view;
            _lastName = name;
            return view;
        };
        p.openPage = [views](QWidget*, const QString& name, QWidget*) { *views << name; };
        p.openSheet = [this, views](QWidget*, QWidget*, double) { *views << "sheet:" + _lastName; };
        return p;
    }

    // The view created last. Tests delete it to play the closing of a screen, and the QPointer
    // then turns null by itself.
    QPointer<QWidget> _lastView;
    QList<QPointer<QWidget>> _views;
    QString _lastName;
    RecordingMessages _messages;
};

QTEST_MAIN(HomeKeysTest)
#include "home_keys_test.moc"
