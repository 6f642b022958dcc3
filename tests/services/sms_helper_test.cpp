/*
 * Checks how an SMS text is made from a template, turned into an sms: link and handed to the
 * platform's URL launcher. The first two tests call the static helpers alone, with no setup. The
 * last one goes through the database and the shared service registry, so it opens a fresh database
 * and registers a recording launcher before it sends, then clears the registry and closes the
 * database for whatever runs next.
 */
#include <QUrlQuery>
#include <QtTest>

#include "db/db.h"
#include "platform/platform_services.h"
#include "services/sms_helper.h"
#include "support/recording_url_launcher.h"
#include "support/test_env.h"
#include "db/sms_template_store.h"

namespace {
SmsTemplate templateOf(const QString& content, int active) {
    SmsTemplate t;
    t.content = content;
    t.isActive = active;
    return t;
}
}  // namespace

// QTest data columns go through Qt's metatype system, so the type is declared before the
// QList<SmsTemplate> column is added, and outside any namespace, as the macro requires.
Q_DECLARE_METATYPE(SmsTemplate)

class SmsHelperTest : public QObject {
    Q_OBJECT
private slots:
    void fillsTheActiveTemplate_data() {
        QTest::addColumn<QList<SmsTemplate>>("templates");
        QTest::addColumn<QStringList>("values");  // $1..$7
        QTest::addColumn<QString>("message");
        const QStringList plain{"4821", "3.0", "500", "57,000", "link", "0", "0"};
        QTest::newRow("no active: the first")
            << QList<SmsTemplate>{templateOf("A $1", 0), templateOf("B $1", 0)} << plain
            << "A 4821";
        QTest::newRow("the active one, placeholder twice, $3 absent")
            << QList<SmsTemplate>{templateOf("A", 0), templateOf("$1/$1 $4", 1)} << plain
            << "4821/4821 57,000";
        // Filling must be one pass over the template. Replacing $1 and then $2 in turn would also
        // rewrite the inserted value and give "#X3.0 3.0".
        QTest::newRow("a value holding $2 is put in as it is")
            << QList<SmsTemplate>{templateOf("#$1 $2", 1)}
            << QStringList{"X$2", "3.0", "", "", "", "", ""} << "#X$2 3.0";
        // Here $7 takes the seventh value, "0", and the dollar sign after it stays, hence "0$" at
        // the end.
        QTest::newRow("$ without a placeholder digit stays")
            << QList<SmsTemplate>{templateOf("$ $0 $8 $7$", 1)} << plain << "$ $0 $8 0$";
        QTest::newRow("no templates") << QList<SmsTemplate>{} << plain << "";
    }
    void fillsTheActiveTemplate() {
        QFETCH(QList<SmsTemplate>, templates);
        QFETCH(QStringList, values);
        QTEST(SmsHelper::fillTemplate(templates, values), "message");
    }

    void linkEncodesBodyAndPhoneAsQueryValues() {
        // Left bare, # would start the fragment and & a second query item, cutting the text short;
        // a bare + is read as a space by some decoders.
        QCOMPARE(SmsHelper::smsLink("09121234567", "a b#c&d=e+f\nف"),
                 QStringLiteral("sms:09121234567?body=a%20b%23c%26d%3De%2Bf%0A%D9%81"));
        QCOMPARE(SmsHelper::smsLink("+98 912&x", "-._~ok"),
                 QStringLiteral("sms:%2B98%20912%26x?body=-._~ok"));
        QCOMPARE(SmsHelper::smsLink("", "(ok)!*'"), QStringLiteral("sms:?body=%28ok%29%21%2A%27"));
    }

    // The whole road: an empty template table gets the five defaults (the first active), the
    // first is filled, and the launcher gets the link as encoded, with the text intact.
    void sendsTheFirstDefaultTemplateThroughTheLauncher() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("sms_helper"))));
        auto owned = std::make_unique<RecordingUrlLauncher>();
        // Ownership moves to the registry on the next line, so the plain pointer is taken first,
        // and what it recorded is read before clear().
        RecordingUrlLauncher* launcher = owned.get();
        PlatformServices::instance().registerService<UrlLauncher>(
            QString::fromLatin1(platform_service_names::urlLauncher), std::move(owned));
        SmsHelper::sendActiveInvoiceSms("500", "A-12 #3", "https://x.ir/f?id=1&k=2", "1,000",
                                        "09121234567", "2", "0", "1,000");
        const QList<SmsTemplate> templates = SmsTemplateStore(DB::instance()).getTemplates();
        QCOMPARE(templates.size(), 5);
        QCOMPARE(templates.first().isActive, 1);
        QCOMPARE(launcher->launched.size(), 1);
        const QUrl link = launcher->launched.first();
        QCOMPARE(link.scheme(), QStringLiteral("sms"));
        QCOMPARE(link.path(), QStringLiteral("09121234567"));
        const QString expected = QStringLiteral(
            "✅ فاکتور شماره A-12 #3\nتعداد کالا: 2\nجمع کل قابل پرداخت: 1,000\n"
            "مبلغ پرداخت شده: 1,000\nمبلغ باقی مانده: 0\nلینک مشاهده فاکتور: https://x.ir/f?id=1&k=2");
        QCOMPARE(QString::fromLatin1(link.toEncoded()),
                 SmsHelper::smsLink(QStringLiteral("09121234567"), expected));
        // Decoding must give back the whole text: the & inside the invoice's own link may not end
        // the body value.
        QCOMPARE(QUrlQuery(link).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
                 expected);
        PlatformServices::instance().clear();
        DB::instance().close();
    }
};

QTEST_MAIN(SmsHelperTest)
#include "sms_helper_test.moc"
