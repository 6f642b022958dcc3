#pragma once

#include "db/write_result.h"
#include "models/user_model.h"

#include <QList>
#include <QString>

#include <optional>

class DB;

// The store account row, the marker of the last broadcast applied, and clearing the
// store.
// Made where needed over the one connection: AccountStore(DB::instance()).<read or write>.
class AccountStore {
public:
    explicit AccountStore(DB& db);

    QList<userModel> getUser();
    // Writes the account row (replacing a row with the same id); true only once it is written.
    [[nodiscard]] bool insertUser(const userModel& user);
    // Profile values of the account row; only the given optional values are written.
    struct StoreProfile {
        std::optional<QString> name;
        std::optional<QString> status;
        std::optional<QString> province;
        std::optional<QString> city;
        std::optional<QString> area;
        std::optional<QString> address;
        std::optional<QString> managerName;
        QString latitude;
        QString longitude;
    };
    [[nodiscard]] bool updateFirstUser(const StoreProfile& profile);
    [[nodiscard]] bool updateUserDeviceInfo(qint64 id, qint64 deviceNumber,
                                            const QString& deviceCode);
    [[nodiscard]] bool deleteUser(qint64 id);
    // Today's date into the account row's lastClubDate; NothingToChange without an account row.
    WriteResult updateLastClubDate();

    [[nodiscard]] bool upsertTemporaryData(qint64 id);
    qint64 getLastTemporaryDataId();  // 0 when no broadcast was applied yet (or on error).

    // What clearing does with sale invoices that were made offline and never sent.
    enum class UnsentSales {
        Refuse,   // Clear nothing and say why (the default).
        Keep,     // Clear everything else; the unsent sales are kept aside for their store.
        Discard,  // The user agreed to lose them.
    };
    int unsentInvoiceCount();
    // What clearing keeps of this device's own settings: the access rights always; before the
    // same account is downloaded again (the reset of ending sessions), the whole device.
    enum class DeviceKept {
        Rights,
        Everything,
    };
    // Whether clearing would go ahead: false (lastError() saying why) when the unsent sales
    // refuse it or they cannot be counted.
    [[nodiscard]] bool mayClear(UnsentSales unsent);
    // Empties every table but Reminders in one transaction. With unsent sales and Refuse,
    // nothing is cleared, false is returned and lastError() holds the Persian message.
    [[nodiscard]] bool clearDatabase(UnsentSales unsent = UnsentSales::Refuse,
                                     DeviceKept device = DeviceKept::Rights);

private:
    // After a clearing: rebuilds the file without its freed pages, then empties the log.
    void dropClearedPages();

    DB& _db;
};
