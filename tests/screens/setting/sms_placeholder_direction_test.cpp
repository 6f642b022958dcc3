#include "db/db.h"
#include "screens/setting/sms_template_selector_page.h"
#include "support/test_env.h"

#include <QGlyphRun>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

// A template's placeholder after Persian letters ("فاکتور شماره $1") reads "$1" on its card and in
// the editor, the sign left of its number, on every line of every template and as it is typed.
class SmsPlaceholderDirectionTest : public QObject {
    Q_OBJECT

    // Where the character at `position` is drawn on the laid-out line.
    static qreal drawnAt(QTextLayout& layout, int position) {
        const QList<QGlyphRun> runs = layout.glyphRuns(position, 1);
        if (runs.isEmpty() || runs.first().positions().isEmpty()) {
            return -1;
        }
        return runs.first().positions().first().x();
    }

    // Every "$1" … "$7" the editor lays out, as the editor lays it out; the lines where the sign
    // is not drawn left of its number. `checked` counts the placeholders seen.
    static QStringList editorLinesReadingNumberFirst(QPlainTextEdit* editor, int& checked) {
        static const QRegularExpression placeholder(QStringLiteral("\\$[1-7]"));
        QStringList wrong;
        QTextDocument* document = editor->document();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            (void)document->documentLayout()->blockBoundingRect(block);  // lays the block out
            QTextLayout* layout = block.layout();
            for (auto it = placeholder.globalMatch(block.text()); it.hasNext();) {
                const int sign = int(it.next().capturedStart());
                const qreal signX = drawnAt(*layout, sign);
                const qreal numberX = drawnAt(*layout, sign + 1);
                if (signX < 0 || numberX < 0 || signX >= numberX) {
                    wrong << block.text();
                }
                ++checked;
            }
        }
        return wrong;
    }

    static void type(QWidget* target, const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, c == u'\n' ? Qt::Key_Return : 0, Qt::NoModifier,
                            QString(c));
            QApplication::sendEvent(target, &press);
        }
    }

private slots:
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("sms_placeholders"))));
    }
    void cleanup() { DB::instance().close(); }

    void placeholdersReadSignThenNumber() {
        SmsTemplateSelectorPage page(DB::instance());
        const QList<QLabel*> cards = page.findChildren<QLabel*>(QStringLiteral("templateText"));
        QCOMPARE(cards.size(), 5);
        static const QRegularExpression placeholder(QStringLiteral("\\$[1-7]"));
        int checked = 0;
        for (QLabel* card : cards) {
            for (const QString& line : card->text().split(u'\n')) {
                QTextLayout layout(line, card->font());
                QTextOption option;
                option.setTextDirection(Qt::RightToLeft);
                layout.setTextOption(option);
                layout.beginLayout();
                layout.createLine();  // no width: the whole line on one
                layout.endLayout();
                for (auto it = placeholder.globalMatch(line); it.hasNext();) {
                    const int sign = int(it.next().capturedStart());
                    const qreal signX = drawnAt(layout, sign);
                    const qreal numberX = drawnAt(layout, sign + 1);
                    QVERIFY2(signX >= 0 && numberX >= 0, qPrintable(line));
                    QVERIFY2(signX < numberX, qPrintable(line));
                    ++checked;
                }
            }
        }
        QVERIFY(checked > 0);  // the placeholders were found at all
    }

    void editorReadsSignThenNumberInEveryTemplate() {
        SmsTemplateSelectorPage page(DB::instance());
        page.resize(900, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        for (int i = 0; i < page.templates().size(); ++i) {
            page.setActiveTemplate(i);
            int checked = 0;
            const QStringList wrong = editorLinesReadingNumberFirst(page.editor(), checked);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
            QCOMPARE(checked, int(page.templates().at(i).content.count(
                                  QRegularExpression(QStringLiteral("\\$[1-7]")))));
        }
    }

    // Typed after Persian words, at a line's start, next to another placeholder and before a
    // Persian word typed later.
    void editorReadsSignThenNumberAsTyped() {
        SmsTemplateSelectorPage page(DB::instance());
        page.resize(900, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.editor()->clear();
        page.editor()->setFocus();
        type(page.editor(), QStringLiteral("مبلغ پرداخت شده $6 تومان\n$1 فاکتور\nجمع $4$6 و"));
        int checked = 0;
        const QStringList wrong = editorLinesReadingNumberFirst(page.editor(), checked);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
        QCOMPARE(checked, 4);
    }
};

QTEST_MAIN(SmsPlaceholderDirectionTest)
#include "sms_placeholder_direction_test.moc"
