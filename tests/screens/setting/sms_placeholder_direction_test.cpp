#include "db/db.h"
#include "screens/setting/sms_template_selector_page.h"
#include "support/test_env.h"

#include <QGlyphRun>
#include <QLabel>
#include <QRegularExpression>
#include <QTextLayout>
#include <QtTest>

// A template's placeholder after Persian letters ("فاکتور شماره $1") reads "$1" on its card, the
// sign left of its number, on every line of every template.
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
};

QTEST_MAIN(SmsPlaceholderDirectionTest)
#include "sms_placeholder_direction_test.moc"
