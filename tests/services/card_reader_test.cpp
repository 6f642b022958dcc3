/*
 * Checks the amount to charge now against a table: a cash sale takes both discounts off the total,
 * a credit sale charges only its cash part, and neither goes below 0.
 */
#include <QtTest>

#include "services/card_reader.h"

class CardReaderTest : public QObject {
    Q_OBJECT
private slots:
    void amountDueNow_data() {
        QTest::addColumn<double>("total");
        QTest::addColumn<qint64>("off");
        QTest::addColumn<qint64>("clubOff");
        QTest::addColumn<bool>("credit");
        QTest::addColumn<qint64>("cashPart");
        QTest::addColumn<qint64>("amount");
        // The LL suffixes matter: a value must have exactly its column's type, here qint64.
        QTest::newRow("cash: both discounts off")
            << 30000.0 << 1000LL << 500LL << false << 0LL << 28500LL;
        QTest::newRow("cash: fraction dropped") << 1000.9 << 0LL << 0LL << false << 0LL << 1000LL;
        // 1,000 less 1,300 would be -300, which becomes 0.
        QTest::newRow("cash: discounts beyond the total")
            << 1000.0 << 800LL << 500LL << false << 0LL << 0LL;
        QTest::newRow("credit: the cash part")
            << 30000.0 << 1000LL << 500LL << true << 8000LL << 8000LL;
        QTest::newRow("credit: nothing paid now") << 30000.0 << 0LL << 0LL << true << -5LL << 0LL;
    }
    void amountDueNow() {
        QFETCH(double, total);
        QFETCH(qint64, off);
        QFETCH(qint64, clubOff);
        QFETCH(bool, credit);
        QFETCH(qint64, cashPart);
        // QTEST compares the result with the current row's "amount" column.
        QTEST(cardreader::amountDueNow(total, off, clubOff, credit, cashPart), "amount");
    }
};

QTEST_MAIN(CardReaderTest)
#include "card_reader_test.moc"
