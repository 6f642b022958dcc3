#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include "components/number_entry.h"
#include "screens/invoice/counter/counter_key_handler.h"
#include "screens/invoice/counter/line_edit_dialog.h"
#include "support/typing.h"

// The counter's line dialogs take what a person types and nothing a scanner types into them: a
// burst of a barcode leaves the input as it was, held by nothing, and the dialog open.
// unity: alone (a program of its own: it types into a shown dialog)

class LineEditDialogTest : public QObject {
    Q_OBJECT
private slots:
    void scannerBurstLeavesNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("held");
        QTest::newRow("a code into the discount") << "percent"
                                                  << "6260000000017" << false << "20" << false;
        QTest::newRow("a code into the quantity") << "count"
                                                  << "6260000000017" << false << "3" << false;
        QTest::newRow("a discount typed") << "percent"
                                          << "15" << true << "15" << false;
        // Kept as typed: never 15 shown beside the refusal that names 100.
        QTest::newRow("a discount above 100 typed is refused and held")
            << "percent"
            << "150" << false << "150" << true;
        QTest::newRow("a quantity typed") << "count"
                                          << "999" << true << "999" << false;
    }
    void scannerBurstLeavesNothing() {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, text);
        QFETCH(bool, held);
        LineEditDialog::Options options;
        options.rule = kind == "percent" ? numberentry::percent() : numberentry::count();
        options.value = kind == "percent" ? QStringLiteral("20") : QStringLiteral("3");
        LineEditDialog dialog(options);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QSignalSpy done(&dialog, &QDialog::accepted);
        // The person's keys come after a pause; the scanner's all at once, ended by Enter.
        QTest::qWait(CounterKeyHandler::kPauseMs + 50);
        typeText(dialog.input(), typed);
        QTest::keyClick(dialog.input(), Qt::Key_Return);
        QCOMPARE(done.size() == 1, accepted);
        QCOMPARE(dialog.input()->text(), text);
        QCOMPARE(NumberEntry::isRefused(dialog.input()), held);
    }
};

QTEST_MAIN(LineEditDialogTest)
#include "line_edit_dialog_test.moc"
