#include "link/device_identity.h"

#include <QtTest>

class DeviceIdentityTest : public QObject {
    Q_OBJECT
private slots:
    void formsIdentity_data();
    void formsIdentity();
    void fallbackWhenEnvironmentUnreadable();
};

void DeviceIdentityTest::formsIdentity_data() {
    QTest::addColumn<QString>("computer");  // "<unset>" leaves the variable out
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("deviceId");
    QTest::addColumn<QString>("deviceName");
    QTest::newRow("blanks in both") << "Front Desk"
                                    << "cashier one"
                                    << "WIN_Front_Desk_cashier_one"
                                    << "Front Desk";
    QTest::newRow("no computer name") << "<unset>"
                                      << "ali"
                                      << "WIN_Windows_PC_ali"
                                      << "Windows PC";
    QTest::newRow("no user name") << "SHOP1"
                                  << "<unset>"
                                  << "WIN_SHOP1_User"
                                  << "SHOP1";
    QTest::newRow("neither") << "<unset>"
                             << "<unset>"
                             << "WIN_Windows_PC_User"
                             << "Windows PC";
    QTest::newRow("only blanks change") << "Kasse\t2"
                                        << "user-x"
                                        << "WIN_Kasse\t2_user-x"
                                        << "Kasse\t2";
    QTest::newRow("Persian names") << "صندوق اصلی"
                                   << "مدیر"
                                   << "WIN_صندوق_اصلی_مدیر"
                                   << "صندوق اصلی";
}

void DeviceIdentityTest::formsIdentity() {
    QFETCH(QString, computer);
    QFETCH(QString, user);
    QFETCH(QString, deviceId);
    QFETCH(QString, deviceName);
    QProcessEnvironment environment;
    if (computer != "<unset>") {
        environment.insert("COMPUTERNAME", computer);
    }
    if (user != "<unset>") {
        environment.insert("USERNAME", user);
    }
    const DeviceIdentity identity = DeviceIdentity::fromEnvironment(environment);
    QCOMPARE(identity.deviceId, deviceId);
    QCOMPARE(identity.deviceName, deviceName);
}

void DeviceIdentityTest::fallbackWhenEnvironmentUnreadable() {
    const DeviceIdentity identity = DeviceIdentity::fallback(1700000000000);
    QCOMPARE(identity.deviceId, QString("win_device_1700000000000"));
    QCOMPARE(identity.deviceName, QString("Windows Desktop"));

    qputenv("COMPUTERNAME", "Bar Counter");
    qputenv("USERNAME", "sara");
    DeviceIdentity::initialize();
    QCOMPARE(globalDeviceId(), QString("WIN_Bar_Counter_sara"));
    QCOMPARE(globalDeviceName(), QString("Bar Counter"));
}

QTEST_GUILESS_MAIN(DeviceIdentityTest)
#include "device_identity_test.moc"
