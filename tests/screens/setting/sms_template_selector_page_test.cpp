#include "db/db.h"
#include "screens/setting/sms_template_selector_page.h"
#include "support/test_env.h"
#include "db/account_store.h"
#include "db/sms_template_store.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextCursor>
#include <QtTest>

// The template page over the device's SmsTemplates rows.
class SmsTemplateSelectorPageTest : public QObject {
    Q_OBJECT

    static QList<int> activeFlags() {
        QList<int> flags;
        for (const SmsTemplate& t : SmsTemplateStore(DB::instance()).getTemplates()) {
            flags << t.isActive;
        }
        return flags;
    }

    static QString storedFirst() {
        return SmsTemplateStore(DB::instance()).getTemplates().at(0).content;
    }
    static void storeFirst(const QString& content) {
        SmsTemplate first = SmsTemplateStore(DB::instance()).getTemplates().at(0);
        first.content = content;
        QVERIFY(SmsTemplateStore(DB::instance()).updateTemplate(first));
    }
    static void type(QWidget* target, const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
        }
    }
    static void press(QWidget* target, Qt::Key key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }
    static void putCursorAt(QPlainTextEdit* editor, int position) {
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(position);
        editor->setTextCursor(cursor);
    }
    // The editor's marks stand exactly around the stored text's placeholders: none left over.
    static bool marksOnlyAroundPlaceholders(const SmsTemplateSelectorPage& page) {
        static const QRegularExpression placeholder(QStringLiteral("\\$[1-7]"));
        const QString shown = page.editor()->toPlainText();
        const qsizetype marks = shown.count(QChar(0x2066)) + shown.count(QChar(0x2069));
        return marks == 2 * page.editedText().count(placeholder) &&
               !page.editedText().contains(QChar(0x2066)) &&
               !page.editedText().contains(QChar(0x2069));
    }

private slots:
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("sms_templates"))));
    }
    void cleanup() { DB::instance().close(); }

    void freshDatabaseShowsTheFiveDefaultsWithTheFirstSelected() {
        SmsTemplateSelectorPage page(DB::instance());
        QCOMPARE(page.templates().size(), 5);
        QCOMPARE(page.selectedIndex(), 0);
        QCOMPARE(page.editedText(), SmsTemplateStore::defaultTemplates().first().content);
        QVERIFY(page.editedText().startsWith(QStringLiteral("✅ فاکتور شماره $1\n")));
        QCOMPARE(activeFlags(), (QList<int>{1, 0, 0, 0, 0}));
    }

    // Each card writes its template from the right edge, as Persian text reads.
    void cardTextsStandAtTheRightEdge() {
        SmsTemplateSelectorPage page(DB::instance());
        page.resize(1200, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QList<QLabel*> texts = page.findChildren<QLabel*>(QStringLiteral("templateText"));
        QCOMPARE(texts.size(), 5);
        for (QLabel* text : texts) {
            const QImage image = text->grab().toImage();
            const QColor ground = image.pixelColor(0, image.height() - 1);
            int left = image.width(), right = -1;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor seen = image.pixelColor(x, y);
                    if (std::abs(seen.lightness() - ground.lightness()) > 60 ||
                        std::abs(seen.alpha() - ground.alpha()) > 128) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            }
            QVERIFY2(right > left, "the card draws no text");
            // The longest line fills most of the card; every line ends at the right.
            QVERIFY2(image.width() - 1 - right < 12 && left > image.width() / 10,
                     qPrintable(QStringLiteral("ink from %1 to %2 of %3 px")
                                    .arg(left)
                                    .arg(right)
                                    .arg(image.width())));
        }
    }

    // With no active row the first card is shown, and the rows stay as they are until a tap.
    void noActiveRowSelectsTheFirstWithoutWriting() {
        (void)SmsTemplateStore(DB::instance()).getTemplates();
        QVERIFY(DB::instance().exec(QStringLiteral("UPDATE SmsTemplates SET isActive = 0")));
        SmsTemplateSelectorPage page(DB::instance());
        QCOMPARE(page.selectedIndex(), 0);
        QCOMPARE(activeFlags(), (QList<int>{0, 0, 0, 0, 0}));
    }

    void choosingACardMakesItTheOnlyActiveRow() {
        SmsTemplateSelectorPage page(DB::instance());
        page.setActiveTemplate(2);
        QCOMPARE(page.selectedIndex(), 2);
        QCOMPARE(page.cardOffset(), 2 * 314);
        QCOMPARE(activeFlags(), (QList<int>{0, 0, 1, 0, 0}));
        QCOMPARE(page.editedText(), SmsTemplateStore::defaultTemplates().at(2).content);
        SmsTemplateSelectorPage again(DB::instance());
        QCOMPARE(again.selectedIndex(), 2);
    }

    // Every keystroke is stored; the last text typed stays, an empty one too.
    void everyEditIsStored() {
        SmsTemplateSelectorPage page(DB::instance());
        page.setActiveTemplate(1);
        page.editor()->clear();
        for (const QChar c : QStringLiteral("$1 و $1")) {  // one save per keystroke
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(page.editor(), &press);
        }
        QCOMPARE(SmsTemplateStore(DB::instance()).getTemplates().at(1).content,
                 QStringLiteral("$1 و $1"));
        page.editor()->clear();
        QCOMPARE(SmsTemplateStore(DB::instance()).getTemplates().at(1).content, QString());
        QCOMPARE(SmsTemplateStore(DB::instance()).getTemplates().at(0).content,
                 SmsTemplateStore::defaultTemplates().first().content);
    }

    // What the editor is filled with comes back byte for byte, when read, when stored, and after
    // a keystroke and its undoing by backspace; marks the person wrote are kept.
    void templateTextComesBackAsItWas_data() {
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
    void templateTextComesBackAsItWas() {
        QFETCH(QString, content);
        storeFirst(content);
        SmsTemplateSelectorPage page(DB::instance());
        QCOMPARE(page.editedText(), content);
        page.saveCurrentTemplate();
        QCOMPARE(storedFirst(), content);
        page.editor()->moveCursor(QTextCursor::End);
        type(page.editor(), QStringLiteral("ب"));
        QCOMPARE(storedFirst(), content + QStringLiteral("ب"));
        press(page.editor(), Qt::Key_Backspace);
        QCOMPARE(storedFirst(), content);
    }

    // A placeholder is edited as one piece: a deletion that reaches it takes it with its marks,
    // typing beside it stays beside it, and a step of the cursor goes over it.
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
        storeFirst(QStringLiteral("مبلغ $4 تومان"));
        SmsTemplateSelectorPage page(DB::instance());
        QPlainTextEdit* editor = page.editor();
        const int sign = int(editor->toPlainText().indexOf(QStringLiteral("$4")));
        const QStringList parts = done.split(u' ');
        putCursorAt(editor, parts.first() == QStringLiteral("after") ? sign + 3 : sign - 1);
        for (const QChar c : parts.last()) {
            if (c == u'⌫') {
                press(editor, Qt::Key_Backspace);
            } else if (c == u'⌦') {
                press(editor, Qt::Key_Delete);
            } else if (c == u'←') {
                editor->moveCursor(QTextCursor::PreviousCharacter);
            } else if (c == u'→') {
                editor->moveCursor(QTextCursor::NextCharacter);
            } else {
                type(editor, QString(c));
            }
        }
        QCOMPARE(storedFirst(), expected);
        QCOMPARE(page.editedText(), expected);
        QVERIFY(marksOnlyAroundPlaceholders(page));
    }

    // A click or a selection end inside a placeholder moves out of it, so what is typed or
    // deleted there never splits it from its marks.
    void cursorNeverRestsInsideAPlaceholder() {
        storeFirst(QStringLiteral("مبلغ $4 تومان"));
        SmsTemplateSelectorPage page(DB::instance());
        QPlainTextEdit* editor = page.editor();
        const int sign = int(editor->toPlainText().indexOf(QStringLiteral("$4")));
        for (int inside = sign; inside <= sign + 2; ++inside) {
            putCursorAt(editor, inside);
            QVERIFY2(editor->textCursor().position() == sign - 1 ||
                         editor->textCursor().position() == sign + 3,
                     qPrintable(QString::number(editor->textCursor().position())));
        }
        QTextCursor selection = editor->textCursor();
        selection.setPosition(0);
        selection.setPosition(sign + 1, QTextCursor::KeepAnchor);
        editor->setTextCursor(selection);
        press(editor, Qt::Key_Delete);
        QVERIFY(marksOnlyAroundPlaceholders(page));
        QVERIFY(storedFirst() == QStringLiteral("$4 تومان") ||
                storedFirst() == QStringLiteral(" تومان"));
    }

    // Undo brings a deleted placeholder back with its marks, and redo takes it again.
    void undoAndRedoKeepMarksAroundPlaceholders() {
        storeFirst(QStringLiteral("مبلغ $4 تومان"));
        SmsTemplateSelectorPage page(DB::instance());
        QPlainTextEdit* editor = page.editor();
        editor->moveCursor(QTextCursor::End);
        type(editor, QStringLiteral(" $6"));
        QCOMPARE(storedFirst(), QStringLiteral("مبلغ $4 تومان $6"));
        press(editor, Qt::Key_Backspace);
        QCOMPARE(storedFirst(), QStringLiteral("مبلغ $4 تومان "));
        QVERIFY(marksOnlyAroundPlaceholders(page));
        editor->undo();
        QCOMPARE(storedFirst(), QStringLiteral("مبلغ $4 تومان $6"));
        QVERIFY(marksOnlyAroundPlaceholders(page));
        editor->redo();
        QCOMPARE(storedFirst(), QStringLiteral("مبلغ $4 تومان "));
        QVERIFY(marksOnlyAroundPlaceholders(page));
    }

    // Text copied from the editor and pasted back is stored without the editor's marks.
    void pastedPlaceholdersAreStoredWithoutMarks() {
        storeFirst(QStringLiteral("مبلغ $4 تومان"));
        SmsTemplateSelectorPage page(DB::instance());
        QPlainTextEdit* editor = page.editor();
        editor->selectAll();
        editor->copy();
        editor->moveCursor(QTextCursor::End);
        editor->paste();
        editor->insertPlainText(QStringLiteral(" و $1"));
        QCOMPARE(storedFirst(), QStringLiteral("مبلغ $4 تومانمبلغ $4 تومان و $1"));
        QVERIFY(marksOnlyAroundPlaceholders(page));
    }

    void clearingTheDatabaseBringsTheDefaultsBack() {
        {
            SmsTemplateSelectorPage page(DB::instance());
            page.editor()->setPlainText(QStringLiteral("my own"));
        }
        QVERIFY(AccountStore(DB::instance()).clearDatabase());
        SmsTemplateSelectorPage page(DB::instance());
        QCOMPARE(page.editedText(), SmsTemplateStore::defaultTemplates().first().content);
    }
};

QTEST_MAIN(SmsTemplateSelectorPageTest)
#include "sms_template_selector_page_test.moc"
