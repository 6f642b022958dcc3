/*
 * Checks that the restarter picks up this process's own program and arguments, that it really
 * launches a program with its arguments intact, and that a fake can replace the current restarter.
 * The launch test uses a shell which writes its arguments to a marker file, because a detached
 * process can only be observed through what it leaves behind.
 */
#include "platform/program_restarter.h"
#include "support/recording_program_restarter.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QFile>
#include <QtTest>

// Starting the program again: its own executable and arguments, detached from this process.
class ProgramRestarterTest : public QObject {
    Q_OBJECT

private slots:
    void takesThisProcessesProgramAndArguments();
    void startsTheProgramWithItsArguments();
    void testsCanPutAFakeInItsPlace();
};

void ProgramRestarterTest::takesThisProcessesProgramAndArguments() {
    const ProcessProgramRestarter restarter;
    QCOMPARE(restarter.program(), QCoreApplication::applicationFilePath());
    // The first entry of arguments() is the program itself, so it is dropped to avoid passing it
    // twice.
    QCOMPARE(restarter.arguments(), QCoreApplication::arguments().mid(1));
}

void ProgramRestarterTest::startsTheProgramWithItsArguments() {
    const QString folder = testenv::freshDir(QStringLiteral("restarter"));
    const QString mark = folder + QStringLiteral("/started.txt");
    // With "sh -c", the word after the script becomes $0. The extra "sh" fills that place, so
    // "--first" is $1, "second arg" is $2 and the marker path is $3.
    ProcessProgramRestarter restarter(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("printf '%s|%s' \"$1\" \"$2\" > \"$3\""),
         QStringLiteral("sh"), QStringLiteral("--first"), QStringLiteral("second arg"), mark});
    QVERIFY(restarter.startAgain());
    // The shell creates the file before printf writes to it, so existence alone could let the test
    // read an empty file.
    QTRY_VERIFY(QFile::exists(mark) && QFile(mark).size() > 0);
    QFile file(mark);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("--first|second arg"));

    ProcessProgramRestarter missing(folder + QStringLiteral("/no-such-program"), {});
    // A program that cannot be started is reported through the return value.
    QVERIFY(!missing.startAgain());
}

void ProgramRestarterTest::testsCanPutAFakeInItsPlace() {
    QVERIFY(dynamic_cast<ProcessProgramRestarter*>(&ProgramRestarter::current()));
    RecordingProgramRestarter fake;
    // The restarter is held by plain pointer to a local object, so it must be reset before this
    // function ends. Passing null brings the process restarter back.
    ProgramRestarter::setCurrent(&fake);
    ProgramRestarter::current().startAgain();
    ProgramRestarter::current().closeProgram();
    QCOMPARE(fake.calls,
             (QStringList{QStringLiteral("startAgain"), QStringLiteral("closeProgram")}));
    ProgramRestarter::setCurrent(nullptr);
    QVERIFY(dynamic_cast<ProcessProgramRestarter*>(&ProgramRestarter::current()));
}

QTEST_GUILESS_MAIN(ProgramRestarterTest)
#include "program_restarter_test.moc"
