/*
 * Checks the two text steps behind an SMS: filling a template's numbered placeholders from a list
 * of values, and putting a number and message into an sms: link. Both are called as plain static
 * functions, so no widget or database is set up.
 */
#include <QtTest>

#include "screens/components/sms_helper.h"

namespace {
SmsTemplate templateOf(const QString& content, int active) {
    SmsTemplate t;
    t.content = content;
    t.isActive = active;
    return t;
}
}  // namespace

// QList<SmsTemplate> is used as a data column, which requires its element type to be known to Qt's
// meta-type system.
Q_DECLARE_METATYPE(SmsTemplate)

class SmsHelperTest : public QObject {
    Q_OBJECT
private slots:
    void fillsTheActiveTemplate_data() {
        QTest::addColumn<QList<SmsTemplate>>("templates");
        QTest::addColumn<QStringList>("values");  // $1..$7
        QTest::addColumn<QString>("message");
        // Index 0 fills $1, so $1 gives 4821 and $4 gives 57,000.
        const QStringList plain{"4821", "3.0", "500", "57,000", "link", "0", "0"};
        QTest::newRow("no active: the first")
            << QList<SmsTemplate>{templateOf("A $1", 0), templateOf("B $1", 0)} << plain
            << "A 4821";
        QTest::newRow("the active one, placeholder twice, $3 absent")
            << QList<SmsTemplate>{templateOf("A", 0), templateOf("$1/$1 $4", 1)} << plain
            << "4821/4821 57,000";
        // Placeholders are replaced in turn on the growing text: "#$1" becomes "#X$2", then
        // "#X3.0".
        QTest::newRow("a value holding $2 is replaced again")
            << QList<SmsTemplate>{templateOf("#$1", 1)}
            << QStringList{"X$2", "3.0", "", "", "", "", ""} << "#X3.0";
        QTest::newRow("no templates") << QList<SmsTemplate>{} << plain << "";
    }
    void fillsTheActiveTemplate() {
        QFETCH(QList<SmsTemplate>, templates);
        QFETCH(QStringList, values);
        QTEST(SmsHelper::fillTemplate(templates, values), "message");
    }

    void linkEncodesForAWholeAddress() {
        // The space, line break and Persian letter are percent-encoded as UTF-8, while #, & and =
        // stay as they are.
        QCOMPARE(SmsHelper::smsLink("09121234567", "a b#c&d=e\nف"),
                 QStringLiteral("sms:09121234567?body=a%20b#c&d=e%0A%D9%81"));
        QCOMPARE(SmsHelper::smsLink("", "(ok)!*'~;,/?:@+$"),
                 QStringLiteral("sms:?body=(ok)!*'~;,/?:@+$"));
    }
};

QTEST_MAIN(SmsHelperTest)
#include "sms_helper_test.moc"
