#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>

#include "platform/documents_folder.h"
#include "services/held_invoices_service.h"
#include "support/test_env.h"

// The counter's two files replaced by what is no regular file, or by one that reports no size:
// a named pipe (its open() waits for a writer for ever), a link to an endless device, a link to
// a file of the system that says it is empty and never ends. Each is set aside and said, without
// hanging and without reading past the files' bound.
namespace {

enum class Kind { NamedPipe, EndlessDevice, SizelessFile };

// The peak of the process's resident memory, in kB (VmHWM).
qint64 peakMemoryKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    return 0;
}

}  // namespace

Q_DECLARE_METATYPE(Kind)

class CounterFilesNotRegularTest : public QObject {
    Q_OBJECT
    QString _dir;
    HeldInvoicesService& service() { return HeldInvoicesService::instance(); }

private slots:
    void init() {
        _dir = testenv::freshDir(QStringLiteral("counter_files_not_regular"));
        DocumentsFolder::setOverride(_dir);
        service().resetForTests();
    }
    void cleanup() { service().resetForTests(); }

    void setAsideWithoutHangingOrGrowing_data() {
        QTest::addColumn<bool>("tabsFile");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("saying");
        const QString tabsUnread =
            QStringLiteral("فایل تب‌های باز صندوق خوانده نشد");
        const QString parkedUnread =
            QStringLiteral("فایل فاکتورهای پارک‌شده خوانده نشد");
        QTest::newRow("tabs: named pipe") << true << Kind::NamedPipe << "unreadable" << tabsUnread;
        QTest::newRow("tabs: link to /dev/zero")
            << true << Kind::EndlessDevice << "unreadable" << tabsUnread;
        QTest::newRow("tabs: link to a file that reports no size")
            << true << Kind::SizelessFile << "too-large"
            << QStringLiteral(
                   "فایل تب‌های باز صندوق بزرگ‌تر از آن بود که باز شود");
        QTest::newRow("parked: named pipe")
            << false << Kind::NamedPipe << "unreadable" << parkedUnread;
        QTest::newRow("parked: link to /dev/zero")
            << false << Kind::EndlessDevice << "unreadable" << parkedUnread;
    }
    void setAsideWithoutHangingOrGrowing() {
        QFETCH(bool, tabsFile);
        QFETCH(Kind, kind);
        QFETCH(QString, why);
        QFETCH(QString, saying);
        const QString file = tabsFile ? service()._getActiveTabsFile() : service()._getFile();
        switch (kind) {
            case Kind::NamedPipe:
                QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
                break;
            case Kind::EndlessDevice:
                QVERIFY(QFile::link(QStringLiteral("/dev/zero"), file));
                break;
            case Kind::SizelessFile:
                // A regular file whose size reads 0 and whose bytes go on for gigabytes.
                if (QFileInfo(QStringLiteral("/proc/self/pagemap")).size() != 0) {
                    QSKIP("no file here reports no size");
                }
                QVERIFY(QFile::link(QStringLiteral("/proc/self/pagemap"), file));
                break;
        }
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^❌ "));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^File set aside as "));
        const qint64 peakBefore = peakMemoryKb();
        if (tabsFile) {
            QVERIFY(!service().loadActiveTabs());
        } else {
            service().init();
            QCOMPARE(service().heldInvoices().size(), 0);
        }
        // Never much past the 16 MB bound, whatever the file gives.
        QVERIFY2(peakMemoryKb() - peakBefore < 3 * HeldInvoicesService::kMaxFileBytes / 1024,
                 qPrintable(QString::number(peakMemoryKb() - peakBefore)));
        const QString name = QFileInfo(file).fileName();
        QCOMPARE(QDir(_dir).entryList({name + "." + why + "-*"}, QDir::System | QDir::Files).size(),
                 1);
        QVERIFY(!QFileInfo::exists(file) && !QFileInfo(file).isSymLink());
        const QStringList notices = service().takeSetAsideNotices(0);
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().startsWith(saying), qPrintable(notices.first()));
    }
};

QTEST_GUILESS_MAIN(CounterFilesNotRegularTest)
#include "counter_files_not_regular_test.moc"
