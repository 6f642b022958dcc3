#include "util/worker_result.h"

#include <QPromise>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

class WorkerResultTest : public QObject {
    Q_OBJECT
private slots:
    // The work runs off the UI thread; its answer comes back on the owner's thread.
    void theAnswerComesBackOnTheOwnersThread() {
        QObject owner;
        QThread* workedOn = nullptr;
        QThread* answeredOn = nullptr;
        int answer = 0;
        workerresult::runOnWorker(
            &owner,
            [&workedOn] {
                workedOn = QThread::currentThread();
                return 42;
            },
            [&](int value) {
                answeredOn = QThread::currentThread();
                answer = value;
            });
        QTRY_COMPARE(answer, 42);
        QVERIFY(workedOn != QThread::currentThread());
        QCOMPARE(answeredOn, QThread::currentThread());
    }

    // A page closed while its read runs is not called back: the answer would touch a freed page.
    void noAnswerAfterTheOwnerIsGone() {
        QPromise<int> promise;
        promise.start();
        auto called = std::make_shared<bool>(false);
        {
            QObject owner;
            workerresult::onResult(&owner, promise.future(), [called](int) { *called = true; });
        }
        promise.addResult(7);
        promise.finish();
        // A watcher set after the finish hears of it after any the gone owner's could have: once
        // it has answered, a call to the gone owner would have come.
        QObject witness;
        bool witnessed = false;
        workerresult::onResult(&witness, promise.future(), [&witnessed](int) { witnessed = true; });
        QTRY_VERIFY(witnessed);
        QVERIFY(!*called);
    }

    // An answer known at once still comes from the event loop, as a worker's would: the caller
    // finishes its own steps (setting "loading", counting the request) before the answer lands.
    void anAnswerKnownAtOnceComesLater() {
        QObject owner;
        int answered = 0;
        workerresult::answerLater(&owner, QStringLiteral("no database is open"),
                                  [&answered](const QString&) { ++answered; });
        QCOMPARE(answered, 0);
        QTRY_COMPARE(answered, 1);
        // Answered once only: a second answer, posted with the first, lands before this one.
        bool witnessed = false;
        workerresult::answerLater(&owner, 0, [&witnessed](int) { witnessed = true; });
        QTRY_VERIFY(witnessed);
        QCOMPARE(answered, 1);
    }
};

QTEST_MAIN(WorkerResultTest)
#include "worker_result_test.moc"
