#include "support/broadcast_fixture.h"

#include "db/db.h"
#include "link/broadcast_kinds.h"
#include "support/test_env.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QSqlRecord>

#include <exception>

namespace bfix {

namespace {

class RecordingOutlet : public EventOutlet {
public:
    void invoke(const QString& name, const QVariantMap& data) override {
        names.append(name);
        payloads.append(data);
    }
    QStringList names;
    QList<QVariantMap> payloads;
};

}  // namespace

QVariantMap Applied::payload(const QString& event) const {
    const int i = events.indexOf(event);
    return i < 0 ? QVariantMap() : payloads.at(i);
}

bool openFresh(const QString& name) {
    return DB::instance().open(testenv::freshDir(name));
}

QVariantMap json(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
}

Applied apply(const QVariantMap& broadcast, const QString& deviceId) {
    Applied out;
    QString kind = broadcast.value(QStringLiteral("message")).toString();
    if (broadcast.value(QStringLiteral("message")).isNull())
        kind = broadcast.value(QStringLiteral("type")).toString();
    broadcast::Branch branch = nullptr;
    for (const auto& k : broadcast::broadcastKinds()) {
        if (k.name == kind) {
            branch = k.branch;
            break;
        }
    }
    if (!branch) {
        out.error = QStringLiteral("unknown kind");
        return out;
    }
    RecordingOutlet outlet;
    const broadcast::BroadcastContext ctx{broadcast, outlet, deviceId, false, kind};
    broadcast::BranchResult result = broadcast::BranchResult::NotApplied;
    try {
        out.ok = DB::instance().transaction([&] {
            result = branch(ctx);
            return true;
        });
    } catch (const std::exception& e) {
        out.ok = false;
        out.error = QString::fromUtf8(e.what());
    }
    if (out.ok) {
        out.markerWanted = result == broadcast::BranchResult::Applied;
        out.events = outlet.names;
        out.payloads = outlet.payloads;
    }
    return out;
}

bool exec(const QString& sql) {
    return DB::instance().exec(sql);
}

QString value(const QString& sql) {
    bool ok = false;
    const auto row = DB::instance().selectFirst(sql, {}, &ok);
    if (!row || row->isEmpty())
        return QStringLiteral("<none>");
    const QVariant v = row->first();
    return v.isNull() ? QStringLiteral("NULL") : v.toString();
}

int rowCount(const QString& table) {
    return value(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

bool seedProduct(qint64 id, double count, qint64 price, qint64 productionPrice,
                 const QString& name) {
    return DB::instance().exec(
        "INSERT OR REPLACE INTO StoreProducts (id, name, items, count, pCount, unit, expired, "
        "price, off, productionPrice, finalPrice, saleCount, pSaleCount, kID, image, "
        "pastProductionPrice, pastPrice) VALUES (?, ?, '{}', ?, ?, 'عدد', '', ?, 0, ?, 0, 0, 0, "
        "'', '', 0, 0)",
        {id, name, count, count, price, productionPrice});
}

bool seedAccount() {
    return DB::instance().exec(
        "INSERT OR REPLACE INTO Users (id, userName, userCode, name, city, latitude, longitude) "
        "VALUES (7, '09120000000', 'secret', 'فروشگاه', 'تهران', '35.1', '51.2')");
}

QString dump() {
    // The store's replicated tables; the replay marker and per-device settings are left out.
    static const QStringList tables = {"StoreProducts",
                                       "WaitingInvoices",
                                       "StoreMainInvoices",
                                       "Expenses",
                                       "StoreUsers",
                                       "InvoiceModels",
                                       "StoreCheck",
                                       "StoreProviders",
                                       "Reminders",
                                       "StoreInitProducts",
                                       "StoreInitProductFormula",
                                       "StoreUserTransactions",
                                       "StoreEmployees",
                                       "EmployeeAttendance",
                                       "EmployeeSalarySlips",
                                       "Users"};
    QStringList lines;
    for (const QString& table : tables) {
        QSqlQuery q(DB::instance().database());
        if (!q.exec(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY id")))
            continue;
        while (q.next()) {
            QStringList cells;
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i) {
                // The time a purchase was recorded is this device's own clock.
                if (rec.fieldName(i) == QStringLiteral("addedDate") && table == "StoreCheck")
                    continue;
                cells.append(rec.fieldName(i) + "=" + q.value(i).toString());
            }
            lines.append(table + ": " + cells.join(QStringLiteral("|")));
        }
    }
    return lines.join(u'\n');
}

}  // namespace bfix
