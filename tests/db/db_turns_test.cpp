/*
 * Drives the daily queue numbers of QueueNumberStore against a real SQLite file while a fake clock
 * decides what "now" is. The state under test is one Settings row: currentTurn holds the last
 * number given out and lastTurnResetDate the cycle it belongs to. Most tests make a new store
 * object for each call, so whatever carries over must have gone through that row. Each test starts
 * at noon on 2025-03-07 in a fresh database, then moves the clock or edits the row by hand and
 * checks which number comes next.
 */
#include "db/db.h"
#include "platform/clock.h"
#include "support/test_env.h"
#include "db/account_store.h"
#include "db/queue_number_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"
#include "support/invoice_builder.h"

#include <QtTest>

// Daily queue numbers under a settable clock.
class DbTurnsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("db-turns"))));
        _clock.set(QDateTime(QDate(2025, 3, 7), QTime(12, 0)));
        DB::instance().setClock(&_clock);
    }
    // The shared DB instance outlives this test object and holds a pointer to its _clock, so the
    // clock is detached here; otherwise the pointer would dangle once the object is gone.
    void cleanup() {
        DB::instance().setClock(nullptr);
        DB::instance().close();
    }

    // Qt Test pairs a slot with its rows through the _data suffix and runs init and cleanup around
    // each row, so no row sees the Settings left by the one before.
    void cycleDate_data();
    void cycleDate();
    void numbersRunWithinTheDayAndRestartAfterMidnight();
    void resetTimeBoundary();
    void emptyTableMakesTheRow();
    void resetStartsAgain();
    void broadcastRaisesOnlyWhenGreater();
    void broadcastOfCurrentCycleCarriesItsDate();
    void broadcastOfOlderCycleIsJustRaised();
    void downloadedNumberTakesItsCycleFromTheSales_data();
    void downloadedNumberTakesItsCycleFromTheSales();
    void setCurrentTurnOnEmptyTable();
    void resetTimeReadAndWrite();
    void storedRealIsCut();

private:
    // The DB holds its address from init to cleanup, so tests just set or advance it and need not
    // register it again.
    FakeClock _clock;
};

// The cycle's date is today once the reset time is reached and the day before until then. The rows
// cover both sides of that edge and reset texts that are not plain HH:MM.
void DbTurnsTest::cycleDate_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("resetTime");
    QTest::addColumn<QString>("expected");
    const QDate day(2025, 3, 7);
    QTest::newRow("midnight reset, any time is today") << QDateTime(day, QTime(0, 0)) << "00:00"
                                                       << "2025-03-07";
    // Seconds count: 06:29:59 is still before 06:30, so the cycle is that of 2025-03-06.
    QTest::newRow("one second before 06:30 is yesterday")
        << QDateTime(day, QTime(6, 29, 59)) << "06:30"
        << "2025-03-06";
    QTest::newRow("exactly 06:30 is today") << QDateTime(day, QTime(6, 30)) << "06:30"
                                            << "2025-03-07";
    // A text without minutes counts as the full hour, so "7" is 07:00: 06:59 falls before it and
    // 07:00 does not.
    QTest::newRow("no colon: seven o'clock") << QDateTime(day, QTime(6, 59)) << "7"
                                             << "2025-03-06";
    QTest::newRow("no colon, after seven") << QDateTime(day, QTime(7, 0)) << "7"
                                           << "2025-03-07";
    // A bad hour drops the minutes too. Were "ab:30" read as 00:30, the time 00:00 would come
    // before it and give 2025-03-06.
    QTest::newRow("hour not a number: midnight") << QDateTime(day, QTime(0, 0)) << "ab:30"
                                                 << "2025-03-07";
    // Here the good hour is kept and only the minutes become zero, so 07:59 is still before 08:00.
    QTest::newRow("minute not a number: eight o'clock") << QDateTime(day, QTime(7, 59)) << "8:xx"
                                                        << "2025-03-06";
    QTest::newRow("minute not a number, at eight") << QDateTime(day, QTime(8, 0)) << "8:xx"
                                                   << "2025-03-07";
    // No time of day reaches 24:00, so even 23:59:59 belongs to the day before.
    QTest::newRow("hour 24 is always yesterday") << QDateTime(day, QTime(23, 59, 59)) << "24:00"
                                                 << "2025-03-06";
    QTest::newRow("empty text is midnight") << QDateTime(day, QTime(0, 0)) << ""
                                            << "2025-03-07";
    // Only 06:30 is used. If the extra pieces spoiled the whole text it would fall back to
    // midnight, and 06:00 would count as today.
    QTest::newRow("extra pieces ignored") << QDateTime(day, QTime(6, 0)) << "06:30:15:99"
                                          << "2025-03-06";
    QTest::newRow("first of the month falls back across months")
        << QDateTime(QDate(2025, 3, 1), QTime(5, 0)) << "06:00"
        << "2025-02-28";
}

// Checks the rule twice: through the static function with the time passed in, then through a store
// that takes the time from the DB's clock. Both must agree.
void DbTurnsTest::cycleDate() {
    QFETCH(QDateTime, now);
    QFETCH(QString, resetTime);
    QFETCH(QString, expected);
    QCOMPARE(QueueNumberStore::turnCycleDateAt(now, resetTime), expected);
    _clock.set(now);
    QCOMPARE(QueueNumberStore(DB::instance())._getCurrentTurnCycleDate(resetTime), expected);
}

void DbTurnsTest::numbersRunWithinTheDayAndRestartAfterMidnight() {
    DB& db = DB::instance();
    QCOMPARE(QueueNumberStore(db).getNextTurn(), 1);
    QCOMPARE(QueueNumberStore(db).getNextTurn(), 2);
    _clock.set(QDateTime(QDate(2025, 3, 7), QTime(23, 59, 59)));
    QCOMPARE(QueueNumberStore(db).getNextTurn(), 3);
    // One second moves the clock to 00:00:00 on 2025-03-08, exactly the default reset time, so the
    // count restarts at 1.
    _clock.advanceSeconds(1);
    QCOMPARE(QueueNumberStore(db).getNextTurn(), 1);
    // Giving out the first number of a cycle also stores that cycle's date; without it the next
    // call would restart at 1 again.
    QCOMPARE(db.selectValue(QStringLiteral("SELECT lastTurnResetDate FROM Settings")).toString(),
             QStringLiteral("2025-03-08"));
}

void DbTurnsTest::resetTimeBoundary() {
    DB& db = DB::instance();
    QVERIFY(QueueNumberStore(db).updateTurnResetTime(QStringLiteral("06:30")));
    // With the reset at 06:30, 22:00 belongs to the cycle of 2025-03-07, and so does 06:29:59 the
    // next morning, which therefore gets number 3. At 06:30 the cycle becomes 2025-03-08.
    _clock.set(QDateTime(QDate(2025, 3, 7), QTime(22, 0)));
    QCOMPARE(QueueNumberStore(db).getNextTurn(), 1);
    QCOMPARE(QueueNumberStore(db).getNextTurn(), 2);
    // Past midnight but before the reset: still the evening's cycle.
    _clock.set(QDateTime(QDate(2025, 3, 8), QTime(6, 29, 59)));
    QCOMPARE(QueueNumberStore(db).getNextTurn(), 3);
    _clock.set(QDateTime(QDate(2025, 3, 8), QTime(6, 30)));
    QCOMPARE(QueueNumberStore(db).getNextTurn(), 1);
}

void DbTurnsTest::emptyTableMakesTheRow() {
    DB& db = DB::instance();
    QCOMPARE(QueueNumberStore(db).getNextTurn(), 1);
    const auto row = db.selectFirst(QStringLiteral("SELECT * FROM Settings"));
    QVERIFY(row);
    QCOMPARE(row->value("id").toInt(), 1);
    QCOMPARE(row->value("activePastPrice").toInt(), 1);
    // The row keeps the number just given out, not the one to give next.
    QCOMPARE(row->value("currentTurn").toInt(), 1);
}

void DbTurnsTest::resetStartsAgain() {
    DB& db = DB::instance();
    // Only moves the counter to 5, so that the reset below has something to clear.
    for (int i = 0; i < 5; ++i) {
        QueueNumberStore(db).getNextTurn();
    }
    QVERIFY(QueueNumberStore(db).resetTurn());
    QCOMPARE(QueueNumberStore(db).getCurrentTurn(), 0);
    QCOMPARE(QueueNumberStore(db).getNextTurn(), 1);
    // A reset on an empty table makes the row.
    QVERIFY(AccountStore(db).clearDatabase());
    QVERIFY(QueueNumberStore(db).resetTurn());
    // A manual reset stamps the current cycle's date along with the zero.
    QCOMPARE(db.selectValue(QStringLiteral("SELECT lastTurnResetDate FROM Settings")).toString(),
             QStringLiteral("2025-03-07"));
    QCOMPARE(QueueNumberStore(db).getNextTurn(), 1);
}

void DbTurnsTest::broadcastRaisesOnlyWhenGreater() {
    DB& db = DB::instance();
    QVERIFY(SettingsStore(db).insertDefaultSettings());
    QVERIFY(QueueNumberStore(db).setCurrentTurn(7));
    // No cycle date is passed here, so only the numbers are compared. A smaller number changes
    // nothing, yet the call still reports success.
    QVERIFY(QueueNumberStore(db).updateCurrentTurnIfGreater(5));
    QCOMPARE(QueueNumberStore(db).getCurrentTurn(), 7);
    // Puts the row in yesterday's cycle while the clock says 2025-03-07, to show that a raise from
    // 3 to 5 without a date leaves the stored date alone.
    QVERIFY(db.exec(QStringLiteral("UPDATE Settings SET currentTurn = 3, lastTurnResetDate = ?"),
                    {QStringLiteral("2025-03-06")}));
    QVERIFY(QueueNumberStore(db).updateCurrentTurnIfGreater(5));
    QCOMPARE(QueueNumberStore(db).getCurrentTurn(), 5);
    QCOMPARE(db.selectValue(QStringLiteral("SELECT lastTurnResetDate FROM Settings")).toString(),
             QStringLiteral("2025-03-06"));
    // No row is made by a raise.
    QVERIFY(AccountStore(db).clearDatabase());
    // With no row to raise this is still a success, and the count below shows that none was
    // inserted.
    QVERIFY(QueueNumberStore(db).updateCurrentTurnIfGreater(9));
    QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM Settings")).toInt(), 0);
}

void DbTurnsTest::broadcastOfCurrentCycleCarriesItsDate() {
    // Yesterday this device gave out up to 40. After the reset another device sells numbers
    // 1 and 2 of the new cycle; this device must continue at 3, not give 1 again.
    DB& db = DB::instance();
    _clock.set(QDateTime(QDate(2025, 3, 6), QTime(20, 0)));
    QVERIFY(QueueNumberStore(db).setCurrentTurn(39));
    // setCurrentTurn does not write a date, so it is set by hand; without it the next call would
    // see a foreign cycle and give 1 instead of 40.
    QVERIFY(db.exec(QStringLiteral("UPDATE Settings SET lastTurnResetDate = '2025-03-06'")));
    QCOMPARE(QueueNumberStore(db).getNextTurn(), 40);
    _clock.set(QDateTime(QDate(2025, 3, 7), QTime(9, 0)));
    const QString today = QueueNumberStore(db).currentTurnCycleDate();
    QCOMPARE(today, QStringLiteral("2025-03-07"));
    // The passed cycle is newer than the stored 2025-03-06, so 1 replaces 40 although it is
    // smaller. After that the row is in today's cycle and numbers only go up: 1, then 2.
    QVERIFY(QueueNumberStore(db).updateCurrentTurnIfGreater(1, today));
    QVERIFY(QueueNumberStore(db).updateCurrentTurnIfGreater(2, today));
    QCOMPARE(QueueNumberStore(db).getCurrentTurn(), 2);
    QCOMPARE(QueueNumberStore(db).getNextTurn(), 3);
    // A later, bigger number of the same cycle still raises; a smaller one does not lower.
    QVERIFY(QueueNumberStore(db).updateCurrentTurnIfGreater(8, today));
    QVERIFY(QueueNumberStore(db).updateCurrentTurnIfGreater(4, today));
    QCOMPARE(QueueNumberStore(db).getNextTurn(), 9);
}

void DbTurnsTest::broadcastOfOlderCycleIsJustRaised() {
    DB& db = DB::instance();
    QCOMPARE(QueueNumberStore(db).getNextTurn(), 1);  // Today's cycle, number 1.
    // A replayed sale of yesterday with number 30 must not claim today's cycle.
    QVERIFY(QueueNumberStore(db).updateCurrentTurnIfGreater(30, QStringLiteral("2025-03-06")));
    // The number is raised from 1 to 30 although the sale is from an older cycle, but the stored
    // date stays today's.
    QCOMPARE(QueueNumberStore(db).getCurrentTurn(), 30);
    QCOMPARE(db.selectValue(QStringLiteral("SELECT lastTurnResetDate FROM Settings")).toString(),
             QStringLiteral("2025-03-07"));
    // ...and a smaller number of yesterday changes nothing.
    QVERIFY(QueueNumberStore(db).updateCurrentTurnIfGreater(3, QStringLiteral("2025-03-06")));
    QCOMPARE(QueueNumberStore(db).getCurrentTurn(), 30);
}

// A device that signs in takes the store's number from the download: the last one given out
// since the queue's last reset (daily or manual), so it is this cycle's whatever the downloaded
// sales carry (a sale's number may be from before a manual reset). Only when the download names
// no number do the sales of this cycle say how far the day has gone. Numbers given out today by
// the other devices are never given again here, also after a replayed older sale of today.
void DbTurnsTest::downloadedNumberTakesItsCycleFromTheSales_data() {
    // All rows run at noon on 2025-03-07 with the reset at 06:30, so the current cycle is
    // 2025-03-07. The next column is the number given out after the download and any replay.
    QTest::addColumn<QString>("saleDate");
    QTest::addColumn<QString>("saleTime");
    QTest::addColumn<int>("saleTurn");
    QTest::addColumn<int>("storeTurn");  // -1: the download names none
    QTest::addColumn<int>("replayed");   // a sale of today replayed after the download, 0: none
    QTest::addColumn<int>("next");
    QTest::newRow("numbers given out today") << "2025-03-07"
                                             << "09:10" << 8 << 9 << 0 << 10;
    // This row fails if taking the store's number leaves the old date in place: the replayed 4
    // would then open today's cycle and the next number would be 5, not 10.
    QTest::newRow("today's, then an earlier one of today replayed") << "2025-03-07"
                                                                    << "09:10" << 8 << 9 << 4 << 10;
    QTest::newRow("the store's number stands over a sale without one")
        << "2025-03-07"
        << "09:10" << 0 << 9 << 0 << 10;
    QTest::newRow("the store's number stands over yesterday's sales")
        << "2025-03-06"
        << "21:00" << 9 << 3 << 0 << 4;
    // A store number of 0 is a real answer, unlike -1. It says the queue was just reset, so the
    // sale numbered 21 is ignored and the next number is 1.
    QTest::newRow("a sale of today before a manual reset does not raise it")
        << "2025-03-07"
        << "09:10" << 21 << 0 << 0 << 1;
    QTest::newRow("none named: today's sales") << "2025-03-07"
                                               << "09:10" << 8 << -1 << 0 << 9;
    QTest::newRow("none named: a sale today without a number") << "2025-03-07"
                                                               << "09:10" << 0 << -1 << 0 << 1;
    QTest::newRow("none named: yesterday's numbers only") << "2025-03-06"
                                                          << "21:00" << 9 << -1 << 0 << 1;
    // The sale carries today's date, but 06:10 is before 06:30, so it belongs to the cycle of
    // 2025-03-06 and its 9 is not counted.
    QTest::newRow("none named: today before the reset is yesterday's cycle")
        << "2025-03-07"
        << "06:10" << 9 << -1 << 0 << 1;
}

void DbTurnsTest::downloadedNumberTakesItsCycleFromTheSales() {
    QFETCH(QString, saleDate);
    QFETCH(QString, saleTime);
    QFETCH(int, saleTurn);
    QFETCH(int, storeTurn);
    QFETCH(int, replayed);
    QFETCH(int, next);
    DB& db = DB::instance();
    // The row as the download's summary left it, an older cycle's number put back over it.
    QVERIFY(SettingsStore(db).insertDefaultSettings(9, QStringLiteral("06:30")));
    // The stale 30 must not leak into the result: with a store number of 9 the next is 10, neither
    // 31 nor 1.
    QVERIFY(
        db.exec(QStringLiteral("UPDATE Settings SET currentTurn = 30, lastTurnResetDate = "
                               "'2025-03-06'")));
    QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(
        InvoiceBuilder(1).date(saleDate).time(saleTime).turn(saleTurn)));
    // Only a negative value becomes nullopt; 0 has to arrive as a named number.
    QVERIFY(QueueNumberStore(db).takeStoreTurn(storeTurn < 0 ? std::nullopt
                                                             : std::optional<int>(storeTurn)));
    if (replayed > 0) {
        QVERIFY(QueueNumberStore(db).updateCurrentTurnIfGreater(
            replayed, QueueNumberStore(db).currentTurnCycleDate()));
    }
    QCOMPARE(QueueNumberStore(db).getNextTurn(), next);
}

void DbTurnsTest::setCurrentTurnOnEmptyTable() {
    DB& db = DB::instance();
    QVERIFY(QueueNumberStore(db).setCurrentTurn(12));
    QCOMPARE(QueueNumberStore(db).getCurrentTurn(), 12);
    QCOMPARE(db.selectValue(QStringLiteral("SELECT lastTurnResetDate FROM Settings")).toString(),
             QString());
    // The 12 was stored without a cycle date. An empty date does not match today's cycle, so the
    // count restarts instead of going on at 13.
    QCOMPARE(QueueNumberStore(db).getNextTurn(), 1);
}

void DbTurnsTest::resetTimeReadAndWrite() {
    DB& db = DB::instance();
    QCOMPARE(QueueNumberStore(db).getTurnResetTime(), QStringLiteral("00:00"));
    QVERIFY(QueueNumberStore(db).updateTurnResetTime(QStringLiteral(" 05:15 ")));
    // The text is stored just as given, spaces included; trimming happens on reading, where a
    // blank text also turns into 00:00.
    QCOMPARE(db.selectValue(QStringLiteral("SELECT turnResetTime FROM Settings")).toString(),
             QStringLiteral(" 05:15 "));
    QCOMPARE(QueueNumberStore(db).getTurnResetTime(), QStringLiteral("05:15"));
    QVERIFY(QueueNumberStore(db).updateTurnResetTime(QStringLiteral("   ")));
    QCOMPARE(QueueNumberStore(db).getTurnResetTime(), QStringLiteral("00:00"));
}

void DbTurnsTest::storedRealIsCut() {
    DB& db = DB::instance();
    QVERIFY(SettingsStore(db).insertDefaultSettings());
    // SQLite keeps a fraction such as 4.7 even in an integer column. Reading cuts it to 4 rather
    // than rounding to 5, and the next number is 5. The date is today's so that the count goes on
    // instead of restarting.
    QVERIFY(db.exec(QStringLiteral("UPDATE Settings SET currentTurn = 4.7, lastTurnResetDate = ?"),
                    {QStringLiteral("2025-03-07")}));
    QCOMPARE(QueueNumberStore(db).getCurrentTurn(), 4);
    QCOMPARE(QueueNumberStore(db).getNextTurn(), 5);
}

// Runs the slots under a QCoreApplication, without a GUI. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(DbTurnsTest)
#include "db_turns_test.moc"
