/*
 * Checks the grouping of amounts in threes, first as plain function calls and then through a real
 * QLineEdit. The table-driven tests give formatNumber() a number, and formatEditUpdate() the text
 * before and after an edit with its caret. The widget tests attach the formatter to a field and
 * send it key presses and a paste, so that the same rules are seen at work on live input. An edit
 * ends either as regrouped digits with the caret at the end or with the old text kept as it was.
 */
#include "components/thousands_separator_input_formatter.h"

#include "components/animated_glass_message.h"

#include <QLineEdit>
#include <QtTest>

class ThousandsSeparatorInputFormatterTest : public QObject {
    Q_OBJECT
private slots:
    void formatNumber_data() {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << QStringLiteral("0");
        QTest::newRow("999") << qint64(999) << QStringLiteral("999");
        QTest::newRow("1000") << qint64(1000) << QStringLiteral("1,000");
        QTest::newRow("123456") << qint64(123456) << QStringLiteral("123,456");
        QTest::newRow("1234567") << qint64(1234567) << QStringLiteral("1,234,567");
        QTest::newRow("max") << std::numeric_limits<qint64>::max()
                             << QStringLiteral("9,223,372,036,854,775,807");
    }
    void formatNumber() {
        QFETCH(qint64, number);
        QFETCH(QString, text);
        QCOMPARE(ThousandsSeparatorInputFormatter::formatNumber(number), text);
    }

    void editUpdates_data() {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<int>("newCaret");
        QTest::addColumn<QString>("keptText");
        QTest::addColumn<int>("keptCaret");
        QTest::newRow("first digit") << ""
                                     << "1" << 1 << "1" << 1;
        QTest::newRow("fourth digit") << "123"
                                      << "1234" << 4 << "1,234" << 5;
        // Removing the 4 leaves 1,23 with its comma in the wrong place. The digits 123 are grouped
        // afresh, the comma goes, and the caret moves from 4 to 3 to stay at the end.
        QTest::newRow("delete last of 1,234") << "1,234"
                                              << "1,23" << 4 << "123" << 3;
        QTest::newRow("clear") << "1,234"
                               << "" << 0 << "" << 0;
        QTest::newRow("only separators left") << "1"
                                              << "," << 1 << "" << 0;
        // The caret stood at 4, behind the new 5, yet lands at 6, the length of 12,534: regrouping
        // puts it at the end wherever the edit was.
        QTest::newRow("digit in the middle") << "1,234"
                                             << "1,2534" << 4 << "12,534" << 6;
        QTest::newRow("leading zeros") << ""
                                       << "007" << 3 << "7" << 1;
        QTest::newRow("pasted letter refused") << "1,234"
                                               << "1,23a4" << 5 << "1,234" << 5;
        QTest::newRow("minus refused as a letter") << "12"
                                                   << "12-" << 3 << "12" << 2;
        // The new text is two above the largest qint64, so the old text comes back with the caret
        // at its length of 23. That old text is itself above the largest amount, which shows that
        // a kept text is handed back without being checked again.
        QTest::newRow("beyond 64 bits refused")
            << "922,337,203,685,477,580"
            << "9,223,372,036,854,775,809" << 25 << "922,337,203,685,477,580" << 23;
        QTest::newRow("largest amount accepted")
            << ""
            << "1000000000000" << 13 << "1,000,000,000,000" << 17;
        QTest::newRow("one toman beyond refused")
            << "100,000,000,000"
            << "100,000,000,0001" << 16 << "100,000,000,000" << 15;
        QTest::newRow("pasted 20 digits refused") << "5"
                                                  << "12345678901234567890" << 20 << "5" << 1;
        QTest::newRow("largest negative refused") << ""
                                                  << "-1000000000001" << 14 << "" << 0;
    }
    void editUpdates() {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(int, newCaret);
        QFETCH(QString, keptText);
        QFETCH(int, keptCaret);
        // The old caret is put at the end of the old text, which is why the refused rows expect
        // keptCaret to be the length of oldText.
        const TextEditingValue kept = ThousandsSeparatorInputFormatter::formatEditUpdate(
            {oldText, int(oldText.size())}, {newText, newCaret});
        QCOMPARE(kept.text, keptText);
        QCOMPARE(kept.caret, keptCaret);
    }

    // A paste beyond the largest amount leaves the field as it was and says why.
    void lineEditRefusesAPasteBeyondTheBound() {
        QWidget window;
        window.resize(600, 400);
        auto* edit = new QLineEdit(&window);
        ThousandsSeparatorInputFormatter::attach(edit);
        window.show();
        QTest::keyClicks(edit, QStringLiteral("1234"));
        // The insert goes in at the caret, behind 1,234, so the formatter meets 24 digits in one
        // change.
        edit->insert(QStringLiteral("12345678901234567890"));
        QCOMPARE(edit->text(), QStringLiteral("1,234"));
        // The message is looked up below the window, not below the field. Exactly one may exist,
        // so the four keys typed before the paste must not have raised one.
        const auto messages = window.findChildren<AnimatedGlassMessage*>();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(
            messages.first()->text(),
            QStringLiteral(
                "مبلغ نمی‌تواند بیشتر از ۱,۰۰۰,۰۰۰,۰۰۰,۰۰۰ تومان باشد"));
        QVERIFY(
            ThousandsSeparatorInputFormatter::isBeyondBound(QStringLiteral("1,000,000,000,001")));
        QVERIFY(
            !ThousandsSeparatorInputFormatter::isBeyondBound(QStringLiteral("1,000,000,000,000")));
        QVERIFY(!ThousandsSeparatorInputFormatter::isBeyondBound(QStringLiteral("12a")));
    }

    void lineEditFormatsWhileTyping() {
        QLineEdit edit;
        ThousandsSeparatorInputFormatter::attach(&edit);
        const QStringList shown = {"1", "12", "123", "1,234", "12,345"};
        for (int i = 0; i < shown.size(); ++i) {
            QTest::keyClick(&edit, char('1' + i));
            QCOMPARE(edit.text(), shown[i]);
            QCOMPARE(edit.cursorPosition(), int(edit.text().size()));
        }
        // Backspace turns 12,345 into 12,34, which is regrouped to 1,234; the next one leaves
        // 1,23, which becomes 123.
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.text(), QStringLiteral("1,234"));
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.text(), QStringLiteral("123"));
        QTest::keyClick(&edit, 'x');
        QCOMPARE(edit.text(), QStringLiteral("123"));
        // A digit typed in the middle regroups and sends the caret to the end.
        edit.setCursorPosition(1);
        QTest::keyClick(&edit, '9');
        QCOMPARE(edit.text(), QStringLiteral("1,923"));
        QCOMPARE(edit.cursorPosition(), 5);
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Delete);
        QCOMPARE(edit.text(), QString());
    }
};

QTEST_MAIN(ThousandsSeparatorInputFormatterTest)
#include "thousands_separator_input_formatter_test.moc"
