#include "screens/invoice/counter/wrapped_label.h"

#include <QtTest>

// The wrapped label answers from what it measured before; after any change that moves the text's
// lines it must answer as a plain wrapped label measuring afresh would.
class WrappedLabelTest : public QObject {
    Q_OBJECT
private slots:
    void heightFollowsEveryChange_data() {
        QTest::addColumn<QString>("change");
        for (const char* change :
             {"longer text", "shorter text", "larger font", "margins", "style sheet padding"}) {
            QTest::newRow(change) << QString::fromLatin1(change);
        }
    }
    void heightFollowsEveryChange() {
        QFETCH(QString, change);
        const QString words =
            QStringLiteral("یک میلیون و دویست و سی و چهار هزار و پانصد و شصت و هفت تومان");
        WrappedLabel cached(words);
        QLabel plain(words);
        plain.setWordWrap(true);
        const QList<int> widths = {120, 300, 900};
        for (const int width : widths) {
            QCOMPARE(cached.heightForWidth(width), plain.heightForWidth(width));
        }

        const auto apply = [&change, &words](QLabel& label) {
            if (change == QLatin1String("longer text")) {
                label.setText(words + QLatin1Char(' ') + words + QLatin1Char(' ') + words);
            } else if (change == QLatin1String("shorter text")) {
                label.setText(QStringLiteral("صفر"));
            } else if (change == QLatin1String("larger font")) {
                QFont font = label.font();
                font.setPointSizeF(font.pointSizeF() * 2);
                label.setFont(font);
            } else if (change == QLatin1String("margins")) {
                label.setContentsMargins(30, 20, 30, 20);
            } else {
                label.setStyleSheet(QStringLiteral("padding: 12px 40px;"));
            }
        };
        apply(cached);
        apply(plain);
        cached.ensurePolished();
        plain.ensurePolished();
        for (const int width : widths) {
            QCOMPARE(cached.heightForWidth(width), plain.heightForWidth(width));
        }
    }
};

QTEST_MAIN(WrappedLabelTest)
#include "wrapped_label_test.moc"
