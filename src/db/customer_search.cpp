#include "db/customer_search.h"

#include "db/db.h"
#include "db/worker_write_connection.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtConcurrent>

#include <functional>
#include <iterator>

namespace {

// The index and its triggers, which keep it through every write path.
const char* const kParts[] = {
    "StoreUsersSearch",
    "storeUsersSearch_afterInsert",
    "storeUsersSearch_afterUpdate",
    "storeUsersSearch_afterDelete",
};

const char* const kCreate[] = {
    "CREATE VIRTUAL TABLE StoreUsersSearch USING fts5(nameText, phoneText, idText, seqText, "
    "tokenize = 'trigram')",
    "INSERT INTO StoreUsersSearch (rowid, nameText, phoneText, idText, seqText) "
    "SELECT rowid, name, phone, id, seqId FROM StoreUsers",
    "CREATE TRIGGER storeUsersSearch_afterInsert AFTER INSERT ON StoreUsers BEGIN "
    "INSERT INTO StoreUsersSearch (rowid, nameText, phoneText, idText, seqText) "
    "VALUES (NEW.rowid, NEW.name, NEW.phone, NEW.id, NEW.seqId); END",
    "CREATE TRIGGER storeUsersSearch_afterUpdate AFTER UPDATE ON StoreUsers BEGIN "
    "DELETE FROM StoreUsersSearch WHERE rowid = OLD.rowid; "
    "INSERT INTO StoreUsersSearch (rowid, nameText, phoneText, idText, seqText) "
    "VALUES (NEW.rowid, NEW.name, NEW.phone, NEW.id, NEW.seqId); END",
    "CREATE TRIGGER storeUsersSearch_afterDelete AFTER DELETE ON StoreUsers BEGIN "
    "DELETE FROM StoreUsersSearch WHERE rowid = OLD.rowid; END",
};

// Whether the open file has every part, asked once per file (the searches run on the UI
// thread, as DB does).
QString gAskedOf;
bool gReady = false;

const QString kPresentQuery =
    QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name IN (?, ?, ?, ?)");

QVariantList partNames() {
    return {QLatin1String(kParts[0]), QLatin1String(kParts[1]), QLatin1String(kParts[2]),
            QLatin1String(kParts[3])};
}

std::optional<bool> whole(DB& db) {
    bool ok = false;
    const qint64 present = db.selectValue(kPresentQuery, partNames(), &ok).toLongLong();
    if (!ok) {
        return std::nullopt;
    }
    return present == qint64(std::size(kParts));
}

// Drops what is left of the index and makes it whole, each statement through `exec`; the
// caller holds the transaction.
bool remake(const std::function<bool(const QString&)>& exec) {
    for (const char* trigger : {kParts[1], kParts[2], kParts[3]}) {
        if (!exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + QLatin1String(trigger))) {
            return false;
        }
    }
    if (!exec(QStringLiteral("DROP TABLE IF EXISTS ") + QLatin1String(kParts[0]))) {
        return false;
    }
    for (const char* statement : kCreate) {
        if (!exec(QLatin1String(statement))) {
            return false;
        }
    }
    return true;
}

// create's work on a connection of the worker's own.
bool createOn(QSqlDatabase connection, QString* error) {
    auto exec = [&](const QString& sql, const QVariantList& values = {}) {
        QSqlQuery query(connection);
        bool ok = query.prepare(sql);
        for (qsizetype i = 0; ok && i < values.size(); ++i) {
            query.bindValue(int(i), values[i]);
        }
        ok = ok && query.exec();
        if (!ok) {
            *error = query.lastError().text();
        }
        return ok;
    };
    // The write lock from the start: the UI thread's writes wait for the build (as they would
    // for a long sale), rather than one of the two failing on a read turned write.
    if (!exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        return false;
    }
    QSqlQuery count(connection);
    bool ok = count.prepare(kPresentQuery);
    const QVariantList names = partNames();
    for (qsizetype i = 0; ok && i < names.size(); ++i) {
        count.bindValue(int(i), names[i]);
    }
    ok = ok && count.exec() && count.next();
    if (!ok) {
        *error = count.lastError().text();
    }
    // Another open may have made it since it was found missing.
    const bool present = ok && count.value(0).toLongLong() == qint64(std::size(kParts));
    count.finish();
    ok = ok && (present || remake([&](const QString& sql) { return exec(sql); }));
    if (ok) {
        return exec(QStringLiteral("COMMIT"));
    }
    QSqlQuery rollback(connection);
    rollback.exec(QStringLiteral("ROLLBACK"));
    return false;
}

}  // namespace

namespace customersearch {

bool create(DB& db) {
    gAskedOf.clear();
    const std::optional<bool> present = whole(db);
    if (!present) {
        return false;
    }
    if (*present) {
        return true;
    }
    // A part missing means writes may have passed the index by: it is made again whole.
    return db.transaction([&] { return remake([&](const QString& sql) { return db.exec(sql); }); });
}

std::optional<bool> isWhole(DB& db) {
    return whole(db);
}

bool hasAtMostCustomers(DB& db, int limit) {
    return db.selectValue(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM StoreUsers LIMIT ?)"),
                          {limit + 1})
               .toInt() <= limit;
}

QFuture<bool> createOnWorker(const QString& filePath) {
    // Without it the searches keep scanning the table; the next open tries again.
    return QtConcurrent::run(
        [filePath] { return workerwrite::run(filePath, "the customer search index", createOn); });
}

void recheck(DB& db) {
    gAskedOf.clear();
    // The main connection forgets what it kept of the schema before the index came.
    db.soldLinesBuiltElsewhere();
}

bool drop(DB& db) {
    gAskedOf.clear();
    for (const char* trigger : {kParts[1], kParts[2], kParts[3]}) {
        if (!db.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + QLatin1String(trigger))) {
            return false;
        }
    }
    return db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + QLatin1String(kParts[0]));
}

QList<QVariantMap> selectContaining(DB& db, const QString& text, const QString& columns,
                                    const QString& condition, const QVariantList& values,
                                    int limit) {
    if (gAskedOf != db.filePath()) {
        const std::optional<bool> present = whole(db);
        gReady = present.value_or(false);
        gAskedOf = present ? db.filePath() : QString();
    }
    // A trigram index finds nothing shorter than three characters (code points).
    if (!gReady || text.toUcs4().size() < 3) {
        return db.selectRows(QStringLiteral("SELECT ") + columns +
                                 QStringLiteral(" FROM StoreUsers WHERE ") + condition +
                                 QStringLiteral(" LIMIT ?"),
                             values + QVariantList{limit});
    }
    // The text as one phrase: its characters in a row, within one of the four columns. The
    // index drives the join in rowid order, so the first `limit` rows that pass are those a
    // scan of the table gives, and it stops there.
    QString phrase = text;
    phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return db.selectRows(
        QStringLiteral("SELECT ") + columns +
            QStringLiteral(" FROM StoreUsersSearch JOIN StoreUsers ON StoreUsers.rowid = "
                           "StoreUsersSearch.rowid WHERE StoreUsersSearch MATCH ? AND (") +
            condition + QStringLiteral(") ORDER BY StoreUsersSearch.rowid LIMIT ?"),
        QVariantList{QLatin1Char('"') + phrase + QLatin1Char('"')} + values + QVariantList{limit});
}

}  // namespace customersearch
