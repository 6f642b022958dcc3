/*
 * Drives the onboarding screen inside a real Navigator and checks two results: the page index the
 * screen reports and the name of the current route. Qt Test runs init before each test function
 * and each data row, and cleanup after it, so every case starts on page 0 with its own navigator.
 * Page indexes run from 0 to 3, and going past 3 changes the route instead of the index.
 */
#include "route/navigator.h"
#include "screens/onbording/on_bording_screen.h"

#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QtTest>

// The four onboarding pictures, their controls and keys, and the way to the login.
class OnBordingScreenTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void keysAndButtons_data();
    void keysAndButtons();
    void lastPageLeadsToLogin();
    void goingBackShowsThePageLeft();

private:
    Navigator* _navigator = nullptr;
    // Null when the current page is not an OnBordingScreen, for instance once the plain QWidget of
    // the login route is on top.
    OnBordingScreen* screen() const {
        return qobject_cast<OnBordingScreen*>(_navigator->currentPage());
    }
};

void OnBordingScreenTest::init() {
    _navigator = new Navigator;
    _navigator->addRoute(QStringLiteral("onbording"), [] { return new OnBordingScreen; });
    // A bare widget is enough here, since the tests compare only the route name.
    _navigator->addRoute(QStringLiteral("login"), [] { return new QWidget; });
    _navigator->resize(1200, 800);
    _navigator->pushNamed(QStringLiteral("onbording"));
    _navigator->show();
}

void OnBordingScreenTest::cleanup() {
    delete _navigator;
}

void OnBordingScreenTest::keysAndButtons_data() {
    QTest::addColumn<int>("startPage");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expectedPage");
    QTest::addColumn<bool>("expectLogin");

    // Left moves forward and Right moves back; on page 0 Right has nowhere to go, so the index
    // stays 0.
    QTest::newRow("right arrow on the first page") << 0 << int(Qt::Key_Right) << 0 << false;
    QTest::newRow("left arrow") << 0 << int(Qt::Key_Left) << 1 << false;
    QTest::newRow("enter") << 1 << int(Qt::Key_Return) << 2 << false;
    QTest::newRow("space") << 2 << int(Qt::Key_Space) << 3 << false;
    QTest::newRow("right arrow back") << 2 << int(Qt::Key_Right) << 1 << false;
    QTest::newRow("escape from the first") << 0 << int(Qt::Key_Escape) << 0 << true;
    // Three steps bring the screen to 3; the key then leaves the index at 3 and switches the route
    // to login.
    QTest::newRow("left arrow on the last") << 3 << int(Qt::Key_Left) << 3 << true;
    QTest::newRow("enter on the last") << 3 << int(Qt::Key_Return) << 3 << true;
    QTest::newRow("space on the last") << 3 << int(Qt::Key_Space) << 3 << true;
    QTest::newRow("other key") << 1 << int(Qt::Key_A) << 1 << false;
}

void OnBordingScreenTest::keysAndButtons() {
    QFETCH(int, startPage);
    QFETCH(int, key);
    QFETCH(int, expectedPage);
    QFETCH(bool, expectLogin);
    OnBordingScreen* page = screen();
    QVERIFY(page);
    for (int i = 0; i < startPage; ++i) {
        page->_nextPage();
    }
    QCOMPARE(page->currentPage(), startPage);
    QTest::keyClick(page, static_cast<Qt::Key>(key));
    QCOMPARE(page->currentPage(), expectedPage);
    // QTRY_COMPARE keeps the event loop running while it retries, so the route may change some
    // time after the key press.
    QTRY_COMPARE(_navigator->currentRouteName(),
                 expectLogin ? QStringLiteral("login") : QStringLiteral("onbording"));
}

void OnBordingScreenTest::lastPageLeadsToLogin() {
    OnBordingScreen* page = screen();
    QVERIFY(!page->previousButton()->isEnabled());
    QCOMPARE(page->mainButton()->text(), QStringLiteral("بعدی"));
    // Three clicks go from 0 to 3, where the button's text changes; the fourth click opens the
    // login.
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(page->mainButton(), Qt::LeftButton);
    }
    QCOMPARE(page->currentPage(), 3);
    QVERIFY(!page->nextButton()->isEnabled());
    QVERIFY(page->previousButton()->isEnabled());
    QCOMPARE(page->mainButton()->text(), QStringLiteral("ورود به حساب"));
    QTest::mouseClick(page->mainButton(), Qt::LeftButton);
    QTRY_COMPARE(_navigator->currentRouteName(), QStringLiteral("login"));
}

void OnBordingScreenTest::goingBackShowsThePageLeft() {
    OnBordingScreen* page = screen();
    page->_nextPage();
    page->_nextPage();
    QTest::mouseClick(page->skipButton(), Qt::LeftButton);
    QTRY_COMPARE(_navigator->currentRouteName(), QStringLiteral("login"));
    QVERIFY(_navigator->pop());
    // Comparing pointers proves that pop brings back the same screen object, which is why its
    // index is still 2.
    QCOMPARE(screen(), page);
    QCOMPARE(page->currentPage(), 2);
    QCOMPARE(OnBordingScreen::images().size(), 4);
}

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included here.
QTEST_MAIN(OnBordingScreenTest)
#include "on_bording_screen_test.moc"
