#include <QtTest>

#include "components/sync_indicator.h"
#include "providers/connecting_state.h"

class SyncIndicatorTest : public QObject {
    Q_OBJECT
private slots:
    // Activity shows the dot; a quiet spell hides it and stops the pulse; activity within the
    // spell restarts the wait.
    void showsOnActivityAndLeavesAfterAQuietSpell() {
        ConnectingState state;
        qint64 now = 1000;
        state.setClock([&] { return now; });
        QWidget window;
        GlobalSyncIndicator indicator(&state, &window);
        indicator.setDurations(20, 5, 600);
        window.show();
        QVERIFY(!indicator.isVisible());

        state.triggerActivity();
        QTRY_VERIFY(indicator.isVisible());
        QVERIFY(indicator.isPulsing());
        QTRY_COMPARE(indicator.visibility(), 1.0);

        // Well into the quiet spell, new activity starts the wait again.
        QTRY_VERIFY(indicator.hideRemainingMs() < 300);
        now = 2000;
        state.triggerActivity();
        QTRY_VERIFY(indicator.hideRemainingMs() > 400);
        QVERIFY(indicator.isVisible());

        QTRY_VERIFY(!indicator.isVisible());
        QVERIFY(!indicator.isPulsing());
        QCOMPARE(indicator.visibility(), 0.0);
    }

    void changeWithoutNewActivityDoesNotShow() {
        ConnectingState state;
        state.setClock([] { return qint64(5); });
        QWidget window;
        GlobalSyncIndicator indicator(&state, &window);
        indicator.setDurations(20, 5, 30);
        window.show();
        state.setTextMain(QStringLiteral("سولوانتا"));  // a change that is no activity
        QCoreApplication::sendPostedEvents();           // a show would be queued by now
        QCoreApplication::processEvents();
        QVERIFY(!indicator.isVisible());
    }

    void letsClicksThrough() {
        GlobalSyncIndicator indicator(nullptr);
        QVERIFY(indicator.testAttribute(Qt::WA_TransparentForMouseEvents));
    }
};

QTEST_MAIN(SyncIndicatorTest)
#include "sync_indicator_test.moc"
