#pragma once

#include "server/store_fixtures.h"
#include "server/test_server.h"
#include "services/http_client.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

// The demo store on the server double, with devices that each keep their database in a folder
// of their own below one test folder. Device "A" is this test process (DB::instance(), its link,
// the bus constants::newService()); every other device is a real `solvanta` program, offscreen,
// started on its folder, that signed in there earlier (a copy of A's database, or a download this
// process made into that folder). The programs are killed when the object goes, and by the system
// when the test process dies first.
class StoreDevices {
public:
    static constexpr qint64 kStore = 7;
    // This process's identity, the one A's link and messages carry.
    static inline const QString kThisDevice = QStringLiteral("WIN_DeviceA_tester");

    // Starts the double with the demo store, in a fresh test folder named `folderName`; see
    // started().
    explicit StoreDevices(const QString& folderName);
    ~StoreDevices();
    StoreDevices(const StoreDevices&) = delete;
    StoreDevices& operator=(const StoreDevices&) = delete;

    bool started() const { return _started; }
    TestServer& server() { return *_server; }
    const StoreFixture& store() const { return _store; }

    // The database file of the device in folder `name`.
    QString databaseOf(const QString& name) const;

    // This process signs in to the store on the database in `name` (emptied first when `fresh`):
    // its link closed, then the first download. The link is not opened again (linkHere()).
    bool signInHere(const QString& name, bool fresh);
    // This process opens the database in `name`, without signing in.
    bool openHere(const QString& name);
    // Opens this process's link; true once it is open and this device holds the store's
    // supplier orders (a new link's first news).
    bool linkHere();
    // A copy of this process's database for the device `name`, as it stands.
    bool copyHere(const QString& name);
    // A real program playing device `name` from its folder as "WIN_<computer>_tester"; true once
    // it says its link is open and it holds the store's supplier orders.
    bool startProgram(const QString& name, const QString& computer);
    // A device that signs in fresh: this process downloads into its folder, then a real program
    // plays it from there; A takes its own database and link back.
    bool signInLate(const QString& name, const QString& computer);

    // "A" and every started program's device.
    QStringList devices() const;
    // The rows of a query on a device: A's own database, or a read-only connection to another's.
    QList<QVariantMap> rowsOn(const QString& device, const QString& sql);
    // Whether the device has applied (stored) the running number.
    bool applied(const QString& device, qint64 number);
    // The store's last running number, 0 when none was given out.
    qint64 lastNumber() const;
    // Every device applied the last broadcast, and `settled` holds for it when given.
    bool allCaughtUp(const std::function<bool(const QString& device)>& settled = {});

    // Sends a message as a screen of `device` sends it (through A's link, in that device's name);
    // the running number of its first answer once A applied it (0 when none came).
    qint64 send(QVariantMap message, const QString& device = kThisDevice, int waitMs = 10000);
    // The same without waiting for A: the running number once the double numbered it (0 when
    // none came), for a frame that may never reach A.
    qint64 sendNumbered(QVariantMap message, const QString& device = kThisDevice,
                        int waitMs = 10000);
    // The answer the double numbered `number`; empty when there is none.
    QVariantMap answerOf(qint64 number) const;

private:
    // Whether the device holds every supplier order the double holds for the store.
    bool holdsSupplierOrders(const QString& device);

    struct Program {
        QString name;
        QString folder;
        std::unique_ptr<QProcess> process;
        QString output;
    };

    QString folderOf(const QString& name) const;

    std::unique_ptr<TestServer> _server;
    std::unique_ptr<HttpClient> _http;
    StoreFixture _store;
    QString _folder;
    std::vector<Program> _programs;
    bool _started = false;
};
