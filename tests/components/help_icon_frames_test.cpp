#include "components/help_icon_widget.h"

#include <QDir>
#include <QFrame>
#include <QImage>
#include <QTimer>
#include <QtTest>

// The wobbling help icon stays on screen for hours while the shop is idle, so what each of its
// frames costs is paid all day. A frame must be the icon's own small work on the UI thread: the
// turned glyph once drew through so many spans that the painter split each frame over its worker
// threads, waking every one of them twenty times a second.
class HelpIconFramesTest : public QObject {
    Q_OBJECT

    static int threadCount() {
        return int(QDir(QStringLiteral("/proc/self/task"))
                       .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                       .size());
    }

private slots:
    void framesStartNoOtherThread_data() {
        QTest::addColumn<int>("side");
        QTest::newRow("the header's icon") << 32;
        QTest::newRow("a page's larger icon") << 48;
    }
    void framesStartNoOtherThread() {
        QFETCH(int, side);
        if (!QDir(QStringLiteral("/proc/self/task")).exists()) {
            QSKIP("no per-thread listing on this system");
        }
        // A plain window first, so the threads the platform starts for any window are there;
        // then the count, before the icon's first frame (its threads are made on first use).
        QWidget plain;
        plain.resize(100, 100);
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        const int before = threadCount();
        QFrame page;
        page.setObjectName(QStringLiteral("bar"));
        page.resize(200, 80);
        page.setStyleSheet(QStringLiteral("QFrame#bar { background: #fafafa; }"));
        auto* icon = new HelpIconWidget(QStringLiteral("https://example.test/learn"),
                                        QStringLiteral("آموزش کلی"), &page);
        icon->setGeometry(80, 8, side, side);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* timer = icon->findChild<QTimer*>();
        QVERIFY(timer != nullptr);
        // A whole swing and more, each frame also drawn into a picture, so that every angle
        // the icon takes is painted whatever the platform does with the window.
        QImage picture(icon->size(), QImage::Format_ARGB32_Premultiplied);
        int drawn = 0;
        connect(timer, &QTimer::timeout, &page, [&] {
            icon->render(&picture);
            ++drawn;
        });
        QVERIFY(QTest::qWaitFor([&] { return drawn >= 25; }, 20000));
        QCOMPARE(threadCount(), before);
    }
};

QTEST_MAIN(HelpIconFramesTest)
#include "help_icon_frames_test.moc"
