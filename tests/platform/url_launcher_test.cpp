/*
 * Checks that DesktopUrlLauncher accepts and opens an address only when it is valid and has a
 * scheme. Five schemes are routed to one recording handler, so a launch lands in a list instead of
 * starting a program. The list is emptied before each data row, and the schemes are released once
 * all rows have run.
 */
#include "platform/url_launcher.h"

#include <QDesktopServices>
#include <QtTest>

// Stands in for the system's handlers: QDesktopServices hands matching addresses to it.
class SchemeHandler : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Looked up by name: the "open" string given to setUrlHandler has to match this slot.
    void open(const QUrl& url) { opened.append(url); }
};

class UrlLauncherTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        for (const char* scheme : {"sms", "tel", "https", "http", "file"}) {
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &_handler, "open");
        }
    }
    void cleanupTestCase() {
        for (const char* scheme : {"sms", "tel", "https", "http", "file"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
    }
    void init() { _handler.opened.clear(); }

    void launches_data() {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("opens");
        const QString body = QString::fromUtf8("فاکتور شما: ۱۲۰,۰۰۰ تومان & سپاس");
        QUrl sms(QStringLiteral("sms:09120000000"));
        QUrlQuery query;
        // Encoded beforehand because the text contains an ampersand, which would otherwise end the
        // body item early.
        query.addQueryItem(QStringLiteral("body"),
                           QString::fromLatin1(QUrl::toPercentEncoding(body)));
        sms.setQuery(query);
        QTest::newRow("sms with a persian body") << sms << true;
        QTest::newRow("tel") << QUrl(QStringLiteral("tel:09120000000")) << true;
        QTest::newRow("help video")
            << QUrl(QStringLiteral("https://example.com/media/help/a.mp4")) << true;
        QTest::newRow("empty") << QUrl() << false;
        QTest::newRow("relative, no scheme") << QUrl(QStringLiteral("media/help/a.mp4")) << false;
        QTest::newRow("invalid") << QUrl(QStringLiteral("http://[::1"), QUrl::StrictMode) << false;
    }
    void launches() {
        QFETCH(QUrl, url);
        QFETCH(bool, opens);
        DesktopUrlLauncher launcher;
        QCOMPARE(launcher.canLaunch(url), opens);
        QCOMPARE(launcher.launch(url), opens);
        if (opens) {
            // Exactly one entry, so canLaunch must not open anything itself and launch must pass
            // the address on unchanged.
            QCOMPARE(_handler.opened, QList<QUrl>{url});
        } else {
            QVERIFY(_handler.opened.isEmpty());
        }
    }

private:
    SchemeHandler _handler;
};

QTEST_MAIN(UrlLauncherTest)
#include "url_launcher_test.moc"
