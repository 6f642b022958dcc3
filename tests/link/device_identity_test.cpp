/*
 * Checks how a device's id and display name come out of the COMPUTERNAME and USERNAME variables,
 * the machine's own host and login names, and built-in words when neither source has a value. The
 * table test hands made-up variables and names straight to fromEnvironment, so its rows give the
 * same result on every machine. Two other tests change the real process environment and call
 * initialize, after which globalDeviceId and globalDeviceName are read. Those changes outlive the
 * test that makes them, so each such test sets or unsets both variables before it calls
 * initialize.
 */
#include "link/device_identity.h"

#include <QtTest>

class DeviceIdentityTest : public QObject {
    Q_OBJECT
private slots:
    void formsIdentity_data();
    void formsIdentity();
    void fallbackWhenEnvironmentUnreadable();
    void localNamesOfThisMachine();
    void twoMachinesWithoutWindowsVariablesDiffer();
};

void DeviceIdentityTest::formsIdentity_data() {
    // QProcessEnvironment tells a variable that is absent from one set to empty text, so absence
    // needs a marker of its own.
    QTest::addColumn<QString>("computer");  // "<unset>" leaves the variable out
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("hostName");  // this machine's names, "" when unknown
    QTest::addColumn<QString>("loginName");
    QTest::addColumn<QString>("deviceId");
    QTest::addColumn<QString>("deviceName");
    // The id joins WIN, computer and user with underscores and turns each space into one too; the
    // display name keeps its space.
    QTest::newRow("blanks in both") << "Front Desk"
                                    << "cashier one"
                                    << ""
                                    << ""
                                    << "WIN_Front_Desk_cashier_one"
                                    << "Front Desk";
    // The built-in "Windows PC" goes through the same replacement: Windows_PC in the id, unchanged
    // in the name.
    QTest::newRow("no computer name") << "<unset>"
                                      << "ali"
                                      << ""
                                      << ""
                                      << "WIN_Windows_PC_ali"
                                      << "Windows PC";
    // Only the missing half falls back: the user becomes User while SHOP1 stays.
    QTest::newRow("no user name") << "SHOP1"
                                  << "<unset>"
                                  << ""
                                  << ""
                                  << "WIN_SHOP1_User"
                                  << "SHOP1";
    QTest::newRow("neither") << "<unset>"
                             << "<unset>"
                             << ""
                             << ""
                             << "WIN_Windows_PC_User"
                             << "Windows PC";
    // The tab and the hyphen stay as they are, in the id as well; only the space character is
    // replaced.
    QTest::newRow("only blanks change") << "Kasse\t2"
                                        << "user-x"
                                        << ""
                                        << ""
                                        << "WIN_Kasse\t2_user-x"
                                        << "Kasse\t2";
    QTest::newRow("Persian names") << "صندوق اصلی"
                                   << "مدیر"
                                   << ""
                                   << ""
                                   << "WIN_صندوق_اصلی_مدیر"
                                   << "صندوق اصلی";
    // Another system: no Windows variables, the machine's own names in the same form.
    QTest::newRow("host and login name") << "<unset>"
                                         << "<unset>"
                                         << "till-2"
                                         << "reza"
                                         << "WIN_till-2_reza"
                                         << "till-2";
    QTest::newRow("host name with a blank") << "<unset>"
                                            << "<unset>"
                                            << "bar laptop"
                                            << "sara"
                                            << "WIN_bar_laptop_sara"
                                            << "bar laptop";
    // An empty login name counts as unknown and becomes User, yet the host name is still used.
    QTest::newRow("login name unknown") << "<unset>"
                                        << "<unset>"
                                        << "till-3"
                                        << ""
                                        << "WIN_till-3_User"
                                        << "till-3";
    // With both sources filled, till-2 and reza appear nowhere in the result.
    QTest::newRow("Windows variables win") << "Front Desk"
                                           << "cashier"
                                           << "till-2"
                                           << "reza"
                                           << "WIN_Front_Desk_cashier"
                                           << "Front Desk";
    // Each half picks its source separately: the host name stands in for the computer, the user
    // still comes from USERNAME.
    QTest::newRow("one Windows variable") << "<unset>"
                                          << "cashier"
                                          << "till-2"
                                          << "reza"
                                          << "WIN_till-2_cashier"
                                          << "till-2";
}

// Qt Test calls this once for each row that formsIdentity_data adds.
void DeviceIdentityTest::formsIdentity() {
    QFETCH(QString, computer);
    QFETCH(QString, user);
    QFETCH(QString, hostName);
    QFETCH(QString, loginName);
    QFETCH(QString, deviceId);
    QFETCH(QString, deviceName);
    // A default-constructed QProcessEnvironment is empty and inherits nothing from the process, so
    // a variable left out here is really absent.
    QProcessEnvironment environment;
    if (computer != "<unset>") {
        environment.insert("COMPUTERNAME", computer);
    }
    if (user != "<unset>") {
        environment.insert("USERNAME", user);
    }
    const DeviceIdentity identity =
        DeviceIdentity::fromEnvironment(environment, {hostName, loginName});
    QCOMPARE(identity.deviceId, deviceId);
    QCOMPARE(identity.deviceName, deviceName);
}

void DeviceIdentityTest::fallbackWhenEnvironmentUnreadable() {
    // The number passed in ends up unchanged in the id, which here starts with a lower-case "win".
    const DeviceIdentity identity = DeviceIdentity::fallback(1700000000000);
    QCOMPARE(identity.deviceId, QString("win_device_1700000000000"));
    QCOMPARE(identity.deviceName, QString("Windows Desktop"));

    // initialize takes no arguments, so the variables have to be set in the process itself.
    qputenv("COMPUTERNAME", "Bar Counter");
    qputenv("USERNAME", "sara");
    DeviceIdentity::initialize();
    QCOMPARE(globalDeviceId(), QString("WIN_Bar_Counter_sara"));
    QCOMPARE(globalDeviceName(), QString("Bar Counter"));
}

void DeviceIdentityTest::localNamesOfThisMachine() {
    QProcessEnvironment environment;
    // The login name is looked up in the environment passed in, so the user running the test has
    // no influence on it.
    environment.insert("USER", "kasra");
    DeviceIdentity::LocalNames names = DeviceIdentity::localNames(environment);
    QCOMPARE(names.hostName, QSysInfo::machineHostName());
    QCOMPARE(names.loginName, QString("kasra"));

    // USER has to go first, so that LOGNAME is the only variable left to give the name.
    environment.remove("USER");
    environment.insert("LOGNAME", "mina");
    QCOMPARE(DeviceIdentity::localNames(environment).loginName, QString("mina"));
#if defined(Q_OS_UNIX)
    // Without either variable the account database still names the user.
    QVERIFY(!DeviceIdentity::localNames(QProcessEnvironment()).loginName.isEmpty());
#endif
}

void DeviceIdentityTest::twoMachinesWithoutWindowsVariablesDiffer() {
    // Two devices of one store on another system must not share the built-in identity.
    const QProcessEnvironment none;
    // Both machines have the login name ali, so only the host name can make the two ids differ.
    const DeviceIdentity first = DeviceIdentity::fromEnvironment(none, {"kitchen", "ali"});
    const DeviceIdentity second = DeviceIdentity::fromEnvironment(none, {"counter", "ali"});
    QVERIFY(first.deviceId != second.deviceId);

    // An earlier test in this class sets both variables, and Windows sets them itself, so they are
    // removed before initialize runs again.
    qunsetenv("COMPUTERNAME");
    qunsetenv("USERNAME");
    DeviceIdentity::initialize();
    // On a machine that reports no host name, nothing is left to replace the built-in computer
    // name, so these checks are skipped.
    if (!QSysInfo::machineHostName().isEmpty()) {
        QVERIFY(globalDeviceId() != QString("WIN_Windows_PC_User"));
        QCOMPARE(globalDeviceName(), QSysInfo::machineHostName());
    }
}

// The guiless main creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(DeviceIdentityTest)
#include "device_identity_test.moc"
