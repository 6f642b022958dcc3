#pragma once

#include "server/test_server.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

// Two devices of one store on the server double, for end-to-end tests. This device is the test
// process itself (DB::instance(), the process's link, the bus constants::newService()), so a
// screen under test sends and applies as in the program. The other device is the real
// `solvanta` program, offscreen, with its own database folder that starts as a copy of this
// device's store; the test reads its tables read-only. The program is killed when the object
// goes (and by the system if the test process dies first).
class TwoDevices {
public:
    static constexpr qint64 kStore = 7;
    static inline const QString kCode = QStringLiteral("two-devices-code");
    static inline const QString kThisDevice = QStringLiteral("WIN_ThisDevice_tester");
    // The other program's identity, given it through its environment.
    static inline const QString kOtherDevice = QStringLiteral("WIN_OtherDevice_tester");

    TwoDevices();
    ~TwoDevices();
    TwoDevices(const TwoDevices&) = delete;
    TwoDevices& operator=(const TwoDevices&) = delete;

    // Starts the double, opens this device's database in a fresh folder (the store's account
    // row, Settings row and a replay marker; then `seed`, when given), connects this device,
    // copies its database for the other device and starts the program there. Returns once
    // both links are open; false (see error()) when a step fails.
    bool start(const std::function<bool()>& seed = {});
    QString error() const { return _error; }

    TestServer& server() { return *_server; }

    // This device's database folder (another process may play this device from it).
    QString thisFolder() const;
    // This device's documents folder (the counter's tabs and parked invoices), for the process
    // that plays it; the test process takes it with DocumentsFolder::setOverride.
    QString thisDocuments() const;
    // What a program needs to play this device from thisFolder(), as the real program reads it:
    // the database and documents folders, the identity kThisDevice (COMPUTERNAME and USERNAME),
    // the double's address, a home of its own and no screen.
    QProcessEnvironment thisDeviceEnvironment() const;
    // Closes this device's link, as when its program stops; true once the double saw it go.
    bool dropThisLink(int timeoutMs = 10000);
    // Opens this device's link again, as its program does on start; true once it is open.
    bool reopenThisLink(int timeoutMs = 10000);

    // Sends a change message as a screen does (bus "sendMessage"; "deviceId" is this device's
    // when the message has none) and waits until the double has numbered its broadcast. The
    // running number, or 0 when none came within the wait.
    qint64 send(QVariantMap message, int timeoutMs = 10000);

    // Waits until the device has applied (stored) the running number.
    bool waitAppliedHere(qint64 number, int timeoutMs = 10000);
    bool waitAppliedOnOther(qint64 number, int timeoutMs = 30000);

    // The other device's rows for a query, through a read-only connection; empty on failure
    // (`ok` says which).
    QList<QVariantMap> otherRows(const QString& sql, const QVariantList& values = {},
                                 bool* ok = nullptr) const;
    // The first column of the other device's first row, as text; empty when there is none.
    QString otherValue(const QString& sql) const;
    // Kills the other program (SIGKILL) and starts it again on the database it left, as a
    // device switched off and on; returns once it runs, without waiting for its link.
    bool restartOther();
    // Everything the other program printed so far, and how it ended when it has (for failure
    // messages).
    QString otherOutput();
    bool otherRunning() const;

private:
    bool fail(const QString& why);
    bool startOther();
    // The environment of a program playing a device from `folder` as `computer`/"tester".
    QProcessEnvironment deviceEnvironment(const QString& folder, const QString& documents,
                                          const QString& computer) const;

    std::unique_ptr<TestServer> _server;
    QString _folder;
    QString _otherDatabase;
    QProcess _other;
    QString _output;
    QString _error;
};
