#include "db/account_store.h"

#include "db/db.h"
#include "db/kept_sales_store.h"
#include "db/reset_device_store.h"
#include "db/settings_store.h"
#include "db/worker_read_stop.h"

#include "platform/clock.h"
#include "util/date_text.h"

#include <QDateTime>
#include <QThread>

// The store account row, the replay marker of applied broadcasts, and clearing at logout.

namespace {

// Every table of the account's data, in the order they are emptied. Reminders go too: they are
// the store's, and come back from the server with the next sign-in of the same account.
const char* const kClearedTables[] = {
    "Reminders",
    "Users",
    "StoreProducts",
    "WaitingInvoices",
    "Settings",
    "StoreMainInvoices",
    "Expenses",
    "StoreUsers",
    "Bookmarks",
    "InvoiceModels",
    "CategoryModel",
    "ProviderCardModels",
    "PopularProducts",
    "StoreCheck",
    "TemporaryData",
    "StockCountOrder",
    "StoreProviders",
    "StoreInitProducts",
    "StoreInitProductFormula",
    "SmsTemplates",
    "StoreUserTransactions",
    "StoreEmployees",
    "EmployeeAttendance",
    "EmployeeAdvancePayments",
    "EmployeeSalarySlips",
};

// Tables of the store's data made on first use, emptied when they exist: the counter's own note
// of customers it saved for a sale not yet broadcast (their phones).
const char* const kClearedWhenMade[] = {
    "UnsettledSaleCustomers",
};

}  // namespace

AccountStore::AccountStore(DB& db) : _db(db) {}

QList<userModel> AccountStore::getUser() {
    QList<userModel> users;
    for (const QVariantMap& row : _db.selectRows(QStringLiteral("SELECT * FROM Users"))) {
        users.append(userModel::fromMap(row));
    }
    return users;
}

bool AccountStore::insertUser(const userModel& user) {
    return _db.insertMap(QStringLiteral("Users"), user.toMap(), DB::Conflict::Replace).ok;
}

bool AccountStore::updateFirstUser(const StoreProfile& profile) {
    QVariantMap values{{QStringLiteral("latitude"), profile.latitude},
                       {QStringLiteral("longitude"), profile.longitude}};
    auto put = [&values](const char* column, const std::optional<QString>& value) {
        if (value) {
            values.insert(QLatin1String(column), *value);
        }
    };
    put("name", profile.name);
    put("status", profile.status);
    put("province", profile.province);
    put("city", profile.city);
    put("area", profile.area);
    put("address", profile.address);
    put("managerName", profile.managerName);

    bool ok = false;
    const std::optional<QVariantMap> row =
        _db.selectFirst(QStringLiteral("SELECT id FROM Users ORDER BY id ASC LIMIT 1"), {}, &ok);
    if (!ok) {
        return false;
    }
    if (!row) {
        return true;  // No account row: nothing to change.
    }
    return _db
        .updateMap(QStringLiteral("Users"), values, QStringLiteral("id = ?"),
                   {row->value(QStringLiteral("id"))})
        .ok;
}

bool AccountStore::updateUserDeviceInfo(qint64 id, qint64 deviceNumber, const QString& deviceCode) {
    return _db.exec(
        QStringLiteral("UPDATE Users SET deviceNumber = ?, deviceCode = ? WHERE id = ?"),
        {deviceNumber, deviceCode, id});
}

bool AccountStore::deleteUser(qint64 id) {
    return _db.exec(QStringLiteral("DELETE FROM Users WHERE id=?"), {id});
}

WriteResult AccountStore::updateLastClubDate() {
    const QString today = datetext::writeDate(_db.clock().now().date());
    return _db
        .run(QStringLiteral("UPDATE Users SET lastClubDate = ? WHERE id = (SELECT id FROM Users "
                            "LIMIT 1)"),
             {today})
        .written();
}

bool AccountStore::upsertTemporaryData(qint64 id) {
    return _db.exec(QStringLiteral("INSERT OR REPLACE INTO TemporaryData (id) VALUES (?)"), {id});
}

qint64 AccountStore::getLastTemporaryDataId() {
    return _db.selectValue(QStringLiteral("SELECT id FROM TemporaryData ORDER BY id DESC LIMIT 1"))
        .toLongLong();
}

int AccountStore::unsentInvoiceCount() {
    return _db
        .selectValue(
            QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices WHERE isRegistered = 0"))
        .toInt();
}

bool AccountStore::mayClear(UnsentSales unsent) {
    bool ok = false;
    const int unsentCount =
        _db.selectValue(
               QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices WHERE isRegistered = 0"), {},
               &ok)
            .toInt();
    if (!ok) {
        return false;
    }
    if (unsentCount > 0 && unsent == UnsentSales::Refuse) {
        // Offline sales exist nowhere else: never drop them without the user knowing.
        _db.setLastError(
            QStringLiteral(
                "%1 فاکتور فروش هنوز به سرور ارسال نشده است. پیش از پاک‌کردن اطلاعات، اتصال به اینترنت را برقرار کنید تا ارسال شوند.")
                .arg(unsentCount));
        qWarning("DB: clearing refused: %d unsent sale invoices", unsentCount);
        return false;
    }
    return true;
}

bool AccountStore::clearDatabase(UnsentSales unsent, DeviceKept device) {
    if (!mayClear(unsent)) {
        return false;
    }
    // A worker's read still open (a page's figures, an export) would keep the log, and the left
    // store's rows in it, until it ended: each stops now, and none starts until the end.
    const workerreadstop::StopAll readsStopped;
    const bool cleared = _db.transaction([&] {
        // Without the sold-line triggers the invoices go at once instead of row by row; the
        // sold lines are then made again from the invoices that stay.
        if (!_db.dropSoldLines() || !SettingsStore(_db).keepDeviceRights()) {
            return false;
        }
        // A copy kept before this device asked to end the sessions says the clearing is that
        // request's, whatever brought it (the answer, or the session found ended after it).
        const bool wholeDevice =
            device == DeviceKept::Everything || ResetDeviceStore(_db).isKeptForSignedIn();
        if (wholeDevice && !ResetDeviceStore(_db).keep()) {
            return false;
        }
        // The unsent sales stay the signed-out store's: kept aside, never left to the next one.
        if (unsent == UnsentSales::Keep && !KeptSalesStore(_db).keepUnsent()) {
            return false;
        }
        for (const char* table : kClearedTables) {
            if (!_db.exec(QStringLiteral("DELETE FROM ") + QLatin1String(table))) {
                return false;
            }
        }
        for (const char* table : kClearedWhenMade) {
            bool ok = false;
            const bool made =
                _db.selectValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = "
                                               "'table' AND name = ?"),
                                {QLatin1String(table)}, &ok)
                    .toInt() > 0;
            if (!ok || (made && !_db.exec(QStringLiteral("DELETE FROM ") + QLatin1String(table)))) {
                return false;
            }
        }
        return _db.createSoldLines();
    });
    if (cleared && _db.transactionDepth() == 0) {
        dropClearedPages();
    }
    return cleared;
}

void AccountStore::dropClearedPages() {
    // A signed-out store leaves none of its rows to a hex viewer: the file is rebuilt from what
    // stays (the freed pages still held the deleted rows; they are not overwritten as they are
    // freed, which cost a 1M-sale store's clearing some 9 s), then the log, which held them too,
    // is copied in and emptied. The copy cuts the file right after its last page: cut to the
    // 4 MB growth chunk, the tail kept the old pages there. On a store of 1M sales and 100k
    // products the whole clearing takes about a second.
    const bool emptied = _db.withFileCutAtItsPages([this] {
        if (!_db.exec(QStringLiteral("VACUUM"))) {
            qWarning("DB: the file was not rebuilt after clearing the store");
        }
        // The worker reads were stopped and their connections close; the copy that empties the
        // log waits for the last of them to let go.
        for (int attempt = 0; attempt < 100; ++attempt) {
            bool ok = false;
            const std::optional<QVariantMap> result =
                _db.selectFirst(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), {}, &ok);
            if (ok && result && result->value(QStringLiteral("busy")).toInt() == 0) {
                return true;
            }
            QThread::msleep(10);
        }
        return false;
    });
    if (!emptied) {
        // Another connection kept reading all along; the next clearing empties the log.
        qWarning("DB: the log was not emptied after clearing the store");
    }
}
