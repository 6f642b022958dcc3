/*
 * Keeps the signed-in account row in Users, the ids of applied broadcasts in TemporaryData, and
 * empties the store at logout. The methods go through the statement helpers of DB, so a failed
 * statement is logged there and its text stays in lastError(). Clearing first counts the sales not
 * yet sent, then deletes inside one transaction, with the sold lines dropped before the deletes
 * and made again after them.
 */
#include "db/db.h"

#include "platform/clock.h"
#include "util/date_text.h"

#include <QDateTime>

// The store account row, the replay marker of applied broadcasts, and clearing at logout.

namespace {

// Every table but Reminders, in the order they are emptied.
const char* const kClearedTables[] = {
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

}  // namespace

// An empty list means either no account row or a failed read; only lastError() tells of the
// failure.
QList<userModel> DB::getUser() {
    QList<userModel> users;
    for (const QVariantMap& row : selectRows(QStringLiteral("SELECT * FROM Users"))) {
        users.append(userModel::fromMap(row));
    }
    return users;
}

bool DB::insertUser(const userModel& user) {
    return insertMap(QStringLiteral("Users"), user.toMap(), Conflict::Replace).ok;
}

// Latitude and longitude are written on each call, while a text is written only when it is set. A
// text that is set but empty overwrites the stored one.
bool DB::updateFirstUser(const StoreProfile& profile) {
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
        selectFirst(QStringLiteral("SELECT id FROM Users ORDER BY id ASC LIMIT 1"), {}, &ok);
    if (!ok) {
        return false;
    }
    if (!row) {
        return true;  // No account row: nothing to change.
    }
    return updateMap(QStringLiteral("Users"), values, QStringLiteral("id = ?"),
                     {row->value(QStringLiteral("id"))})
        .ok;
}

// True means the statement ran, even when no row has this id.
bool DB::updateUserDeviceInfo(qint64 id, qint64 deviceNumber, const QString& deviceCode) {
    return exec(QStringLiteral("UPDATE Users SET deviceNumber = ?, deviceCode = ? WHERE id = ?"),
                {deviceNumber, deviceCode, id});
}

bool DB::deleteUser(qint64 id) {
    return exec(QStringLiteral("DELETE FROM Users WHERE id=?"), {id});
}

// Gives NothingToChange when Users is empty, so the caller can tell that from a failed write.
WriteResult DB::updateLastClubDate() {
    const QString today = datetext::writeDate(clock().now().date());
    return run(QStringLiteral("UPDATE Users SET lastClubDate = ? WHERE id = (SELECT id FROM Users "
                              "LIMIT 1)"),
               {today})
        .written();
}

// Marking the same id twice succeeds instead of failing on a key conflict.
bool DB::upsertTemporaryData(qint64 id) {
    return exec(QStringLiteral("INSERT OR REPLACE INTO TemporaryData (id) VALUES (?)"), {id});
}

// The highest id, not the latest written: after 7 and then 5 it gives 7. An empty table and a
// failed read both give 0.
qint64 DB::getLastTemporaryDataId() {
    return selectValue(QStringLiteral("SELECT id FROM TemporaryData ORDER BY id DESC LIMIT 1"))
        .toLongLong();
}

// A failed read also gives 0, so a 0 from here does not prove that nothing is waiting.
int DB::unsentInvoiceCount() {
    return selectValue(
               QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices WHERE isRegistered = 0"))
        .toInt();
}

bool DB::clearDatabase(UnsentSales unsent) {
    bool ok = false;
    // Counted here with the ok flag because a failed read taken as 0 would let unsent sales be
    // deleted.
    const int unsentCount =
        selectValue(QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices WHERE isRegistered = 0"),
                    {}, &ok)
            .toInt();
    if (!ok) {
        return false;
    }
    // With 3 unsent sales, Refuse stops here before anything is changed; with none, it clears like
    // the other choices.
    if (unsentCount > 0 && unsent == UnsentSales::Refuse) {
        // Offline sales exist nowhere else: never drop them without the user knowing.
        _lastError = QStringLiteral(
                         "%1 فاکتور فروش هنوز به سرور ارسال نشده است. پیش از "
                         "پاک‌کردن "
                         "اطلاعات، اتصال به اینترنت را برقرار کنید تا ارسال شوند.")
                         .arg(unsentCount);
        qWarning("DB: clearing refused: %d unsent sale invoices", unsentCount);
        return false;
    }
    // A false from any step rolls back the deletes and the dropped sold lines together, and
    // lastError() keeps that step's error.
    return transaction([&] {
        // Without the sold-line triggers the invoices go at once instead of row by row; the
        // sold lines are then made again from the invoices that stay.
        if (!dropSoldLines()) {
            return false;
        }
        for (const char* table : kClearedTables) {
            QString statement = QStringLiteral("DELETE FROM ") + QLatin1String(table);
            // Keep spares only the rows with isRegistered = 0; the other tables are emptied whole.
            if (unsent == UnsentSales::Keep && qstrcmp(table, "StoreMainInvoices") == 0) {
                statement += QStringLiteral(" WHERE isRegistered != 0");
            }
            if (!exec(statement)) {
                return false;
            }
        }
        return createSoldLines();
    });
}
