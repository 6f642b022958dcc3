/*
 * Finds the server's id for this device's link and compares two devices' databases table by table.
 * For the link, a marked ping goes out through the bus and the id is read off the received frame
 * that carries the mark. For the comparison, tables that belong to one device are skipped, the
 * rest are loaded from both sides with their per-device columns removed, and each mismatch that
 * remains becomes one line of text.
 */
#include "support/missed_frame.h"

#include "bus/bus_events.h"
#include "bus/safe_background_service.h"
#include "constants.h"
#include "server/test_server.h"
#include "support/store_devices.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QTest>
#include <QUuid>
#include <QVariantMap>

namespace missedframe {

namespace {

// Columns of shared tables that are each device's own: a customer's `seqId` counts customers in
// the order this device came to hold them; a product's `pCount` is the counter's cart; the
// account row carries the device's own number and code.
const QHash<QString, QStringList>& ownColumns() {
    // These columns are removed before a row's key is built, so a primary key column must not be
    // listed here: its part of the key would be empty.
    static const QHash<QString, QStringList> columns = {
        {QStringLiteral("StoreUsers"), {QStringLiteral("seqId")}},
        {QStringLiteral("StoreProducts"), {QStringLiteral("pCount")}},
        {QStringLiteral("Users"), {QStringLiteral("deviceNumber"), QStringLiteral("deviceCode")}},
    };
    return columns;
}

// The keys come out sorted, so equal rows give equal text; that lets the text serve as the key of
// a row that has no primary key.
QString compact(const QVariantMap& map) {
    return QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

// A device's rows of a table by key (its primary key, else the whole row).
QMap<QString, QVariantMap> rowsByKey(StoreDevices& devices, const QString& device,
                                     const QString& table) {
    // SQLite reports `pk` as 0 for a column outside the primary key and as its 1-based place
    // inside it, so a composite key collects several columns here.
    QStringList key;
    for (const QVariantMap& column : devices.rowsOn(device, "PRAGMA table_info(" + table + ")")) {
        if (column.value("pk").toInt() > 0)
            key << column.value("name").toString();
    }
    QMap<QString, QVariantMap> rows;
    // Taken by value, because the device's own columns are cut out of the row before it is stored.
    for (QVariantMap row : devices.rowsOn(device, "SELECT * FROM " + table)) {
        for (const QString& own : ownColumns().value(table)) row.remove(own);
        QStringList parts;
        if (key.isEmpty()) {
            parts << compact(row);
        } else {
            for (const QString& column : std::as_const(key)) parts << row.value(column).toString();
        }
        // Key parts 7 and A give "7|A". Identical rows of a table without a primary key would
        // overwrite each other, so a second copy of R is stored as "R+"; a device that holds R
        // only once then shows a difference.
        QString id = parts.join(QLatin1Char('|'));
        while (rows.contains(id)) id += QLatin1Char('+');
        rows.insert(id, row);
    }
    return rows;
}

}  // namespace

int linkOfThisDevice(TestServer& server, int timeoutMs) {
    const QString mark = QUuid::createUuid().toString(QUuid::WithoutBraces);
    constants::newService().invoke(
        busevent::sendMessage,
        {{QStringLiteral("message"), QVariantMap{{QStringLiteral("type"), QStringLiteral("ping")},
                                                 {QStringLiteral("linkMark"), mark}}}});
    // 0 means not found, both for the wait below and as the result when the time runs out.
    int link = 0;
    (void)QTest::qWaitFor(
        [&] {
            // All received frames are searched at each poll, whatever their type; the mark alone
            // picks out this call's ping.
            for (const TestServer::ReceivedFrame& frame : server.receivedFrames()) {
                if (frame.json.value(QStringLiteral("linkMark")).toString() == mark)
                    link = frame.linkId;
            }
            return link != 0;
        },
        timeoutMs);
    return link;
}

// Maps a table name to the reason it is left out. The comparison uses only the names, so adding a
// table here hides every difference in it.
const QHash<QString, QString>& ownTables() {
    static const QHash<QString, QString> tables = {
        {QStringLiteral("Settings"),
         QStringLiteral("this device's preferences (printing, notifications, SMS switches) and "
                        "its queue's cycle; the store's last number is the download's, checked "
                        "apart")},
        {QStringLiteral("TemporaryData"),
         QStringLiteral("the running numbers this device applied")},
        {QStringLiteral("KeptSales"),
         QStringLiteral("unsent sales this device kept across a sign-out")},
        {QStringLiteral("DeviceRights"),
         QStringLiteral("the access rights kept on this device per account")},
        {QStringLiteral("ResetDeviceSettings"),
         QStringLiteral("this device's record of its own resets")},
        {QStringLiteral("UnsettledSaleCustomers"),
         QStringLiteral("customers this device's counter numbered before the server answered")},
        {QStringLiteral("StockCountOrder"),
         QStringLiteral("the running number that last set each product's stock here")},
        {QStringLiteral("SoldLinesPending"),
         QStringLiteral("sold lines this device has still to fold into its totals (a work queue)")},
        {QStringLiteral("DashboardBook"),
         QStringLiteral("the management pages' figures this device made (a cache)")},
        {QStringLiteral("DashboardBookJournal"),
         QStringLiteral("the invoices written here since that cache was made (a work queue)")},
        {QStringLiteral("DashboardBookDays"),
         QStringLiteral("the same cache's figures by day, made when this device chose")},
    };
    return tables;
}

// Returns one line for each row held by one side only and for each differing column; an empty list
// means the compared tables match. The table names are read from `one` and the same names are then
// queried on `other`.
QStringList storeDifferences(StoreDevices& devices, const QString& one, const QString& other) {
    QStringList differences;
    for (const QVariantMap& row :
         devices.rowsOn(one,
                        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                        "LIKE 'sqlite_%' ORDER BY name")) {
        const QString table = row.value("name").toString();
        // The customer search's full-text index and its shadow tables: each device builds it
        // from its StoreUsers rows, in the order it came to hold them.
        if (table.startsWith(QLatin1String("StoreUsersSearch")) || ownTables().contains(table))
            continue;
        const QMap<QString, QVariantMap> here = rowsByKey(devices, one, table);
        const QMap<QString, QVariantMap> there = rowsByKey(devices, other, table);
        // The union of both key sets, so a row missing on either side is noticed. It is sorted
        // because a QSet has no stable order, and the report should read the same on each run.
        QSet<QString> keys(here.keyBegin(), here.keyEnd());
        for (auto it = there.cbegin(); it != there.cend(); ++it) keys.insert(it.key());
        QStringList sorted(keys.cbegin(), keys.cend());
        sorted.sort();
        for (const QString& key : std::as_const(sorted)) {
            // A one-sided row gives a single line and skips the column comparison, which would
            // otherwise report its values against empty ones.
            if (!here.contains(key) || !there.contains(key)) {
                // The key is cut to 120 characters because, without a primary key, it is the whole
                // row as JSON.
                differences << QStringLiteral("%1 %2 only on %3")
                                   .arg(table, key.left(120), here.contains(key) ? one : other);
                continue;
            }
            const QVariantMap& a = here.value(key);
            const QVariantMap& b = there.value(key);
            // Finds changes in tables with a primary key. Without one, a changed row has a
            // different key on each side and has already been reported above as two one-sided
            // rows.
            for (auto column = a.cbegin(); column != a.cend(); ++column) {
                // Values are compared as text, so the integer 5 equals the text "5", and NULL
                // equals empty text.
                if (column.value().toString() != b.value(column.key()).toString())
                    differences << QStringLiteral("%1 %2 %3: %4 %5, %6 %7")
                                       .arg(table, key, column.key(), one,
                                            column.value().toString().left(160), other,
                                            b.value(column.key()).toString().left(160));
            }
        }
    }
    return differences;
}

}  // namespace missedframe
