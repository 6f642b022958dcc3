/*
 * Checks the rules for a group message, from measuring and cutting its text, through choosing
 * customers by date and refusing a send, to the balance left afterwards, and then the reading of
 * the report list that comes back. The rules are called as plain functions with the day and the
 * balance passed in, so the results don't depend on the clock or an account. Cost runs through
 * several of the tests: it is parts times recipients, and a marker for an unlimited balance
 * switches it off. The Persian texts are compared whole, so a change of wording in the models must
 * be made here as well.
 */
#include "models/group_sms_rules.h"
#include "models/sms_report_model.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace groupsms;

class GroupSmsRulesTest : public QObject {
    Q_OBJECT
private slots:
    void lengthAndCut_data();
    void lengthAndCut();
    void presetBounds();
    void sendChecksInOrder_data();
    void sendChecksInOrder();
    void balanceAndLimit();
    void reportEntries();
};

void GroupSmsRulesTest::lengthAndCut_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("characters");
    QTest::addColumn<int>("parts");
    QTest::addColumn<bool>("cut");
    // An empty text still counts as one part, not zero.
    QTest::newRow("empty") << QString() << 0 << 1 << false;
    QTest::newRow("62") << QString(62, QChar(0x0633)) << 62 << 1 << false;
    // A part holds 62 characters for Latin letters as well as Persian ones, so the 63rd opens a
    // second part.
    QTest::newRow("63") << QString(63, QLatin1Char('a')) << 63 << 2 << false;
    QTest::newRow("310 stays") << QString(310, QChar(0x0633)) << 310 << 5 << false;
    // The longest text left alone is 310, or 5 x 62, but a longer one is cut to 309, one below
    // that limit.
    QTest::newRow("311 is cut to 309") << QString(311, QLatin1Char('a')) << 309 << 5 << true;
    // An emoji is two UTF-16 units.
    QTest::newRow("emoji") << QString::fromUtf8("🎉") << 2 << 1 << false;
}

void GroupSmsRulesTest::lengthAndCut() {
    QFETCH(QString, text);
    QFETCH(int, characters);
    QFETCH(int, parts);
    QFETCH(bool, cut);
    const Limited limited = limitText(text);
    QCOMPARE(limited.cut, cut);
    // The length is taken after the cut, which is why the row of 311 letters expects 309.
    const Length length = lengthOf(limited.text);
    QCOMPARE(length.characters, characters);
    QCOMPARE(length.parts, parts);
}

void GroupSmsRulesTest::presetBounds() {
    const QDate today(2025, 3, 7);
    // The spans count days, not calendar months: 30 days before 7 March 2025 is 5 February, and
    // 180 days before it is 8 September 2024.
    QMap<QString, QPair<QString, QString>> expected = {
        {QStringLiteral(
             "مشتری‌هایی که در ماه گذشته خرید کرده‌اند"),
         {"2025-02-05", "2025-03-07"}},
        {QStringLiteral(
             "مشتری‌هایی که در ۶ ماه گذشته خرید کرده‌اند"),
         {"2024-09-08", "2025-03-07"}},
        {QStringLiteral("مشتری‌های امروز"), {"2025-03-07", "2025-03-07"}},
        {QStringLiteral("مشتری‌های دیروز"), {"2025-03-06", "2025-03-06"}},
    };
    QCOMPARE(presets().size(), 10);
    // Presets are found by their label, and one that matches nothing is passed over, so the
    // counter proves that the four expected ones were really met.
    int checked = 0;
    for (const Preset& preset : presets()) {
        if (expected.contains(preset.label)) {
            const Bounds bounds = boundsOf(preset, today);
            QCOMPARE(bounds.from, expected.value(preset.label).first);
            QCOMPARE(bounds.to, expected.value(preset.label).second);
            ++checked;
        }
    }
    QCOMPARE(checked, 4);
}

void GroupSmsRulesTest::sendChecksInOrder_data() {
    QTest::addColumn<int>("balance");  // -1: unknown
    QTest::addColumn<int>("parts");
    QTest::addColumn<int>("recipients");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("seconds");
    const QString credit = QStringLiteral(
        "شما اعتبار کافی برای ارسال پیام ندارید. لطفاً از قسمت تنظیمات اعتبار خود را افزایش دهید");
    const QString two = QStringLiteral("باید حداقل ۲ مشتری را جهت ارسال پیام انتخاب کنید");
    const QString empty = QStringLiteral("متن پیام خالی می‌باشد");
    // The cost is 2 x 1 = 2 against a balance of 1. The single recipient and the blank text would
    // be refused too, but the credit check comes first.
    QTest::newRow("credit first, even with one recipient") << 1 << 2 << 1 << "" << credit << 2;
    QTest::newRow("unknown balance has no credit") << -1 << 1 << 2 << "hi" << credit << 2;
    // The cost is 2 x 2 = 4, so a balance of exactly 4 is enough.
    QTest::newRow("balance equal to the cost passes") << 4 << 2 << 2 << "hi" << QString() << 0;
    QTest::newRow("one recipient") << 10 << 1 << 1 << "hi" << two << 2;
    QTest::newRow("blank text") << 10 << 1 << 2 << "  \n" << empty << 3;
    // The cost would be 5,000 here. The marker must differ from -1, which the test turns into an
    // unknown balance.
    QTest::newRow("unlimited skips the credit check")
        << kUnlimited << 5 << 1000 << "hi" << QString() << 0;
}

void GroupSmsRulesTest::sendChecksInOrder() {
    QFETCH(int, balance);
    QFETCH(int, parts);
    QFETCH(int, recipients);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    QFETCH(int, seconds);
    const std::optional<int> known = balance == -1 ? std::nullopt : std::optional<int>(balance);
    const std::optional<Refusal> got = sendRefusal(known, parts, recipients, text);
    // No refusal is shown as an empty text and 0 seconds, the values given in the rows that may
    // send.
    QCOMPARE(got ? got->text : QString(), refusal);
    QCOMPARE(got ? got->seconds : 0, seconds);
}

void GroupSmsRulesTest::balanceAndLimit() {
    // 2 x 3 = 6 is taken from 120, while the unlimited marker must come back untouched and not
    // reduced by 6.
    QCOMPARE(balanceAfterSend(120, 2, 3), 114);
    QCOMPARE(balanceAfterSend(kUnlimited, 2, 3), kUnlimited);
    QCOMPARE(productLimit(QStringLiteral("250")), 250);
    // Persian digits are not read as a number here; like zero, negative and mixed input they fall
    // back to 100.
    QCOMPARE(productLimit(QStringLiteral("۲۵۰")), 100);
    QCOMPARE(productLimit(QStringLiteral("0")), 100);
    QCOMPARE(productLimit(QStringLiteral("-5")), 100);
    QCOMPARE(productLimit(QStringLiteral("12a")), 100);
}

void GroupSmsRulesTest::reportEntries() {
    const QJsonObject answer =
        QJsonDocument::fromJson(QStringLiteral(R"({"check":true,"allReports":[
            {"text":"a","date":"2024-03-20","situation":"ارسال شده","numbers":2,
             "response":[{"receptor":"0912","statustext":"ok","cost":1200}]},
            {"text":"b","date":"2024-3-21","situation":"رد شده","message":"خطای اپراتور","numbers":"3"},
            {"text":"c","date":"2024-xx-01","situation":"ارسال شده","numbers":1},
            {"text":"d","date":"2024-03-22","situation":"در انتظار تایید","numbers":1}]})")
                                    .toUtf8())
            .object();
    const auto list = SMSReportModel::listFrom(answer);
    QVERIFY(list);
    QCOMPARE(list->size(), 2);  // the third is malformed: it and the rest are dropped
    // The Gregorian day is shown in the Persian calendar, where 20 March 2024 is the first day of
    // 1403.
    QCOMPARE(list->at(0).date, QStringLiteral("1403/01/01"));
    QCOMPARE(list->at(0).status, QStringLiteral("تایید شده"));
    QCOMPARE(list->at(0).situation, QStringLiteral("ارسال شده"));
    QCOMPARE(list->at(0).recipients.size(), 1);
    // A refused message shows the operator's own words as its status; its unpadded date and its
    // count given as text are both accepted.
    QCOMPARE(list->at(1).status, QStringLiteral("خطای اپراتور"));
    QCOMPARE(list->at(1).numbers, 3);
    QVERIFY(list->at(1).recipients.isEmpty());
    QCOMPARE(SMSReportModel::badgeKind(QStringLiteral("ارسال شده")), QStringLiteral("ok"));
    QCOMPARE(SMSReportModel::badgeKind(QStringLiteral("در انتظار تایید")),
             QStringLiteral("waiting"));
    QCOMPARE(SMSReportModel::badgeKind(QStringLiteral("رد شده")), QStringLiteral("failed"));
    QVERIFY(!SMSReportModel::listFrom(QJsonObject{{"check", false}}));
    // A situation the reader doesn't know is shown as waiting for approval and doesn't lose the
    // entry.
    const auto waiting = SMSReportModel::fromEntry(
        QJsonObject{{"text", "x"}, {"date", "2024-03-20"}, {"situation", "?"}, {"numbers", 1}});
    QCOMPARE(waiting->status, QStringLiteral("در انتظار تایید"));
}

QTEST_GUILESS_MAIN(GroupSmsRulesTest)
#include "group_sms_rules_test.moc"
