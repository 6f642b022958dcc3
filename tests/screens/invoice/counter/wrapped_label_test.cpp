/*
 * Compares a WrappedLabel with a plain word-wrapping QLabel that goes through the same steps. Each
 * row names an optional first step and a change. The heights are compared at three widths, the
 * change is applied to both labels, and the heights are compared again. The first round matters as
 * much as the second: it gives the label answers to remember, which the change must then make it
 * drop.
 */
#include "screens/invoice/counter/wrapped_label.h"

#include <QtTest>

// The wrapped label answers from what it measured before; after any change that moves the text's
// lines it must answer as a plain wrapped label measuring afresh would.
class WrappedLabelTest : public QObject {
    Q_OBJECT
private slots:
    void heightFollowsEveryChange_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("change");
        for (const char* change :
             {"longer text", "shorter text", "larger font", "margins", "style sheet padding"}) {
            // The row's name is also the step's name, so it must match a branch of apply below.
            QTest::newRow(change) << QString() << QString::fromLatin1(change);
        }
        // QLabel's own setters for these are not virtual and tell the label nothing.
        QTest::newRow("indent") << QString() << QStringLiteral("indent");
        QTest::newRow("margin") << QString() << QStringLiteral("margin");
        // Starts from marked-up text because the format then matters: as plain text the tags are
        // shown as characters and the br tags no longer break lines.
        QTest::newRow("text format")
            << QStringLiteral("marked-up text") << QStringLiteral("plain text format");
        QTest::newRow("word wrap off") << QString() << QStringLiteral("no word wrap");
        // QLabel puts the indent on the edge the alignment names, so top alignment adds the 60
        // pixels to the height. Without an indent this change would move nothing.
        QTest::newRow("alignment beside an indent")
            << QStringLiteral("indent") << QStringLiteral("top alignment");
    }
    void heightFollowsEveryChange() {
        QFETCH(QString, before);
        QFETCH(QString, change);
        const QString words =
            QStringLiteral("یک میلیون و دویست و سی و چهار هزار و پانصد و شصت و هفت تومان");
        // Takes a QLabel reference, so the setters that are not virtual run as QLabel's own for
        // both labels.
        const auto apply = [&words](const QString& step, QLabel& label) {
            if (step == QLatin1String("longer text")) {
                label.setText(words + QLatin1Char(' ') + words + QLatin1Char(' ') + words);
            } else if (step == QLatin1String("shorter text")) {
                label.setText(QStringLiteral("صفر"));
            } else if (step == QLatin1String("larger font")) {
                QFont font = label.font();
                font.setPointSizeF(font.pointSizeF() * 2);
                label.setFont(font);
            } else if (step == QLatin1String("margins")) {
                label.setContentsMargins(30, 20, 30, 20);
            } else if (step == QLatin1String("style sheet padding")) {
                label.setStyleSheet(QStringLiteral("padding: 12px 40px;"));
            } else if (step == QLatin1String("indent")) {
                label.setIndent(60);
            } else if (step == QLatin1String("margin")) {
                label.setMargin(25);
            } else if (step == QLatin1String("marked-up text")) {
                label.setText(QStringLiteral("<b>%1</b><br><br>%1").arg(words));
            } else if (step == QLatin1String("plain text format")) {
                label.setTextFormat(Qt::PlainText);
            } else if (step == QLatin1String("no word wrap")) {
                label.setWordWrap(false);
            } else if (step == QLatin1String("top alignment")) {
                label.setAlignment(Qt::AlignTop);
            } else {
                // A misspelt step fails the row; otherwise both labels would stay unchanged and
                // still agree.
                QFAIL(qPrintable(QStringLiteral("no step named ") + step));
            }
        };
        WrappedLabel cached(words);
        QLabel plain(words);
        // A QLabel does not wrap by default, so the reference label has to be told to.
        plain.setWordWrap(true);
        if (!before.isEmpty()) {
            apply(before, cached);
            apply(before, plain);
        }
        // From narrow to wide, so the same words break into different numbers of lines and an
        // answer kept for one width cannot serve for another.
        const QList<int> widths = {120, 300, 900};
        for (const int width : widths) {
            QCOMPARE(cached.heightForWidth(width), plain.heightForWidth(width));
        }

        apply(change, cached);
        apply(change, plain);
        // Neither label is shown, so polishing is asked for by hand; the style sheet's padding has
        // to be in effect before the heights are read.
        cached.ensurePolished();
        plain.ensurePolished();
        for (const int width : widths) {
            QCOMPARE(cached.heightForWidth(width), plain.heightForWidth(width));
        }
    }
};

QTEST_MAIN(WrappedLabelTest)
#include "wrapped_label_test.moc"
