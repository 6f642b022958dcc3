#include "components/divider_list_tile.h"
#include "components/help_icon_widget.h"
#include "components/image_widget.h"
#include "components/image_zoom_view.h"
#include "components/network_image_with_loader.h"
#include "support/test_env.h"

#include <QFrame>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {
// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        return false;
    }
    int count = 0;
};
}  // namespace

// The help icon, the images, the zoom page and the menu row, without a network: images come
// from file addresses through the same cache.
class SharedViewsTest : public QObject {
    Q_OBJECT
private:
    QString _folder;
    QString _pictureUrl;

private slots:
    void initTestCase() {
        _folder = testenv::freshDir(QStringLiteral("shared_views"));
        NetworkImageCache::setCacheDirectory(_folder + QStringLiteral("/cache"));
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(_folder + QStringLiteral("/p.png")));
        _pictureUrl = QUrl::fromLocalFile(_folder + QStringLiteral("/p.png")).toString();
    }

    void helpIconOpensItsAddressAndLogsFailure() {
        QStringList opened;
        bool succeed = true;
        HelpIconWidget::setUrlOpener([&](const QString& url) {
            opened << url;
            return succeed;
        });
        HelpIconWidget icon(QStringLiteral("https://example.test/learn"),
                            QStringLiteral("آموزش کلی"));
        icon.resize(32, 32);
        icon.show();
        QTest::mouseClick(&icon, Qt::LeftButton, {}, QPoint(16, 16));
        QCOMPARE(opened, QStringList{QStringLiteral("https://example.test/learn")});
        succeed = false;
        QTest::ignoreMessage(QtWarningMsg, "Could not launch https://example.test/learn");
        QTest::mouseClick(&icon, Qt::LeftButton, {}, QPoint(16, 16));
        QCOMPARE(opened.size(), 2);  // and it keeps working
        // The wobble stays within +-0.4 rad.
        QTRY_VERIFY(icon.angle() != 0);
        QVERIFY(std::abs(icon.angle()) <= 0.4 + 1e-9);
        HelpIconWidget::setUrlOpener({});
    }

    // The wobble is driven by a timer of the icon's frame period; once a probe timer of the same
    // period has fired a few times, a running wobble would have moved too: a still icon is
    // proven still without waiting for time.
    static bool wobbleFramesPass(int frames) {
        QTimer probe;
        probe.setInterval(33);
        QSignalSpy ticks(&probe, &QTimer::timeout);
        probe.start();
        return QTest::qWaitFor([&] { return ticks.size() > frames; }, 10000);
    }

    // The wobble moves only while the icon is on screen; a hidden one keeps still.
    void helpIconMovesOnlyWhileShown() {
        QWidget page;
        auto* icon = new HelpIconWidget(QStringLiteral("https://example.test/learn"),
                                        QStringLiteral("آموزش کلی"), &page);
        QVERIFY(wobbleFramesPass(3));
        QCOMPARE(icon->angle(), 0.0);  // built on a page never shown
        page.show();
        QTRY_VERIFY(icon->angle() != 0);
        page.hide();
        const qreal still = icon->angle();
        QVERIFY(wobbleFramesPass(3));
        QCOMPARE(icon->angle(), still);
        page.show();
        QTRY_VERIFY(icon->angle() != still);
    }

    // The wobble repaints the icon's own square at a modest rate and nothing behind it: a
    // repaint that reaches the parent costs the header (and what lies under it) every frame.
    void helpIconRepaintsOnlyItself() {
        // As the shell's header: a frame whose style sheet paints its background.
        QFrame page;
        page.setObjectName(QStringLiteral("bar"));
        page.resize(200, 60);
        page.setStyleSheet(QStringLiteral("QFrame#bar { background: #fafafa; }"));
        auto* icon = new HelpIconWidget(QStringLiteral("https://example.test/learn"),
                                        QStringLiteral("آموزش کلی"), &page);
        icon->setGeometry(80, 12, 36, 36);
        PaintCounter pagePaints(&page);
        PaintCounter iconPaints(icon);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* timer = icon->findChild<QTimer*>();
        QVERIFY(timer != nullptr);
        QVERIFY(wobbleFramesPass(2));  // the first paints of the page settle
        pagePaints.count = 0;
        iconPaints.count = 0;
        // Counted by the icon's own frames, not by time, so a loaded machine reads the same.
        QSignalSpy frames(timer, &QTimer::timeout);
        QVERIFY(
            QTest::qWaitFor([&] { return frames.size() >= 10 && iconPaints.count >= 5; }, 10000));
        QCOMPARE(pagePaints.count, 0);

        // What the icon paints behind the glyph is what the page shows there.
        const QImage shown = page.grab().toImage();
        QCOMPARE(QColor(shown.pixel(81, 13)), QColor(QStringLiteral("#fafafa")));
        // A new look of the bar (another theme) is followed.
        page.setStyleSheet(QStringLiteral("QFrame#bar { background: #202020; }"));
        QTRY_COMPARE(QColor(page.grab().toImage().pixel(81, 13)),
                     QColor(QStringLiteral("#202020")));

        // Hidden, it keeps no timer going and paints nothing.
        QVERIFY(timer->isActive());
        page.hide();
        QVERIFY(!timer->isActive());
        iconPaints.count = 0;
        QVERIFY(wobbleFramesPass(3));
        QCOMPARE(iconPaints.count, 0);
        page.show();
        QVERIFY(timer->isActive());
    }

    // Each frame turns the glyph by one even step, so none is spent on a move too small to
    // see, and its edge never jumps more than about two and a half pixels; the steps are timed so
    // that a swing still eases in and out over 500 ms each way between -0.4 and +0.4 rad.
    void helpIconPaintsOnlyVisibleSteps_data() {
        QTest::addColumn<int>("side");
        QTest::newRow("the header's icon") << 32;
        QTest::newRow("a page's larger icon") << 48;
    }
    void helpIconPaintsOnlyVisibleSteps() {
        QFETCH(int, side);
        QWidget page;
        page.resize(120, 120);
        auto* icon = new HelpIconWidget(QStringLiteral("https://example.test/learn"),
                                        QStringLiteral("آموزش کلی"), &page);
        icon->setGeometry(10, 10, side, side);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* timer = icon->findChild<QTimer*>();
        QVERIFY(timer != nullptr);
        // The angle each timer tick leaves, and the wait it sets for the next one.
        QList<qreal> angles;
        QList<int> waits;
        connect(timer, &QTimer::timeout, &page, [&] {
            angles << icon->angle();
            waits << timer->interval();
        });
        QVERIFY(QTest::qWaitFor([&] { return angles.size() >= 40; }, 30000));
        // One radius of the glyph (a circle of 20/24 of its square) per step of at most 2.75 px.
        const qreal radius = (side - 4) * 10.0 / 24.0;
        qreal step = 0;
        int topAt = -1;
        int bottomAt = -1;
        for (int i = 1; i < angles.size(); ++i) {
            const qreal moved = std::abs(angles[i] - angles[i - 1]);
            QVERIFY2(moved > 1e-9, "a frame that does not move the glyph");
            if (step == 0) {
                step = moved;
            }
            QVERIFY2(std::abs(moved - step) < 1e-9, qPrintable(QString::number(moved)));
            QVERIFY(std::abs(angles[i]) <= 0.4 + 1e-9);
            if (std::abs(angles[i] - 0.4) < 1e-9 && topAt < 0) {
                topAt = i;
            }
            if (std::abs(angles[i] + 0.4) < 1e-9 && topAt >= 0 && bottomAt < 0) {
                bottomAt = i;
            }
        }
        QVERIFY2(step * radius <= 2.75, qPrintable(QString::number(step * radius)));
        QVERIFY2(step * radius >= 1.0, qPrintable(QString::number(step * radius)));
        QVERIFY(topAt >= 0 && bottomAt > topAt);
        // From the top end to the bottom end and back is one whole swing: 1000 ms of waits.
        int swing = 0;
        int back = bottomAt + (bottomAt - topAt);
        QVERIFY(back < waits.size());
        for (int i = topAt; i < back; ++i) {
            swing += waits[i];
        }
        QVERIFY2(std::abs(swing - 1000) <= 2 * (back - topAt), qPrintable(QString::number(swing)));
    }

    void networkImageStates() {
        NetworkImageWithLoader good(ImageFit::Cover, _pictureUrl);
        NetworkImageWithLoader missing(ImageFit::Contain,
                                       QUrl::fromLocalFile(_folder + "/none.png").toString());
        NetworkImageWithLoader garbage(ImageFit::Cover, QStringLiteral("not an address"));
        QCOMPARE(garbage.state(), NetworkImageWithLoader::State::Failed);
        QTRY_COMPARE(good.state(), NetworkImageWithLoader::State::Loaded);
        QTRY_COMPARE(missing.state(), NetworkImageWithLoader::State::Failed);
        // Once loaded, the same address is served from memory at once.
        NetworkImageWithLoader again(ImageFit::Cover, _pictureUrl);
        QCOMPARE(again.state(), NetworkImageWithLoader::State::Loaded);
    }

    void decodedImagesStayWithinTheMemoryBudget() {
        auto& cache = NetworkImageCache::instance();
        QStringList urls;
        for (int i = 0; i < 5; ++i) {
            QImage picture(100, 100, QImage::Format_ARGB32);  // 40000 bytes decoded
            picture.fill(QColor(i * 40, 0, 0));
            const QString path = _folder + QStringLiteral("/budget%1.png").arg(i);
            QVERIFY(picture.save(path));
            urls << QUrl::fromLocalFile(path).toString();
        }
        cache.setMemoryBudget(3 * 40000);
        for (const QString& url : urls) {
            NetworkImageWithLoader image(ImageFit::Cover, url);
            QTRY_COMPARE(image.state(), NetworkImageWithLoader::State::Loaded);
        }
        QVERIFY(cache.memoryBytes() <= 3 * 40000);
        // The newest is served from memory at once; the oldest went and loads again.
        NetworkImageWithLoader newest(ImageFit::Cover, urls.last());
        QCOMPARE(newest.state(), NetworkImageWithLoader::State::Loaded);
        NetworkImageWithLoader oldest(ImageFit::Cover, urls.first());
        QCOMPARE(oldest.state(), NetworkImageWithLoader::State::Loading);
        QTRY_COMPARE(oldest.state(), NetworkImageWithLoader::State::Loaded);
        cache.setMemoryBudget(100LL * 1024 * 1024);
    }

    void bareHostMeansNoImage_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("noImage");
        QTest::newRow("bare host") << "https://img.example.test" << true;
        QTest::newRow("bare host with slash") << "https://img.example.test/" << true;
        QTest::newRow("an image") << "https://img.example.test/media/a.jpg" << false;
        QTest::newRow("another host") << "https://other.test" << false;
        QTest::newRow("empty") << "" << false;
    }
    void bareHostMeansNoImage() {
        QFETCH(QString, url);
        QFETCH(bool, noImage);
        ImageWidget::setImageHostBase(QStringLiteral("https://img.example.test"));
        QCOMPARE(ImageWidget::isBareHostAddress(url), noImage);
        ImageWidget widget(url);
        QCOMPARE(widget.showsNoImageText(), noImage);
        QCOMPARE(widget.size(), QSize(100, 60));
    }

    void zoomViewCoversTheWindowAndCloses() {
        QWidget window;
        window.resize(800, 600);
        window.show();
        QPointer<ImageZoomView> view = ImageZoomView::open(&window, _pictureUrl);
        QVERIFY(view);
        QCOMPARE(view->geometry(), window.rect());
        QWheelEvent zoomIn(QPointF(400, 300), window.mapToGlobal(QPointF(400, 300)), QPoint(),
                           QPoint(0, 10000), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                           false);
        QApplication::sendEvent(view, &zoomIn);
        QCOMPARE(view->scale(), 2.5);  // the upper limit
        QTest::keyClick(view, Qt::Key_Escape);
        QTRY_VERIFY(view.isNull());
    }

    void menuRowTapsAndDivides() {
        int taps = 0;
        DividerListTile row(
            new QLabel(QStringLiteral("•")), new QLabel(QStringLiteral("تنظیمات")), [&] { ++taps; },
            true);
        row.resize(300, 48);
        row.show();
        QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(150, 20));
        QCOMPARE(taps, 1);
        QVERIFY(row.showsDivider());
    }
};

QTEST_MAIN(SharedViewsTest)
#include "shared_views_test.moc"
