/*
 * Checks that the template page and the stored rows agree in both directions: the page opens on
 * what the rows hold, and choices and edits made on it land in the rows. Page and assertions share
 * the one DB::instance(), which is opened on a fresh directory before each test and closed after
 * it. Pages are local to their test, so they are gone before the database closes.
 */
#include "db/db.h"
#include "screens/setting/sms_template_selector_page.h"
#include "support/test_env.h"
#include "support/typing.h"
#include "db/account_store.h"
#include "db/sms_template_store.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QtTest>

// The template page over the device's SmsTemplates rows.
class SmsTemplateSelectorPageTest : public QObject {
    Q_OBJECT

    static QList<int> activeFlags() {
        // The flags keep the order of getTemplates(), so position i here is compared with card i
        // of the page.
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
        // The row is read first and only its content replaced, so its other fields go back as they
        // were.
        SmsTemplate first = SmsTemplateStore(DB::instance()).getTemplates().at(0);
        first.content = content;
        QVERIFY(SmsTemplateStore(DB::instance()).updateTemplate(first));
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
        // The line above compares the page with the store's own list; this literal pins the
        // wording itself.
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
            // The bottom left pixel is taken as the background, so no text may reach that corner.
            const QColor ground = image.pixelColor(0, image.height() - 1);
            // These start crossed over, so a card without ink keeps right at -1 and fails the
            // check after the loops.
            int left = image.width(), right = -1;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor seen = image.pixelColor(x, y);
                    // The alpha test finds text on a transparent ground, where lightness alone may
                    // not differ enough.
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
        // Plain SQL is needed for this state, since choosing a card leaves one row at 1.
        QVERIFY(DB::instance().exec(QStringLiteral("UPDATE SmsTemplates SET isActive = 0")));
        SmsTemplateSelectorPage page(DB::instance());
        QCOMPARE(page.selectedIndex(), 0);
        QCOMPARE(activeFlags(), (QList<int>{0, 0, 0, 0, 0}));
    }

    void choosingACardMakesItTheOnlyActiveRow() {
        SmsTemplateSelectorPage page(DB::instance());
        page.setActiveTemplate(2);
        QCOMPARE(page.selectedIndex(), 2);
        // The offset grows by 314 with each index, so the third card is expected at 628.
        QCOMPARE(page.cardOffset(), 2 * 314);
        QCOMPARE(activeFlags(), (QList<int>{0, 0, 1, 0, 0}));
        QCOMPARE(page.editedText(), SmsTemplateStore::defaultTemplates().at(2).content);
        // A second page has only the rows to go by, so this shows the choice was stored and not
        // just held by the first page.
        SmsTemplateSelectorPage again(DB::instance());
        QCOMPARE(again.selectedIndex(), 2);
    }

    // Every keystroke is stored; the last text typed stays, an empty one too.
    void everyEditIsStored() {
        SmsTemplateSelectorPage page(DB::instance());
        page.setActiveTemplate(1);
        page.editor()->clear();
        typeText(page.editor(), QStringLiteral("$1 و $1"));  // one save per keystroke
        QCOMPARE(SmsTemplateStore(DB::instance()).getTemplates().at(1).content,
                 QStringLiteral("$1 و $1"));
        // One undo takes back only the last typed character, leaving a bare $ at the end, and that
        // text is stored without an explicit save.
        page.editor()->undo();
        QCOMPARE(SmsTemplateStore(DB::instance()).getTemplates().at(1).content,
                 QStringLiteral("$1 و $"));
        page.editor()->clear();
        QCOMPARE(SmsTemplateStore(DB::instance()).getTemplates().at(1).content, QString());
        // The edits went to row 1 alone; the first row still has its default.
        QCOMPARE(SmsTemplateStore(DB::instance()).getTemplates().at(0).content,
                 SmsTemplateStore::defaultTemplates().first().content);
    }

    // A template comes back from its row byte for byte, placeholders, lines and marks written by
    // hand included, when read, when stored, and after a keystroke and its undoing by backspace.
    void templateTextComesBackFromItsRowAsItWas() {
        const QChar lri(0x2066), pdi(0x2069), lrm(0x200E);
        // The marks are unbalanced on purpose: after "$2" comes a closing mark with no opener,
        // then an opening one that is never closed. Code that paired up, added or stripped such
        // invisible marks would change this text.
        const QString content = lrm + QStringLiteral("فاکتور ") + lri + QStringLiteral("$1") + pdi +
                                QStringLiteral(" و $4$6\n") + lri + QStringLiteral("abc") + pdi +
                                QStringLiteral(" $2") + pdi + lri;
        storeFirst(content);
        SmsTemplateSelectorPage page(DB::instance());
        QCOMPARE(page.editedText(), content);
        page.saveCurrentTemplate();
        QCOMPARE(storedFirst(), content);
        // The caret goes behind the trailing mark, so the typed letter is appended and one
        // backspace removes just that letter.
        page.editor()->moveCursor(QTextCursor::End);
        typeText(page.editor(), QStringLiteral("ب"));
        QCOMPARE(storedFirst(), content + QStringLiteral("ب"));
        QTest::keyClick(page.editor(), Qt::Key_Backspace);
        QCOMPARE(storedFirst(), content);
    }

    void clearingTheDatabaseBringsTheDefaultsBack() {
        {
            // The inner scope destroys this page before the database is cleared, so the page built
            // afterwards is the only one left.
            SmsTemplateSelectorPage page(DB::instance());
            page.editor()->setPlainText(QStringLiteral("my own"));
        }
        QVERIFY(AccountStore(DB::instance()).clearDatabase());
        SmsTemplateSelectorPage page(DB::instance());
        QCOMPARE(page.editedText(), SmsTemplateStore::defaultTemplates().first().content);
    }
};

// Widgets need a QApplication before the first one is built; this macro creates it when Qt Widgets
// is part of the build.
QTEST_MAIN(SmsTemplateSelectorPageTest)
#include "sms_template_selector_page_test.moc"
