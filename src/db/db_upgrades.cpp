/*
 * Adds, drops and fills what an older SQLite file lacks, one version threshold after another.
 * upgradeSchema walks the thresholds in rising order and stops at the first step that returns
 * false. The column helpers look at the table before they alter it, so a step whose column is
 * already there, or already gone, counts as done. Once the seqId columns exist, the sequence
 * helpers number the old rows, and trimTemporaryData cuts TemporaryData down to its newest row.
 */
#include "db/db.h"

#include <QSqlError>

// Brings a file written by an earlier version up to the current schema. Runs inside the
// open's one exclusive transaction (DB::migrate), so a failed step leaves the file untouched.

namespace {

// One column to add, as the pieces of an ALTER TABLE statement. SQLite adds a NOT NULL column to a
// filled table only with a non-null default, so each NOT NULL entry below carries one.
struct ColumnAddition {
    const char* table;
    const char* column;
    const char* definition;
};

}  // namespace

// Each bound is the version that first had the change: a file at 44 starts with viewPersonnel, one
// at 28 runs every step. The order matters, since later steps build on earlier ones, as isActive
// does on SmsTemplates.
bool DB::upgradeSchema(int fromVersion) {
    auto add = [this](std::initializer_list<ColumnAddition> additions) {
        for (const ColumnAddition& a : additions) {
            if (!addColumnIfNotExists(QString::fromLatin1(a.table), QString::fromLatin1(a.column),
                                      QString::fromLatin1(a.definition))) {
                return false;
            }
        }
        return true;
    };

    if (fromVersion < 29 && !add({{"StoreUsers", "address", "TEXT DEFAULT ''"},
                                  {"WaitingInvoices", "address", "TEXT DEFAULT ''"}})) {
        return false;
    }
    if (fromVersion < 31 &&
        !add({{"Settings", "defaultInvoiceText", "TEXT NOT NULL DEFAULT ''"}})) {
        return false;
    }
    if (fromVersion < 32) {
        for (const char* column : {"clubMinSale", "clubOff", "clubActive", "clubTime"}) {
            if (!dropColumnIfExists(QString::fromLatin1(column))) {
                return false;
            }
        }
        if (!add({{"StoreUsers", "lottery", "INTEGER DEFAULT 0"},
                  {"Users", "lastClubDate", "TEXT NOT NULL DEFAULT ''"}})) {
            return false;
        }
    }
    // The default 1 marks invoices already in the file as registered, so InvoiceQueueStore, which
    // looks for isRegistered = 0, does not take them for unsent ones.
    if (fromVersion < 33 &&
        !add({{"Settings", "onlineApp", "INTEGER NOT NULL DEFAULT 1"},
              {"StoreMainInvoices", "isRegistered", "INTEGER NOT NULL DEFAULT 1"}})) {
        return false;
    }
    if (fromVersion < 35 &&
        !exec(QStringLiteral("CREATE TABLE IF NOT EXISTS SmsTemplates ("
                             "id INTEGER PRIMARY KEY AUTOINCREMENT, content TEXT NOT NULL)"))) {
        return false;
    }
    if (fromVersion < 36) {
        // Version 35 made the table without the flag. A file that somehow has it already
        // would fail here; the presence check keeps that file openable.
        if (!addColumnIfNotExists(QStringLiteral("SmsTemplates"), QStringLiteral("isActive"),
                                  QStringLiteral("INTEGER DEFAULT 0"))) {
            return false;
        }
    }
    if (fromVersion < 38) {
        // The chain fixes the order: both seqId columns must exist before the sequence helpers
        // read and fill them, and the first failure skips the rest.
        if (!add({{"StoreMainInvoices", "seqId", "TEXT"}, {"StoreUsers", "seqId", "INTEGER"}}) ||
            !generateInvoiceSequenceIfNeeded() || !generateUserSequenceIfNeeded() ||
            !trimTemporaryData()) {
            return false;
        }
    }
    if (fromVersion < 39 &&
        !add({{"Users", "deviceNumber", "INTEGER"}, {"Users", "deviceCode", "TEXT"}})) {
        return false;
    }
    if (fromVersion < 40 &&
        !add({{"StoreMainInvoices", "deviceCode", "TEXT NOT NULL DEFAULT ''"}})) {
        return false;
    }
    if (fromVersion < 42 && !add({{"Expenses", "deviceCode", "TEXT NOT NULL DEFAULT ''"}})) {
        return false;
    }
    if (fromVersion < 44 && !createStaffTables()) {
        return false;
    }
    if (fromVersion < 45 && !add({{"Settings", "viewPersonnel", "INTEGER NOT NULL DEFAULT 0"}})) {
        return false;
    }
    if (fromVersion < 46 && !add({{"Settings", "printerName", "TEXT NOT NULL DEFAULT ''"},
                                  {"Settings", "secondPrinterName", "TEXT NOT NULL DEFAULT ''"}})) {
        return false;
    }
    if (fromVersion < 47 && !add({{"WaitingInvoices", "turn", "INTEGER NOT NULL DEFAULT 0"},
                                  {"StoreMainInvoices", "turn", "INTEGER NOT NULL DEFAULT 0"},
                                  {"Settings", "turnResetTime", "TEXT NOT NULL DEFAULT '00:00'"},
                                  {"Settings", "lastTurnResetDate", "TEXT NOT NULL DEFAULT ''"},
                                  {"Settings", "currentTurn", "INTEGER NOT NULL DEFAULT 0"}})) {
        return false;
    }
    return true;
}

bool DB::addColumnIfNotExists(const QString& table, const QString& column,
                              const QString& definition) {
    // The known columns are cached, so the many run-time checks cost no statement.
    if (columnsOf(table).contains(column)) {
        return true;
    }
    // A miss in the cache is not final: the table itself is asked, because an ALTER for a column
    // that exists fails.
    forgetColumns();
    bool ok = false;
    const QList<QVariantMap> info =
        selectRows(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table), {}, &ok);
    if (!ok) {
        return false;
    }
    // A table that does not exist gives no rows here rather than an error, so it is the ALTER
    // below that fails.
    for (const QVariantMap& row : info) {
        if (row.value(QStringLiteral("name")).toString() == column) {
            return true;
        }
    }
    const bool added =
        exec(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + column +
             QLatin1Char(' ') + definition);
    // Without this, later checks could still answer from a list that lacks the new column.
    forgetColumns();
    return added;
}

// Works on Users alone. A column that is not found counts as success, so a file that never had it
// passes.
bool DB::dropColumnIfExists(const QString& column) {
    bool ok = false;
    const QList<QVariantMap> info = selectRows(QStringLiteral("PRAGMA table_info(Users)"), {}, &ok);
    if (!ok) {
        return false;
    }
    for (const QVariantMap& row : info) {
        if (row.value(QStringLiteral("name")).toString() == column) {
            const bool dropped =
                exec(QStringLiteral("ALTER TABLE Users DROP COLUMN ") + column + QLatin1Char(';'));
            forgetColumns();
            return dropped;
        }
    }
    return true;
}

bool DB::generateInvoiceSequenceIfNeeded() {
    return generateSequenceIfNeeded(QStringLiteral("StoreMainInvoices"));
}

bool DB::generateUserSequenceIfNeeded() {
    return generateSequenceIfNeeded(QStringLiteral("StoreUsers"));
}

// Numbers a table's rows from 1 in order of id, without gaps: ids 4, 9 and 12 get seqId 1, 2 and
// 3.
bool DB::generateSequenceIfNeeded(const QString& table) {
    bool ok = false;
    const int numbered = selectValue(QStringLiteral("SELECT COUNT(*) as cnt FROM ") + table +
                                         QStringLiteral(" WHERE seqId IS NOT NULL"),
                                     {}, &ok)
                             .toInt();
    if (!ok) {
        return false;
    }
    // One numbered row is enough to leave the table alone, so running this again never changes
    // numbers already given.
    if (numbered > 0) {
        return true;
    }
    const QList<QVariantMap> ids = selectRows(
        QStringLiteral("SELECT id FROM ") + table + QStringLiteral(" ORDER BY id ASC"), {}, &ok);
    if (!ok) {
        return false;
    }
    // The invoice number lives in a TEXT column; the customer number in an INTEGER one.
    const bool asText = table == QLatin1String("StoreMainInvoices");
    return transaction([&] {
        QSqlQuery update(database());
        update.prepare(QStringLiteral("UPDATE ") + table +
                       QStringLiteral(" SET seqId = ? WHERE id = ?"));
        qint64 next = 1;
        for (const QVariantMap& row : ids) {
            update.addBindValue(asText ? QVariant(QString::number(next)) : QVariant(next));
            update.addBindValue(row.value(QStringLiteral("id")));
            if (!update.exec()) {
                // This query does not go through exec(), so its error is stored and logged here.
                _lastError = update.lastError().text();
                qWarning("DB: numbering %s failed: %s", qPrintable(table), qPrintable(_lastError));
                return false;
            }
            ++next;
        }
        return true;
    });
}

// Keeps only the row with the highest id: of 3, 7 and 8, only 8 stays. With no row the id converts
// to 0, and there is nothing to delete.
bool DB::trimTemporaryData() {
    bool ok = false;
    const qint64 newest =
        selectValue(QStringLiteral("SELECT id FROM TemporaryData ORDER BY id DESC LIMIT 1"), {},
                    &ok)
            .toLongLong();
    if (!ok) {
        return false;
    }
    if (newest == 0) {
        return true;
    }
    return exec(QStringLiteral("DELETE FROM TemporaryData WHERE id != ?"), {newest});
}
