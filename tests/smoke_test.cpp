#include <QtTest>

// The build links and the test runner runs.
class SmokeTest : public QObject {
    Q_OBJECT
private slots:
    void runs() { QVERIFY(true); }
};

QTEST_MAIN(SmokeTest)
#include "smoke_test.moc"
