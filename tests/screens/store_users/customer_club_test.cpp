/*
 * Tests the customer lottery, first as plain functions and then through its screen. runLottery()
 * filters invoices, gathers them by phone into candidates with one point per invoice, and draws
 * winners by weight; a seeded random source makes each draw repeatable. The screen test is one
 * long scenario in which each step builds on the state left by the one before, so its steps cannot
 * be reordered freely. It draws, enters prizes, catches the outgoing message on the bus and plays
 * back the approval.
 */
#include "bus/bus_events.h"
#include "bus/safe_background_service.h"
#include "db/db.h"
#include "platform/clock.h"
#include "platform/random_source.h"
#include "providers/connecting_state.h"
#include "screens/store_users/customer_club.h"
#include "services/customer_lottery.h"
#include "support/invoice_builder.h"
#include "support/recording_messages.h"
#include "screens/store_users/customer_test_support.h"
#include "support/test_env.h"
#include "db/customer_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using customerclub::LotteryInput;
using customerclub::LotteryInvoice;

using customertest::customer;

namespace {

// Empty dates leave that side of the range open. The default of 10 winners exceeds the number of
// phones in every filter row, so the winners drawn there are exactly those who qualify.
LotteryInput inputOf(const QList<LotteryInvoice>& invoices, const QString& from = {},
                     const QString& to = {}, qint64 minimum = 0, int winners = 10) {
    LotteryInput input;
    input.invoices = invoices;
    input.startDate = from;
    input.endDate = to;
    input.minAmount = minimum;
    input.winnerCount = winners;
    return input;
}

// Sorted because the draw order depends on the random source and the filter tests only ask who was
// drawn.
QStringList phonesOf(const customerclub::LotteryOutcome& outcome) {
    QStringList phones;
    for (const auto& winner : outcome.value) {
        phones.append(winner.phone);
    }
    phones.sort();
    return phones;
}

}  // namespace

class CustomerClubTest : public QObject {
    Q_OBJECT
private slots:
    // Who qualifies: both range ends count, an invoice of exactly the minimum counts, a date
    // without three parts is 1970-01-01 (out when the range has a start, in when it has none).
    void filterRules_data() {
        QTest::addColumn<QList<LotteryInvoice>>("invoices");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<qint64>("minimum");
        QTest::addColumn<QStringList>("winners");
        const QList<LotteryInvoice> edges = {{"0911", "2025-03-01", 100},
                                             {"0912", "2025-03-31", 100},
                                             {"0913", "2025-02-28", 100},
                                             {"0914", "2025-04-01", 100}};
        QTest::newRow("both ends included")
            << edges << "2025-03-01"
            << "2025-03-31" << qint64(0) << QStringList{"0911", "0912"};
        QTest::newRow("no range: every date")
            << edges << ""
            << "" << qint64(0) << QStringList{"0911", "0912", "0913", "0914"};
        // The dates have to be compared as dates. As text, "2025-3-4" would sort after
        // "2025-03-05" because 3 is greater than 0, and 0912 would wrongly be let in.
        QTest::newRow("start only, unpadded stored date")
            << QList<LotteryInvoice>{{"0911", "2025-3-5", 100}, {"0912", "2025-3-4", 100}}
            << "2025-03-05"
            << "" << qint64(0) << QStringList{"0911"};
        QTest::newRow("exact minimum counts, one toman less does not")
            << QList<LotteryInvoice>{{"0911", "2025-03-01", 500000}, {"0912", "2025-03-01", 499999}}
            << ""
            << "" << qint64(500000) << QStringList{"0911"};
        // The slashes leave the first date without three parts at the dashes, so it counts as
        // 1970: before a start in 2000 and therefore out, but before an end in 2030 and therefore
        // in.
        const QList<LotteryInvoice> odd = {{"0911", "2025/03/01", 100},
                                           {"0912", "2025-03-01", 100}};
        QTest::newRow("1970 rule with a start") << odd << "2000-01-01"
                                                << "" << qint64(0) << QStringList{"0912"};
        QTest::newRow("1970 rule without a start")
            << odd << ""
            << "2030-01-01" << qint64(0) << QStringList{"0911", "0912"};
        // An empty date is not given the 1970 rule: its invoice is dropped even when no range is
        // set.
        QTest::newRow("no phone or no date never counts")
            << QList<LotteryInvoice>{{"", "2025-03-01", 100}, {"0912", "", 100}} << ""
            << "" << qint64(0) << QStringList{};
    }
    void filterRules() {
        QFETCH(QList<LotteryInvoice>, invoices);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(qint64, minimum);
        QFETCH(QStringList, winners);
        SeededRandomSource random(7);
        const auto outcome = customerclub::runLottery(inputOf(invoices, from, to, minimum), random);
        // A draw in which nobody qualifies is still a success with an empty list, as the last row
        // expects.
        QVERIFY(outcome.ok);
        QCOMPARE(phonesOf(outcome), winners);
    }

    void pointsTotalsAndDistinctWinners() {
        QList<LotteryInvoice> invoices;
        // Customer c gets c % 4 + 1 invoices of 1000, 2000 and so on. Customer 6, for example, has
        // three, worth 1000 + 2000 + 3000 = 6000.
        for (int c = 0; c < 30; ++c) {
            for (int n = 0; n <= c % 4; ++n) {
                invoices.append({QStringLiteral("09%1").arg(c), "2025-03-01", 1000 * (n + 1)});
            }
        }
        SeededRandomSource random(11);
        // Fewer candidates than asked: all are drawn, each once.
        const auto all = customerclub::runLottery(inputOf(invoices, {}, {}, 0, 100), random);
        QCOMPARE(all.value.size(), 30);
        const QStringList allPhones = phonesOf(all);
        QCOMPARE(QSet<QString>(allPhones.begin(), allPhones.end()).size(), 30);
        for (const auto& winner : all.value) {
            // The phone is "09" followed by c, so the text after the first two characters gives
            // the customer number back.
            const int c = winner.phone.mid(2).toInt();
            QCOMPARE(winner.points, c % 4 + 1);
            // The sum of 1000 to k x 1000 is 1000 x k x (k + 1) / 2 with k = c % 4 + 1; for
            // customer 6 that is 1000 x 3 x 4 / 2 = 6000.
            QCOMPARE(winner.total, qint64(1000 * (c % 4 + 1) * (c % 4 + 2) / 2));
        }
        const auto three = customerclub::runLottery(inputOf(invoices, {}, {}, 0, 3), random);
        QCOMPARE(three.value.size(), 3);
        const QStringList threePhones = phonesOf(three);
        // Putting the phones in a set would shrink it below three if someone had been drawn twice.
        QCOMPARE(QSet<QString>(threePhones.begin(), threePhones.end()).size(), 3);
    }

    // Each pick is weighted by the number of qualifying invoices, not by their amounts.
    void threeInvoicesWinThreeTimesAsOften() {
        const QList<LotteryInvoice> invoices = {{"0911", "2025-03-01", 10},
                                                {"0911", "2025-03-02", 10},
                                                {"0911", "2025-03-03", 10},
                                                {"0922", "2025-03-01", 900000}};
        // One source serves all the draws. A source seeded anew for each of them would repeat the
        // same pick every time.
        SeededRandomSource random(2024);
        int three = 0;
        int one = 0;
        for (int i = 0; i < 10000; ++i) {
            const auto outcome = customerclub::runLottery(inputOf(invoices, {}, {}, 0, 1), random);
            (outcome.value.first().phone == QLatin1String("0911") ? three : one) += 1;
        }
        // 0911 holds 3 of the 4 points, so about 7500 of the 10000 draws should be its own against
        // 2500, a ratio of 3. The tolerance of 0.3 leaves room for chance. Weighting by amount
        // would favour 0922 almost every time.
        const double ratio = double(three) / double(one);
        QVERIFY2(std::abs(ratio - 3.0) <= 0.3, qPrintable(QString::number(ratio)));
    }

    // The quick search picks exactly what the plain walk over the candidates not yet drawn
    // picks for the same numbers.
    void drawMatchesTheWalk() {
        QList<customerclub::LotteryWinner> candidates;
        for (int c = 0; c < 257; ++c) {
            // The points run from 1 to 13, starting with 1, 3 and 5. None is 0, so the remaining
            // sum stays positive as long as someone is left to draw.
            candidates.append({QString::number(c), 0, qint64(1 + (c * 7919) % 13)});
        }
        // Two sources with the same seed give both sides the same numbers, provided drawWinners()
        // asks for one number per pick, below the points still in play.
        SeededRandomSource forDraw(99);
        SeededRandomSource forWalk(99);
        const auto drawn = customerclub::drawWinners(candidates, 257, forDraw);
        QStringList walked;
        QSet<int> chosen;
        qint64 remaining = 0;
        for (const auto& c : candidates) {
            remaining += c.points;
        }
        // Draws everyone, so the comparison also covers the late picks, where most candidates are
        // already skipped.
        while (walked.size() < candidates.size()) {
            // r lies between 0 and remaining - 1. With points 1, 3 and 5, r = 0 picks the first
            // candidate, 1 to 3 the second and 4 to 8 the third.
            const qint64 r = qint64(forWalk.below(quint64(remaining)));
            qint64 running = 0;
            for (int i = 0; i < candidates.size(); ++i) {
                if (chosen.contains(i)) {
                    continue;
                }
                running += candidates.at(i).points;
                if (r < running) {
                    chosen.insert(i);
                    walked.append(candidates.at(i).phone);
                    // A drawn candidate's points leave the sum; otherwise r could land beyond the
                    // last running total and pick nobody.
                    remaining -= candidates.at(i).points;
                    break;
                }
            }
        }
        QStringList drawnPhones;
        for (const auto& w : drawn) {
            drawnPhones.append(w.phone);
        }
        // Neither list is sorted, so the order of the picks has to agree as well.
        QCOMPARE(drawnPhones, walked);
    }

    void dateThatIsNoNumberFailsTheDraw() {
        SeededRandomSource random(1);
        // This date does have three parts, so the 1970 rule does not apply. The part that is no
        // number fails the whole draw with an error, even though no range is set.
        const auto outcome =
            customerclub::runLottery(inputOf({{"0911", "2025-xx-01", 100}}, {}, {}, 0, 1), random);
        QVERIFY(!outcome.ok);
        QVERIFY(outcome.value.isEmpty());
        QVERIFY(!outcome.error.isEmpty());
    }

    // The screen: input refusals, the fall-back start, the prizes, the message sent and the
    // approval of its own winners only.
    void screenFlow() {
        // The database instance is shared by the process, so it is closed and opened again on a
        // fresh directory before anything is stored.
        DB& db = DB::instance();
        db.close();
        QVERIFY(db.open(testenv::freshDir(QStringLiteral("customer-club"))));
        FakeClock clock(QDateTime(QDate(2025, 3, 20), QTime(9, 0)));
        db.setClock(&clock);
        QVERIFY(SettingsStore(db).insertDefaultSettings());
        // lastClubDate is the start that a draw without a range falls back to. Of the invoices
        // below, the one dated 2025-03-10 is just in and the one dated 2025-03-09 just out.
        QVERIFY(
            db.exec(QStringLiteral("INSERT INTO Users (id, userName, userCode, lastClubDate) "
                                   "VALUES (1, '09120000001', 'c', '2025-03-10')")));
        QVERIFY(CustomerStore(db).insertStoreUser(customer(1, "0911")));
        QVERIFY(CustomerStore(db).insertStoreUser(customer(2, "0922")));
        // 0933 has invoices but no customer record; 0944 bought only before the last lottery.
        int id = 1;
        for (const auto& [phone, date] : QList<QPair<QString, QString>>{{"0911", "2025-03-10"},
                                                                        {"0922", "2025-03-15"},
                                                                        {"0933", "2025-03-12"},
                                                                        {"0944", "2025-03-09"}}) {
            QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(
                InvoiceBuilder(id++).phone(phone).date(date).finalPrice(600000)));
        }

        SafeBackgroundService bus;
        ConnectingState link;
        link.setTextMain(ConnectingState::onlineText());
        QStringList shown;
        QStringList sent;
        // Catches what the screen hands over for sending, so the message can be read without a
        // server.
        auto sending = bus.on(busevent::sendMessage, [&](const QVariantMap& data) {
            sent.append(data.value("message").toString());
        });
        InvoiceScreenServices services;
        services.bus = &bus;
        services.connection = &link;
        RecordingMessages messages;
        // Collects the texts in order, so shown.last() is the reply to the latest action.
        messages.onShown = [&shown](const ShownMessage& message) { shown.append(message.text); };
        CustomerClub club(DB::instance(), services);
        club.setRandomSource(std::make_shared<SeededRandomSource>(5));
        club.resize(900, 900);
        club.show();

        for (const QString& count : {QString(), QStringLiteral("0"), QStringLiteral("x")}) {
            club.winnerCountField()->setText(count);
            club.startLottery();
            QCOMPARE(shown.last(),
                     QStringLiteral("تعداد برنده‌ها معتبر نیست!"));
            // A refused count must not leave the drawing flag set; no event loop runs before this
            // check.
            QVERIFY(!club.isDrawing());
        }
        // A minimum that is no number counts as 0; with no range the start is the last lottery.
        club.winnerCountField()->setText(QStringLiteral("5"));
        club.minAmountField()->setText(QStringLiteral(","));
        club.startLottery();
        // The draw ends later than startLottery() returns, so the winners are read only after the
        // flag has cleared.
        QTRY_VERIFY(!club.isDrawing());
        QStringList drawn;
        for (const auto& winner : club.winners()) {
            drawn.append(winner.drawn.phone);
        }
        drawn.sort();
        // Five winners were asked for but only three phones qualify, so all three are drawn,
        // including 0933, which has no customer record.
        QCOMPARE(drawn, (QStringList{"0911", "0922", "0933"}));

        // Any prize below 1 blocks all; winners and typed prizes stay.
        club.winners().at(0).controller->setText(QStringLiteral("50,000"));
        // Only the first winner has a prize by now; the empty fields of the other two are enough
        // to stop the whole message.
        club.finalizePrizes();
        QCOMPARE(
            shown.last(),
            QStringLiteral(
                "برای همه‌ی برنده‌ها مبلغ جایزه معتبر وارد کنید!"));
        QCOMPARE(club.winners().at(0).controller->text(), QStringLiteral("50,000"));
        // A message on its way through the event loop would arrive here, so an empty list
        // afterwards really means that none was sent.
        QCoreApplication::processEvents();
        QVERIFY(sent.isEmpty());
        for (const auto& winner : club.winners()) {
            winner.controller->setText(QStringLiteral("50,000"));
        }
        // The link down: nothing goes.
        link.setTextMain(QString());
        club.finalizePrizes();
        QCOMPARE(shown.last(), QStringLiteral("ارتباط با سرور برقرار نیست"));
        QCoreApplication::processEvents();
        QVERIFY(sent.isEmpty());
        link.setTextMain(ConnectingState::onlineText());
        club.finalizePrizes();
        // The winner without a customer record is named, the others are sent.
        QVERIFY(shown.contains(QStringLiteral(
            "برای این شماره‌ها مشتری ثبت نشده است: 0933")));
        QTRY_COMPARE(sent.size(), 1);
        // The prizes were typed as "50,000" and have to leave as the number 50000, without the
        // separator.
        const QJsonObject message = QJsonDocument::fromJson(sent.first().toUtf8()).object();
        // QJsonObject returns its keys sorted, so this list does not depend on the order in which
        // they were written.
        QCOMPARE(message.keys(), (QStringList{"details", "type"}));
        QCOMPARE(message.value("type").toString(), QStringLiteral("updateWinnersLottery"));
        // Rebuilds the sent list in its own order, to be played back below as the server's
        // approval.
        QVariantList details;
        QSet<qint64> ids;
        for (const QJsonValue& entry : message.value("details").toArray()) {
            QCOMPARE(entry.toObject().value("discount").toInteger(), 50000);
            ids.insert(entry.toObject().value("userId").toInteger());
            details.append(QVariantMap{{"userId", entry.toObject().value("userId").toInteger()},
                                       {"discount", 50000}});
        }
        // Compared as a set because the order of the winners follows the draw. The ids are those
        // of the customers 0911 and 0922.
        QCOMPARE(ids, (QSet<qint64>{1, 2}));
        // Sending alone does not finish the round: the button stays disabled until the approval
        // arrives.
        QVERIFY(club.isFinalizing());
        QVERIFY(!club.finalButton()->isEnabled());

        // Another device's lottery is not this screen's answer.
        bus.invoke(busevent::approvedUpdateWinnersLottery,
                   {{"details", QVariantList{QVariantMap{{"userId", 9}, {"discount", 1}}}}});
        QCoreApplication::processEvents();
        QVERIFY(club.isFinalizing());
        // The foreign approval for customer 9 must not clear anything, so all three winners, 0933
        // included, are still listed.
        QCOMPARE(club.winners().size(), 3);
        bus.invoke(busevent::approvedUpdateWinnersLottery, {{"details", details}});
        QTRY_VERIFY(!club.isFinalizing());
        QVERIFY(club.winners().isEmpty());
        QCOMPARE(
            shown.last(),
            QStringLiteral(
                "🎉 جوایز ثبت شدند و تاریخ آخرین قرعه‌کشی به‌روز شد."));

        // Only unknown winners: the warning, and no empty list is sent.
        club.setRange(QDate(2025, 3, 12), QDate(2025, 3, 12));
        // The range is the single day 2025-03-12, on which only 0933 bought something.
        club.startLottery();
        QTRY_VERIFY(!club.isDrawing());
        QCOMPARE(club.winners().size(), 1);
        club.winners().at(0).controller->setText(QStringLiteral("1000"));
        club.finalizePrizes();
        QCOMPARE(shown.last(),
                 QStringLiteral(
                     "برای این شماره‌ها مشتری ثبت نشده است: 0933"));
        QCoreApplication::processEvents();
        // Still the one message from the first round. As no approval will follow, the screen must
        // not be left waiting for one either.
        QCOMPARE(sent.size(), 1);
        QVERIFY(!club.isFinalizing());

        // Nobody in range; then a stored date that is no date fails the draw and clears the flag.
        club.setRange(QDate(2024, 1, 1), QDate(2024, 1, 2));
        club.startLottery();
        QTRY_VERIFY(!club.isDrawing());
        QCOMPARE(
            shown.last(),
            QStringLiteral(
                "هیچ کاربری با شرایط فیلتر شما واجد شرایط قرعه‌کشی نشد!"));
        // Invoice 1 is the one of 0911. The range set above is still in force, and the unreadable
        // date fails the draw instead of merely falling outside it.
        QVERIFY(
            db.exec(QStringLiteral("UPDATE StoreMainInvoices SET date = '2025-aa-01' "
                                   "WHERE id = 1")));
        club.startLottery();
        QTRY_VERIFY(!club.isDrawing());
        // Only the beginning is fixed, because the rest of the text carries the error's own
        // wording.
        QVERIFY2(
            shown.last().startsWith(QStringLiteral("خطا در انجام قرعه‌کشی: ")),
            qPrintable(shown.last()));
        QVERIFY(club.winners().isEmpty());

        // No invoice with a phone at all.
        QVERIFY(db.exec(QStringLiteral("UPDATE StoreMainInvoices SET phone = ''")));
        // Invoice 1 still has its unreadable date, yet the answer is the one about phones:
        // invoices without a phone are set aside before a date can fail the draw.
        club.startLottery();
        QTRY_VERIFY(!club.isDrawing());
        QCOMPARE(shown.last(), QStringLiteral("هیچ فاکتوری با شماره تلفن ثبت نشده است!"));
        // The clock is a local object and the database instance outlives this test, so the pointer
        // to it must be taken back before the function returns.
        db.setClock(nullptr);
    }
};

QTEST_MAIN(CustomerClubTest)
#include "customer_club_test.moc"
