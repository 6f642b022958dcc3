/*
 * Feeds a CounterKeyHandler key presses at chosen moments and checks which code it hands over,
 * which actions it calls and what stays in its buffer. Data rows describe the presses; the fixture
 * plays them by moving its fake clock and then calling the handler directly, while one last test
 * sends keys through the Qt application instead. The handler answers through callbacks that append
 * to the fixture's lists and read its flags, so a test sets the flags, plays the presses and then
 * compares the lists. The handler and these records start afresh for every row, but the switch
 * behind counterShortcutsActive() lives outside the fixture and has to be turned on and off around
 * each one.
 */
#include <QKeyEvent>
#include <QtTest>

#include "platform/clock.h"
#include "screens/invoice/counter/counter_key_handler.h"

// The counter's key handler on synthetic key events with a set clock: the scan rule, the pause
// that empties the buffer, the shortcut table and the keys that add nothing.

namespace {

// One key press: at `atMs` after the start, key, modifiers and the text it carries.
struct Press {
    qint64 atMs;
    int key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text = {};
};

// Takes ASCII digits only: Qt numbers Key_0 to Key_9 in sequence, so '7' gives Key_0 + 7, which is
// Key_7. A digit of another script would land on a wrong key code, so rows with such digits build
// their Press by hand.
Press digit(qint64 at, QChar c) {
    return {at, Qt::Key_0 + (c.unicode() - u'0'), Qt::NoModifier, QString(c)};
}
// Enter carries the text "\r", as a real key event does; the expected codes show that this text
// must not end up in what is handed over.
Press enter(qint64 at) {
    return {at, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
}

// Digits typed at a fixed gap from `start`, then Enter `enterGap` after the last one.
QList<Press> typed(const QString& digits, qint64 gap, qint64 enterGap, qint64 start = 1000) {
    QList<Press> presses;
    qint64 at = start;
    for (int i = 0; i < digits.size(); ++i) {
        presses << digit(at, digits.at(i));
        // No gap is added after the last digit, so enterGap alone separates it from Enter:
        // typed("12", 400, 100) presses at 1000, 1400 and 1500.
        if (i + 1 < digits.size()) {
            at += gap;
        }
    }
    presses << enter(at + enterGap);
    return presses;
}

// One call of the handOver callback, kept so that a test can check both the code and the scan
// verdict that came with it.
struct HandOver {
    QString code;
    bool scan;
};

}  // namespace

// addColumn and QFETCH need the list known to Qt's metatype system. The macro specialises a Qt
// template, so it has to stand outside the anonymous namespace and before the first use.
Q_DECLARE_METATYPE(QList<Press>)

class CounterKeyHandlerTest : public QObject {
    Q_OBJECT
    FakeClock _clock{QDateTime::fromMSecsSinceEpoch(0)};
    QList<HandOver> _handed;
    QStringList _actions;
    bool _submitting = false;
    bool _covered = false;
    bool _inputFocused = false;
    // Declared after _clock, whose address it is given, so it is destroyed first.
    std::unique_ptr<CounterKeyHandler> _handler;

    void press(const Press& p) {
        // The clock is set before the event goes in, because the handler judges a press by the
        // time it reads then. Only the differences between a row's offsets matter to the timing
        // rules; the base is the same for all.
        _clock.set(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + p.atMs));
        QKeyEvent event(QEvent::KeyPress, p.key, p.modifiers, p.text);
        _handler->_handleKey(event);
    }

private slots:
    void init() {
        _handed.clear();
        _actions.clear();
        _submitting = false;
        _covered = false;
        _inputFocused = false;
        CounterKeyActions a;
        // Builds a callback that records its own name. Keeping the bare pointer is fine because
        // the names are string literals, which live as long as the program.
        auto note = [this](const char* name) { return [this, name] { _actions << name; }; };
        a.showShortcuts = note("shortcuts");
        a.holdInvoice = note("hold");
        a.showHeldInvoices = note("held");
        a.addTab = note("addTab");
        a.closeTab = note("closeTab");
        a.approve = note("approve");
        a.sendPayment = note("pos");
        a.focusCustomerPhone = note("phone");
        a.focusProductSearch = note("search");
        a.dropFocus = note("escape");
        // The three queries read the fields when called, so a test can change a flag after the
        // handler has been built.
        a.isSubmitting = [this] { return _submitting; };
        a.covered = [this] { return _covered; };
        a.inputFocused = [this] { return _inputFocused; };
        a.handOver = [this](const QString& code, bool scan) { _handed.append({code, scan}); };
        _handler = std::make_unique<CounterKeyHandler>(a, &_clock);
        counterShortcutsActive() = true;
    }
    void cleanup() {
        // Dropping the handler does not undo the shared switch, so that is turned off separately.
        _handler.reset();
        counterShortcutsActive() = false;
    }

    // The timing table: what Enter hands over, and whether the burst counts as a scan.
    void bursts_data() {
        QTest::addColumn<QList<Press>>("presses");
        QTest::addColumn<bool>("focusedInput");
        QTest::addColumn<QString>("code");  // empty: nothing handed over
        QTest::addColumn<bool>("scan");

        // Times count from the first press to Enter, and the mean gap is that span divided by the
        // presses less one. Here Enter comes 5 * 15 + 25 = 100 ms after the first digit, and the
        // mean over six gaps is about 17 ms.
        QTest::newRow("scanner: 6 digits and Enter in 100 ms")
            << typed("123456", 15, 25) << false << "123456" << true;
        QTest::newRow("200 ms apart: span 400 counts as a scan")
            << typed("12", 200, 200) << false << "12" << true;
        QTest::newRow("250 ms apart: span 500, mean 250 is typing")
            << typed("12", 250, 250) << false << "12" << false;
        // This row and the next fix the edge of the span rule: 449 ms still passes although its
        // mean of 449 / 2 = 224.5 is slow, and 450 ms does not.
        QTest::newRow("span 449 at a mean gap of 224.5 is still a scan")
            << QList<Press>{digit(0, '1'), digit(224, '2'), enter(449)} << false << "12" << true;
        QTest::newRow("span 450 and a mean gap of 225 is typing")
            << QList<Press>{digit(0, '1'), digit(225, '2'), enter(450)} << false << "12" << false;
        // Eleven presses span 10 * 69 = 690 ms, too long for the span rule, so only the mean gap
        // below 70 makes this a scan.
        QTest::newRow("many keys with a mean gap of 69 ms over a long span: a scan")
            << typed("1234567890", 69, 69) << false << "1234567890" << true;
        QTest::newRow("a mean gap of exactly 70 over 630 ms: typing")
            << typed("1234567890", 70, 70) << false << "1234567890" << false;
        // The span of 10 ms would pass the timing rules; the number of presses decides here.
        QTest::newRow("two keys only (one digit and Enter) never a scan")
            << typed("7", 0, 10) << false << "7" << false;
        QTest::newRow("pauses over 350 ms before each key: the last pause empties the buffer")
            << typed("12", 400, 400) << false << "" << false;
        // Presses fall at 1000, 1400 and 1500: the 400 ms pause drops the 1, while the 100 ms
        // before Enter keeps the 2.
        QTest::newRow("pause before 2 but Enter in time: only 2 is handed over")
            << typed("12", 400, 100) << false << "2" << false;
        QTest::newRow("typing in a focused field ends there: nothing handed over")
            << typed("12", 250, 250) << true << "" << false;
        QTest::newRow("a scanner's burst into a focused field is still ours")
            << typed("6260001", 10, 10) << true << "6260001" << true;
        // The key code is unknown, so the digit has to come from the text. The third one is from
        // the Arabic-Indic set rather than the Persian one, so both sets must map to ASCII.
        QTest::newRow("Persian digits are handed over as ASCII")
            << QList<Press>{{0, Qt::Key_unknown, {}, QStringLiteral("۱")},
                            {10, Qt::Key_unknown, {}, QStringLiteral("۲")},
                            {20, Qt::Key_unknown, {}, QStringLiteral("٣")},
                            enter(30)}
            << false << "123" << true;
        // Ends with Key_Enter, the keypad's key, which must hand over just as Key_Return does.
        QTest::newRow("keypad digits give the plain digit")
            << QList<Press>{{0, Qt::Key_4, Qt::KeypadModifier, QStringLiteral("4")},
                            {10, Qt::Key_2, Qt::KeypadModifier, QStringLiteral("2")},
                            {20, Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r")}}
            << false << "42" << true;
        QTest::newRow("backspace removes the last character")
            << QList<Press>{digit(0, '1'),
                            digit(10, '2'),
                            {20, Qt::Key_Backspace, {}, "\b"},
                            digit(30, '3'),
                            enter(40)}
            << false << "13" << true;
        QTest::newRow("shift, tab and caps lock add nothing")
            << QList<Press>{{0, Qt::Key_Shift},          {10, Qt::Key_A, Qt::ShiftModifier, "A"},
                            {20, Qt::Key_Tab, {}, "\t"}, {30, Qt::Key_CapsLock},
                            {40, Qt::Key_B, {}, "b"},    enter(50)}
            << false << "Ab" << true;
        // The event's text is the control character "\x02", so the B in the result can only come
        // from the key code.
        QTest::newRow("a Ctrl combination that is no shortcut adds its key's label")
            << QList<Press>{digit(0, '9'), {10, Qt::Key_B, Qt::ControlModifier, "\x02"}, enter(20)}
            << false << "9B" << true;
        // The false verdict shows that Esc drops the key times along with the text: five presses
        // in 40 ms would otherwise count as a scan, but only the 5 and Enter remain.
        QTest::newRow("Esc empties the buffer") << QList<Press>{digit(0, '1'),
                                                                digit(10, '2'),
                                                                {20, Qt::Key_Escape, {}, "\x1b"},
                                                                digit(30, '5'),
                                                                enter(40)}
                                                << false << "5" << false;
        QTest::newRow("a code with quotes and percent is handed over as typed")
            << QList<Press>{{0, Qt::Key_Apostrophe, {}, "'"},
                            {10, Qt::Key_Percent, {}, "%"},
                            digit(20, '1'),
                            enter(30)}
            << false << "'%1" << true;
        QTest::newRow("Enter alone hands nothing over")
            << QList<Press>{enter(0)} << false << "" << false;
    }
    void bursts() {
        QFETCH(QList<Press>, presses);
        QFETCH(bool, focusedInput);
        QFETCH(QString, code);
        QFETCH(bool, scan);
        _inputFocused = focusedInput;
        for (const Press& p : presses) {
            press(p);
        }
        if (code.isEmpty()) {
            QVERIFY(_handed.isEmpty());
        } else {
            // A failed QCOMPARE returns from the test, so the size check also guards the indexing
            // below it.
            QCOMPARE(_handed.size(), 1);
            QCOMPARE(_handed[0].code, code);
            QCOMPARE(_handed[0].scan, scan);
        }
        // Enter always leaves the buffer idle.
        QVERIFY(_handler->scanBuffer().isEmpty());
        QVERIFY(_handler->keyTimes().isEmpty());
    }

    void shortcuts_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("submitting");
        QTest::addColumn<QString>("action");  // empty: nothing
        using M = Qt::KeyboardModifier;
        QTest::newRow("F1") << int(Qt::Key_F1) << 0 << false << "shortcuts";
        QTest::newRow("F8") << int(Qt::Key_F8) << 0 << false << "hold";
        QTest::newRow("Ctrl+H") << int(Qt::Key_H) << int(M::ControlModifier) << false << "held";
        QTest::newRow("Ctrl+T") << int(Qt::Key_T) << int(M::ControlModifier) << false << "addTab";
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(M::ControlModifier) << false << "closeTab";
        QTest::newRow("F9") << int(Qt::Key_F9) << 0 << false << "approve";
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(M::ControlModifier) << false << "approve";
        // Approving is the action held back while a sale is being sent, and both of its keys are
        // checked.
        QTest::newRow("F9 while sending does nothing") << int(Qt::Key_F9) << 0 << true << "";
        QTest::newRow("Ctrl+A while sending does nothing")
            << int(Qt::Key_A) << int(M::ControlModifier) << true << "";
        QTest::newRow("F10") << int(Qt::Key_F10) << 0 << false << "pos";
        QTest::newRow("Ctrl+S") << int(Qt::Key_S) << int(M::ControlModifier) << false << "pos";
        QTest::newRow("F4") << int(Qt::Key_F4) << 0 << false << "phone";
        QTest::newRow("Ctrl+U") << int(Qt::Key_U) << int(M::ControlModifier) << false << "phone";
        QTest::newRow("F6") << int(Qt::Key_F6) << 0 << false << "search";
        QTest::newRow("Ctrl+F") << int(Qt::Key_F) << int(M::ControlModifier) << false << "search";
        QTest::newRow("Esc") << int(Qt::Key_Escape) << 0 << false << "escape";
        QTest::newRow("plain A is no shortcut") << int(Qt::Key_A) << 0 << false << "";
    }
    void shortcuts() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, submitting);
        QFETCH(QString, action);
        _submitting = submitting;
        // A digit goes in first so that the checks below can tell a kept buffer from an emptied
        // one.
        press(digit(0, '5'));
        press({10, key, Qt::KeyboardModifiers(modifiers), QString()});
        QCOMPARE(_actions, action.isEmpty() ? QStringList() : QStringList{action});
        // A shortcut keeps the buffer (Esc empties it); its time is counted all the same.
        if (key != Qt::Key_Escape) {
            // Only the start is compared, which leaves room for text the second key may add when
            // it is no shortcut.
            QVERIFY(_handler->scanBuffer().startsWith(QLatin1Char('5')));
            QCOMPARE(_handler->keyTimes().size(), 2);
        }
    }

    // Off while the counter is closed, and while a sheet or dialog is above it.
    void switchedOff_data() {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("covered");
        // Each row turns the handler off by one condition alone, so either must be enough by
        // itself.
        QTest::newRow("counter closed") << false << false;
        QTest::newRow("a dialog above the counter") << true << true;
    }
    void switchedOff() {
        QFETCH(bool, active);
        QFETCH(bool, covered);
        counterShortcutsActive() = active;
        _covered = covered;
        // With the handler on, this would be handed over as a scan, seven presses in 60 ms, and
        // the F9 after it would approve.
        for (const Press& p : typed("123456", 10, 10)) {
            press(p);
        }
        press({100, Qt::Key_F9});
        QVERIFY(_handed.isEmpty());
        QVERIFY(_actions.isEmpty());
    }

    // Through the application: a press reaching the window is seen once, not again at each
    // widget it travels through.
    void applicationFilterSeesEachPressOnce() {
        QWidget window;
        // A plain QWidget ignores key presses, so Qt passes each one on to the parent window, and
        // an application-wide filter meets the same press again there.
        auto* field = new QWidget(&window);
        field->setFocusPolicy(Qt::StrongFocus);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        field->setFocus();
        _handler->install();
        _clock.set(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000));
        for (const char c : {'9', '8', '7'}) {
            QTest::keyClick(window.windowHandle(), c);
        }
        QTest::keyClick(window.windowHandle(), Qt::Key_Return);
        QCOMPARE(_handed.size(), 1);
        // A press counted at both widgets would show up here as doubled digits, such as 998877.
        QCOMPARE(_handed[0].code, QStringLiteral("987"));
        QVERIFY(_handed[0].scan);  // the clock did not move: a burst
    }
};

// Starts a QApplication before running the slots, which the test that opens a real window needs.
QTEST_MAIN(CounterKeyHandlerTest)
#include "counter_key_handler_test.moc"
