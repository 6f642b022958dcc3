#include "components/animated_glass_message.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"

#include "theme/app_theme.h"

#include <QtTest>

namespace {

// The first and last columns of `image` holding a pixel that `matches`.
std::pair<int, int> columnsWhere(const QImage& image, const std::function<bool(QColor)>& matches) {
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (matches(image.pixelColor(x, y))) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <=
           tolerance;
}

}  // namespace

using Phase = MessageCardLifecycle::Phase;

class ShowMessageTest : public QObject {
    Q_OBJECT
private slots:
    // Every duration runs at a tenth: 380 ms animations take 38 ms, a 3 s rest 300 ms.
    void init() { AnimatedGlassMessage::setTimeScale(0.1); }

    void displayTime_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("milliseconds");
        QTest::newRow("-1") << -1 << 3000;
        QTest::newRow("0") << 0 << 3000;
        QTest::newRow("1") << 1 << 1000;
        QTest::newRow("5") << 5 << 5000;
    }
    void displayTime() {
        QFETCH(int, seconds);
        QFETCH(int, milliseconds);
        QCOMPARE(MessageCardLifecycle::displayMilliseconds(seconds), milliseconds);
    }

    void lifecycleRules() {
        MessageCardLifecycle life;
        QCOMPARE(life.phase(), Phase::entering);
        QVERIFY(!life.tap());  // a tap while sliding in does nothing
        life.enterFinished();
        QCOMPARE(life.phase(), Phase::resting);
        QVERIFY(life.tap());  // a tap while resting starts the exit
        QCOMPARE(life.phase(), Phase::leaving);
        QVERIFY(!life.tap());          // and a tap while leaving does nothing
        QVERIFY(!life.restElapsed());  // the clock finds the card leaving already
        life.leaveFinished();
        QVERIFY(!life.isMounted());
        QVERIFY(!life.restElapsed());  // a clock still waiting after removal does nothing

        MessageCardLifecycle swiped;
        swiped.swipeCompleted();  // a swipe removes from any phase
        QVERIFY(!swiped.isMounted());
    }

    void kindsChooseTitleAndAccent() {
        QCOMPARE(messageKindLook(MessageType::success).title, QStringLiteral("عملیات موفق"));
        QCOMPARE(messageKindLook(MessageType::success).accent.rgba(), 0xFF00E676u);
        QCOMPARE(messageKindLook(MessageType::error).title, QStringLiteral("خطا در عملیات"));
        QCOMPARE(messageKindLook(MessageType::error).accent.rgba(), 0xFFFF5252u);
        QCOMPARE(messageKindLook(MessageType::info).title, QStringLiteral("پیام سیستم"));
        QCOMPARE(messageKindLook(MessageType::info).accent.rgba(), 0xFF40C4FF);
    }

    void noContextShowsNothing() { QVERIFY(!showGlassMessage(nullptr, 3, "x", MessageType::info)); }

    void cardLivesItsTimeThenLeaves() {
        QWidget window;
        window.resize(1000, 700);
        window.show();
        auto* child = new QWidget(&window);
        QPointer<QWidget> card =
            showGlassMessage(child, 0, QStringLiteral("ذخیره شد"), MessageType::success);
        QVERIFY(card);
        auto* glass = qobject_cast<AnimatedGlassMessage*>(card);
        QCOMPARE(glass->parentWidget(), &window);
        QCOMPARE(glass->displayMilliseconds(), 3000);
        QCOMPARE(glass->lifecycle().phase(), Phase::entering);
        QTRY_COMPARE(glass->lifecycle().phase(), Phase::resting);
        QCOMPARE(glass->geometry(), glass->restingGeometry());
        QTRY_VERIFY(card.isNull());
    }

    void twoCardsStackNewestOnTop() {
        QWidget window;
        window.resize(1000, 700);
        window.show();
        QPointer<QWidget> first =
            showGlassMessage(&window, 5, QStringLiteral("اول"), MessageType::error);
        QPointer<QWidget> second =
            showGlassMessage(&window, 1, QStringLiteral("دوم"), MessageType::info);
        auto shown = AnimatedGlassMessage::shownIn(&window);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.last(), second.data());  // the newest lies above
        QTRY_COMPARE(qobject_cast<AnimatedGlassMessage*>(first)->lifecycle().phase(),
                     Phase::resting);
        QCOMPARE(first->geometry().topLeft(),
                 qobject_cast<AnimatedGlassMessage*>(second)->restingGeometry().topLeft());
        // Each leaves on its own time: the one-second card first.
        QTRY_VERIFY(second.isNull());
        QVERIFY(!first.isNull());
        QTRY_VERIFY(first.isNull());
    }

    // A sheet opened after the card (a refused page, then a sheet at once) leaves it on top.
    void staysAboveASheetOpenedLater() {
        QWidget window;
        window.resize(1000, 700);
        window.show();
        QPointer<QWidget> first =
            showGlassMessage(&window, 5, QStringLiteral("اول"), MessageType::error);
        QPointer<QWidget> second =
            showGlassMessage(&window, 5, QStringLiteral("دوم"), MessageType::info);
        QTRY_COMPARE(qobject_cast<AnimatedGlassMessage*>(second)->lifecycle().phase(),
                     Phase::resting);
        auto* sheet = customModalBottomSheet(&window, new QWidget, {}, {});
        QVERIFY(sheet);
        QCoreApplication::processEvents();
        // The newest card is what the pointer hits at the cards' place, above the barrier.
        QCOMPARE(window.childAt(second->geometry().center()), second.data());
        const QObjectList children = window.children();
        QVERIFY(children.indexOf(sheet) < children.indexOf(first.data()));
        QVERIFY(children.indexOf(first.data()) < children.indexOf(second.data()));
        // A card shown from the sheet lies above it too.
        QPointer<QWidget> third =
            showGlassMessage(sheet->view(), 5, QStringLiteral("سوم"), MessageType::success);
        QCOMPARE(third->parentWidget(), &window);
        QCOMPARE(AnimatedGlassMessage::shownIn(&window).last(), third.data());
        sheet->closeWith();
    }

    void tapWhileEnteringDoesNothingWhileRestingDismisses() {
        AnimatedGlassMessage::setTimeScale(1.0);  // slow enough to tap during the entry
        QWidget window;
        window.resize(800, 600);
        window.show();
        auto* card = qobject_cast<AnimatedGlassMessage*>(
            showGlassMessage(&window, 60, QStringLiteral("متن"), MessageType::info));
        QPointer<QWidget> guard = card;
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        QCOMPARE(card->lifecycle().phase(), Phase::entering);
        AnimatedGlassMessage::setTimeScale(0.1);
        QTRY_COMPARE_WITH_TIMEOUT(card->lifecycle().phase(), Phase::resting, 2000);
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        QCOMPARE(card->lifecycle().phase(), Phase::leaving);
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 2000);
    }

    void swipeRemovesShortDragReturns() {
        QWidget window;
        window.resize(800, 600);
        window.show();
        auto* card = qobject_cast<AnimatedGlassMessage*>(
            showGlassMessage(&window, 60, QStringLiteral("متن"), MessageType::error));
        QPointer<QWidget> guard = card;
        QTRY_COMPARE(card->lifecycle().phase(), Phase::resting);
        const QPoint start = card->rect().center();

        // A short drag snaps back and counts as no tap.
        QTest::mousePress(card, Qt::LeftButton, {}, start);
        QTest::mouseMove(card, start + QPoint(40, 0));
        QTest::mouseRelease(card, Qt::LeftButton, {}, start + QPoint(40, 0));
        QCOMPARE(card->lifecycle().phase(), Phase::resting);
        QTRY_COMPARE(card->geometry(), card->restingGeometry());

        const int far = int(card->width() * 0.6);
        QTest::mousePress(card, Qt::LeftButton, {}, start);
        QTest::mouseMove(card, start - QPoint(far, 0));
        QTest::mouseRelease(card, Qt::LeftButton, {}, start - QPoint(far, 0));
        QTRY_VERIFY(guard.isNull());
    }

    void longTextGrowsTallerNeverWider() {
        QWidget window;
        window.resize(1200, 800);
        window.show();
        auto* shortCard = qobject_cast<AnimatedGlassMessage*>(
            showGlassMessage(&window, 5, QStringLiteral("کوتاه"), MessageType::info));
        QString longText;
        for (int i = 0; i < 30; ++i) {
            longText += QStringLiteral("دسترسی شما به این بخش محدود شده است ");
        }
        auto* longCard = qobject_cast<AnimatedGlassMessage*>(
            showGlassMessage(&window, 5, longText, MessageType::error));
        QCOMPARE(longCard->restingGeometry().width(), AnimatedGlassMessage::kMaxWidth);
        QVERIFY(longCard->restingGeometry().height() > 2 * shortCard->restingGeometry().height());
        // Centred between the margins.
        QCOMPARE(longCard->restingGeometry().center().x(), window.rect().center().x());

        // A narrow window keeps the side margins.
        window.resize(300, 500);
        QCOMPARE(longCard->restingGeometry().width(), 300 - 2 * AnimatedGlassMessage::kSideMargin);
    }

    // Right to left, the title and the message stand right-aligned beside the kind's icon (at
    // the card's right end), not at the far (left) end by the close mark.
    void textStandsBesideTheIcon_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("error") << int(MessageType::error) << QStringLiteral("خطا");
        QTest::newRow("success") << int(MessageType::success) << QStringLiteral("ذخیره شد");
        QTest::newRow("info") << int(MessageType::info) << QStringLiteral("پیام کوتاه");
    }
    void textStandsBesideTheIcon() {
        QFETCH(int, type);
        QFETCH(QString, text);
        AppTheme::apply(AppTheme::lightTheme());
        QWidget window;
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* card = qobject_cast<AnimatedGlassMessage*>(
            showGlassMessage(&window, 60, text, MessageType(type)));
        QTRY_COMPARE(card->lifecycle().phase(), Phase::resting);
        const QImage image = window.grab(card->geometry()).toImage();
        const int half = image.width() / 2;
        const QColor accent = messageKindLook(MessageType(type)).accent;
        const QColor ink = AppTheme::current().colors.bodyLarge;
        const auto [titleLeft, titleRight] =
            columnsWhere(image, [&](QColor c) { return near(c, accent, 60); });
        const auto [textLeft, textRight] =
            columnsWhere(image, [&](QColor c) { return near(c, ink, 90); });
        QVERIFY(titleLeft >= 0 && textLeft >= 0);
        QVERIFY2(titleLeft > half, qPrintable(QString::number(titleLeft)));
        QVERIFY2(textLeft > half, qPrintable(QString::number(textLeft)));
        // The message ends where the title ends, just before the icon.
        const int iconLeft = image.width() - 4 - 14 - 28;
        QVERIFY2(textRight > iconLeft - 20 && textRight < iconLeft,
                 qPrintable(QStringLiteral("%1, icon at %2").arg(textRight).arg(iconLeft)));
    }

    // The frosted glass pictures the window as it is now: a page changed since the card came,
    // or a sheet opened since, shows through it, never an old picture.
    void glassShowsTheWindowAsItIsNow_data() {
        QTest::addColumn<bool>("openSheet");
        QTest::newRow("page changed beneath") << false;
        QTest::newRow("sheet opened since") << true;
    }
    void glassShowsTheWindowAsItIsNow() {
        QFETCH(bool, openSheet);
        AppTheme::apply(AppTheme::lightTheme());
        QWidget window;
        window.resize(1000, 700);
        auto* page = new QWidget(&window);
        page->setGeometry(window.rect());
        page->setAutoFillBackground(true);
        auto paint = [page](const QColor& colour) {
            QPalette palette = page->palette();
            palette.setColor(QPalette::Window, colour);
            page->setPalette(palette);
            page->update();
        };
        paint(QColor(255, 0, 0));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* card = qobject_cast<AnimatedGlassMessage*>(
            showGlassMessage(&window, 60, QStringLiteral("متن"), MessageType::info));
        QTRY_COMPARE(card->lifecycle().phase(), Phase::resting);
        // A spot of plain glass: low on the card, at its left end, below the close mark.
        const QPoint spot = card->geometry().bottomLeft() + QPoint(24, -10);
        const QColor before = window.grab().toImage().pixelColor(spot);
        QVERIFY2(before.red() > before.blue() + 20, qPrintable(before.name()));

        if (openSheet) {
            BottomSheetOptions low;
            low.height = 200;  // its barrier, not its body, lies beneath the card
            customModalBottomSheet(&window, new QWidget, {}, low);
        } else {
            paint(QColor(0, 0, 255));
        }
        QCoreApplication::processEvents();
        QTRY_COMPARE(AnimatedGlassMessage::shownIn(&window).last(), card);
        const QColor after = window.grab().toImage().pixelColor(spot);
        if (openSheet) {
            // The barrier's dimming lies beneath the glass now.
            QVERIFY2(after.lightness() < before.lightness() - 8,
                     qPrintable(before.name() + " " + after.name()));
        } else {
            QVERIFY2(after.blue() > after.red() + 20, qPrintable(after.name()));
        }
    }

    void outlivesTheScreenThatShowedIt() {
        QWidget window;
        window.resize(800, 600);
        window.show();
        auto* screen = new QWidget(&window);
        QPointer<QWidget> card =
            showGlassMessage(screen, 1, QStringLiteral("متن"), MessageType::success);
        delete screen;
        QVERIFY(!card.isNull());
        QTRY_VERIFY(card.isNull());
    }
};

QTEST_MAIN(ShowMessageTest)
#include "show_message_test.moc"
