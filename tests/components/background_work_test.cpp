// A long task on a worker: its dialog shows only on long work, its cancel stops the task, and
// the UI thread goes on while it runs.
#include "components/background_work.h"

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>

namespace {

// Found by its label, because QProgressDialog has no getter for its cancel button. The text must
// match the dialog's exactly; otherwise the result is null, which the caller checks.
QPushButton* cancelButtonOf(QProgressDialog* dialog) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("انصراف")) {
            return button;
        }
    }
    return nullptr;
}

}  // namespace

class BackgroundWorkTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function and each data row. The delay is static and so shared by the
    // tests, and a short one must not leak into the next.
    void cleanup() { BackgroundWork::setShowDelayMs(1000); }

    void dialogShowsOnlyOnLongWork_data();
    void dialogShowsOnlyOnLongWork();
    void cancelStopsTheWork();
    void uiThreadGoesOnWhileItRuns();
};

void BackgroundWorkTest::dialogShowsOnlyOnLongWork_data() {
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("workMs");
    QTest::addColumn<bool>("shown");
    QTest::newRow("quick work, no dialog") << 1000 << 0 << false;
    // Long work lasts until its dialog has been seen (at most this long): a loaded machine that
    // shows the dialog late cannot finish the work first.
    QTest::newRow("work past the delay") << 50 << 10000 << true;
}

void BackgroundWorkTest::dialogShowsOnlyOnLongWork() {
    QFETCH(int, delayMs);
    QFETCH(int, workMs);
    QFETCH(bool, shown);
    BackgroundWork::setShowDelayMs(delayMs);
    QWidget window;
    window.show();
    BackgroundWork work(&window, QStringLiteral("در حال ساخت PDF…"));
    work.progress()->setTotal(10);
    bool sawDialog = false;
    // Atomic because the worker reads it while the UI thread writes it; sawDialog stays on the UI
    // thread and can be a plain bool.
    std::atomic<bool> dialogSeen = false;
    QString label;
    QTimer watch;
    watch.setInterval(10);
    // Fires from the event loop that runs during work.run(), and so can look at the dialog while
    // the task is still going.
    connect(&watch, &QTimer::timeout, this, [&] {
        if (work.dialog() != nullptr && work.dialog()->isVisible()) {
            sawDialog = true;
            label = work.dialog()->labelText();
            dialogSeen = true;
        }
    });
    watch.start();
    // The task holds its own share of the progress object, so the object lives as long as the task
    // does.
    const std::shared_ptr<WorkProgress> progress = work.progress();
    QVERIFY(work.run([workMs, progress, &dialogSeen] {
        progress->setDone(5);
        QElapsedTimer elapsed;
        elapsed.start();
        // With workMs at 0 the loop ends at once. In the long row it ends when the timer has seen
        // the dialog, and 10 seconds is only the upper bound.
        while (!dialogSeen && elapsed.elapsed() < workMs) {
            QThread::msleep(5);
        }
        return true;
    }));
    QCOMPARE(sawDialog, shown);
    if (shown) {
        QCOMPARE(label, QStringLiteral("در حال ساخت PDF…"));
    }
    QVERIFY(work.dialog() == nullptr || !work.dialog()->isVisible());
}

void BackgroundWorkTest::cancelStopsTheWork() {
    // With no delay the dialog must exist as soon as start() returns, which is checked below
    // before the event loop runs.
    BackgroundWork::setShowDelayMs(0);
    QWidget window;
    window.show();
    BackgroundWork work(&window, QStringLiteral("در حال ساخت PDF…"));
    const std::shared_ptr<WorkProgress> progress = work.progress();
    // Shared with the task, so a check that fails and leaves this function early cannot leave the
    // worker writing to a dead local.
    auto stoppedEarly = std::make_shared<std::atomic<bool>>(false);
    // Set up before start(), so the signal cannot be missed.
    QSignalSpy finished(&work, &BackgroundWork::finished);
    work.start([progress, stoppedEarly] {
        QElapsedTimer clock;
        clock.start();
        // Ends the worker in the end even if the cancel never reaches it; the wait below gives up
        // sooner.
        while (clock.elapsed() < 20000) {
            if (progress->isCancelled()) {
                stoppedEarly->store(true);
                return false;
            }
            QThread::msleep(5);
        }
        return true;
    });
    QVERIFY(work.dialog() != nullptr);
    QPushButton* cancel = cancelButtonOf(work.dialog());
    QVERIFY(cancel != nullptr);
    cancel->click();
    QTRY_COMPARE(finished.size(), 1);
    // The false that the task returned arrives as the signal's argument.
    QCOMPARE(finished[0][0].toBool(), false);
    QVERIFY(work.wasCancelled());
    QVERIFY(stoppedEarly->load());
}

void BackgroundWorkTest::uiThreadGoesOnWhileItRuns() {
    // A timer of the UI thread keeps ticking while the task runs, and no gap between two ticks is
    // anywhere near the task's length.
    int ticks = 0;
    qint64 longestGap = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer timer;
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, [&] {
        ++ticks;
        // restart() returns the milliseconds since the last tick and begins the next measurement
        // in one step.
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    timer.start();
    BackgroundWork work(nullptr, QStringLiteral("در حال ساخت PDF…"));
    QVERIFY(work.run([] {
        QThread::msleep(800);
        return true;
    }));
    // 800 ms at a 10 ms interval allows about 80 ticks. Asking for 10, and for no gap of half the
    // task's length, leaves room for a loaded machine.
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    QVERIFY2(longestGap < 400, qPrintable(QString::number(longestGap)));
}

QTEST_MAIN(BackgroundWorkTest)
#include "background_work_test.moc"
