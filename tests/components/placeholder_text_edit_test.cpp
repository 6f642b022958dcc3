#include "components/placeholder_text_edit.h"
#include "support/typing.h"

#include <QApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextCursor>
#include <QtTest>

// The template editor that shows "$1" … "$7" between left-to-right marks: what it is filled with
// comes back without its marks, a placeholder is edited as one piece, and each edit is announced
// once, after the marks are tidied.
class PlaceholderTextEditTest : public QObject {
    Q_OBJECT

    static void putCursorAt(QPlainTextEdit* editor, int position) {
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(position);
        editor->setTextCursor(cursor);
    }
    // The editor's marks stand exactly around the stored text's placeholders: none left over.
    static bool marksOnlyAroundPlaceholders(const PlaceholderTextEdit& editor) {
        static const QRegularExpression placeholder(QStringLiteral("\\$[1-7]"));
        const QString shown = editor.toPlainText();
        const QString stored = editor.storedText();
        const qsizetype marks = shown.count(QChar(0x2066)) + shown.count(QChar(0x2069));
        return marks == 2 * stored.count(placeholder) && !stored.contains(QChar(0x2066)) &&
               !stored.contains(QChar(0x2069));
    }

private slots:
    // What the editor is filled with comes back byte for byte, when read and after a keystroke
    // and its undoing by backspace; marks the person wrote are kept. Filling is no edit.
    void storedTextComesBackAsItWas_data() {
        QTest::addColumn<QString>("content");
        const QChar lri(0x2066), pdi(0x2069), lrm(0x200E);
        QTest::newRow("placeholder first") << QStringLiteral("$1 فاکتور شما ثبت شد");
        QTest::newRow("placeholder inside") << QStringLiteral("فاکتور $1 ثبت شد");
        QTest::newRow("placeholder last") << QStringLiteral("شماره فاکتور: $1");
        QTest::newRow("two side by side") << QStringLiteral("مبلغ: $4$6 تومان");
        QTest::newRow("no placeholder") << QStringLiteral("سپاس از خرید شما");
        QTest::newRow("Latin around") << QStringLiteral("Invoice $1, total $4 Toman");
        QTest::newRow("lines") << QStringLiteral("فاکتور $1\n$2 کالا\n");
        QTest::newRow("not placeholders") << QStringLiteral("$0 و $8 و $ و $12 و $$3");
        QTest::newRow("half space and no-break space")
            << QStringLiteral("قالب‌ها: مبلغ\u00A0$4");
        QTest::newRow("isolate by hand")
            << lri + QStringLiteral("$1") + pdi + QStringLiteral(" فاکتور");
        QTest::newRow("marks by hand") << lrm + QStringLiteral("فاکتور ") + lri +
                                              QStringLiteral("abc") + pdi + QStringLiteral(" $1") +
                                              pdi + lri;
        QTest::newRow("empty") << QString();
    }
    void storedTextComesBackAsItWas() {
        QFETCH(QString, content);
        PlaceholderTextEdit editor;
        QSignalSpy edited(&editor, &PlaceholderTextEdit::storedTextEdited);
        editor.setStoredText(content);
        QCOMPARE(editor.storedText(), content);
        QCOMPARE(edited.count(), 0);
        editor.moveCursor(QTextCursor::End);
        typeText(&editor, QStringLiteral("ب"));
        QCOMPARE(editor.storedText(), content + QStringLiteral("ب"));
        QCOMPARE(edited.count(), 1);
        QTest::keyClick(&editor, Qt::Key_Backspace);
        QCOMPARE(editor.storedText(), content);
        QCOMPARE(edited.count(), 2);
    }

    // A placeholder is edited as one piece: a deletion that reaches it takes it with its marks,
    // typing beside it stays beside it, and a step of the cursor goes over it. Each key that
    // changes the text is one announced edit, a step of the cursor none.
    void editingBesidePlaceholders_data() {
        QTest::addColumn<QString>("done");  // at the cursor right before or after "$4"
        QTest::addColumn<QString>("expected");
        QTest::newRow("backspace after")
            << QStringLiteral("after ⌫") << QStringLiteral("مبلغ  تومان");
        QTest::newRow("delete before")
            << QStringLiteral("before ⌦") << QStringLiteral("مبلغ  تومان");
        QTest::newRow("backspace before")
            << QStringLiteral("before ⌫") << QStringLiteral("مبلغ$4 تومان");
        QTest::newRow("delete after")
            << QStringLiteral("after ⌦") << QStringLiteral("مبلغ $4تومان");
        QTest::newRow("two backspaces after")
            << QStringLiteral("after ⌫⌫") << QStringLiteral("مبلغ تومان");
        QTest::newRow("typing after")
            << QStringLiteral("after ت") << QStringLiteral("مبلغ $4ت تومان");
        QTest::newRow("typing before")
            << QStringLiteral("before ب") << QStringLiteral("مبلغ ب$4 تومان");
        QTest::newRow("a step back then backspace")
            << QStringLiteral("after ←⌫") << QStringLiteral("مبلغ$4 تومان");
        QTest::newRow("a step on then typing")
            << QStringLiteral("before →ت") << QStringLiteral("مبلغ $4ت تومان");
        QTest::newRow("typing a digit after its sign")
            << QStringLiteral("after $2") << QStringLiteral("مبلغ $4$2 تومان");
    }
    void editingBesidePlaceholders() {
        QFETCH(QString, done);
        QFETCH(QString, expected);
        PlaceholderTextEdit editor;
        editor.setStoredText(QStringLiteral("مبلغ $4 تومان"));
        QSignalSpy edited(&editor, &PlaceholderTextEdit::storedTextEdited);
        const int sign = int(editor.toPlainText().indexOf(QStringLiteral("$4")));
        const QStringList parts = done.split(u' ');
        putCursorAt(&editor, parts.first() == QStringLiteral("after") ? sign + 3 : sign - 1);
        int edits = 0;
        for (const QChar c : parts.last()) {
            if (c == u'⌫') {
                QTest::keyClick(&editor, Qt::Key_Backspace);
                ++edits;
            } else if (c == u'⌦') {
                QTest::keyClick(&editor, Qt::Key_Delete);
                ++edits;
            } else if (c == u'←') {
                editor.moveCursor(QTextCursor::PreviousCharacter);
            } else if (c == u'→') {
                editor.moveCursor(QTextCursor::NextCharacter);
            } else {
                typeText(&editor, QString(c));
                ++edits;
            }
        }
        QCOMPARE(editor.storedText(), expected);
        QCOMPARE(edited.count(), edits);
        QVERIFY(marksOnlyAroundPlaceholders(editor));
    }

    // A click or a selection end inside a placeholder moves out of it, so what is typed or
    // deleted there never splits it from its marks.
    void cursorNeverRestsInsideAPlaceholder() {
        PlaceholderTextEdit editor;
        editor.setStoredText(QStringLiteral("مبلغ $4 تومان"));
        const int sign = int(editor.toPlainText().indexOf(QStringLiteral("$4")));
        for (int inside = sign; inside <= sign + 2; ++inside) {
            putCursorAt(&editor, inside);
            QVERIFY2(editor.textCursor().position() == sign - 1 ||
                         editor.textCursor().position() == sign + 3,
                     qPrintable(QString::number(editor.textCursor().position())));
        }
        QTextCursor selection = editor.textCursor();
        selection.setPosition(0);
        selection.setPosition(sign + 1, QTextCursor::KeepAnchor);
        editor.setTextCursor(selection);
        QTest::keyClick(&editor, Qt::Key_Delete);
        QVERIFY(marksOnlyAroundPlaceholders(editor));
        QVERIFY(editor.storedText() == QStringLiteral("$4 تومان") ||
                editor.storedText() == QStringLiteral(" تومان"));
    }

    // Undo brings a deleted placeholder back with its marks, and redo takes it again; each is an
    // edit announced like the person's own.
    void undoAndRedoKeepMarksAroundPlaceholders() {
        PlaceholderTextEdit editor;
        editor.setStoredText(QStringLiteral("مبلغ $4 تومان"));
        QSignalSpy edited(&editor, &PlaceholderTextEdit::storedTextEdited);
        editor.moveCursor(QTextCursor::End);
        typeText(&editor, QStringLiteral(" $6"));
        QCOMPARE(editor.storedText(), QStringLiteral("مبلغ $4 تومان $6"));
        QTest::keyClick(&editor, Qt::Key_Backspace);
        QCOMPARE(editor.storedText(), QStringLiteral("مبلغ $4 تومان "));
        QVERIFY(marksOnlyAroundPlaceholders(editor));
        edited.clear();
        editor.undo();
        QCOMPARE(editor.storedText(), QStringLiteral("مبلغ $4 تومان $6"));
        QVERIFY(marksOnlyAroundPlaceholders(editor));
        QCOMPARE(edited.count(), 1);
        editor.redo();
        QCOMPARE(editor.storedText(), QStringLiteral("مبلغ $4 تومان "));
        QVERIFY(marksOnlyAroundPlaceholders(editor));
        QCOMPARE(edited.count(), 2);
    }

    // Text copied from the editor and pasted back is read without the editor's marks.
    void pastedPlaceholdersAreReadWithoutMarks() {
        PlaceholderTextEdit editor;
        editor.setStoredText(QStringLiteral("مبلغ $4 تومان"));
        editor.selectAll();
        editor.copy();
        editor.moveCursor(QTextCursor::End);
        editor.paste();
        editor.insertPlainText(QStringLiteral(" و $1"));
        QCOMPARE(editor.storedText(), QStringLiteral("مبلغ $4 تومانمبلغ $4 تومان و $1"));
        QVERIFY(marksOnlyAroundPlaceholders(editor));
    }
};

QTEST_MAIN(PlaceholderTextEditTest)
#include "placeholder_text_edit_test.moc"
