#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The one local database of the store. Methods are synchronous on the calling (UI) thread
// over one QSQLITE connection in WAL mode; every outside value is a bound parameter.
// Writes return false when the write did not happen, so callers learn of a failure.
class DB {
public:
    static DB& instance();

    // ---- Opening, schema and upgrades ----

    // ---- Settings row ----

    // ---- Queue numbers ----

    // ---- Store account row, replay marker and clearing ----

    // ---- SMS templates ----

    // ---- Table orders ----

    // ---- Expenses and reminders ----

    // ---- Staff, attendance, advances and salary slips ----

    // ---- Products ----

    // ---- Sale invoices ----

    // ---- Customers, customer transactions and debts ----

    // ---- Purchase invoices, suppliers and supplier orders ----

    // ---- Raw materials and production formulas ----

private:
    DB() = default;
};
