/*
 * Reads and writes employees, attendance, salary slips and advances as column-keyed maps. Writes
 * go through shared insert, update or raw SQL helpers, and their results are reduced to a single
 * number in which -1 means failure. The synchronous getters return rows directly, newest first
 * except for employees, which are ordered by id. The asynchronous read loads the four tables
 * through one worker connection and hands back either the full set or an error.
 */
#include "db/db.h"
#include "db/db_record_helpers.h"

// Staff, attendance, advances and salary slips. Rows are maps keyed by column name.

namespace {

// A failed statement gives -1, so callers must test for it before using the result as a key.
qint64 rowIdOf(const SqlResult& result) {
    return result.ok ? result.lastInsertId.toLongLong() : -1;
}

// Zero and -1 differ: 0 means the statement ran but affected no row, for example an unknown id,
// while -1 means it failed.
int changedOf(const SqlResult& result) {
    return result.ok ? result.rowsAffected : -1;
}

}  // namespace

qint64 DB::insertEmployee(const QVariantMap& employee) {
    return rowIdOf(insertMap(QStringLiteral("StoreEmployees"), employee, Conflict::Replace));
}

int DB::updateEmployee(qint64 id, const QVariantMap& values) {
    return changedOf(
        updateMap(QStringLiteral("StoreEmployees"), values, QStringLiteral("id = ?"), {id}));
}

// Stores the given state rather than flipping the current one, so repeating a call leaves the same
// value. The bound values follow placeholder order: state first, then id.
int DB::toggleEmployeeActive(qint64 id, bool active) {
    return changedOf(run(QStringLiteral("UPDATE StoreEmployees SET isActive = ? WHERE id = ?"),
                         {active ? 1 : 0, id}));
}

qint64 DB::insertAttendance(const QVariantMap& attendance) {
    return rowIdOf(insertMap(QStringLiteral("EmployeeAttendance"), attendance, Conflict::Replace));
}

qint64 DB::insertSalarySlip(const QVariantMap& slip) {
    return rowIdOf(insertMap(QStringLiteral("EmployeeSalarySlips"), slip, Conflict::Replace));
}

int DB::toggleSalarySlipPaid(qint64 id, bool paid) {
    return changedOf(run(QStringLiteral("UPDATE EmployeeSalarySlips SET isPaid = ? WHERE id = ?"),
                         {paid ? 1 : 0, id}));
}

qint64 DB::insertAdvancePayment(const QVariantMap& advance) {
    return rowIdOf(
        insertMap(QStringLiteral("EmployeeAdvancePayments"), advance, Conflict::Replace));
}

QList<QVariantMap> DB::getEmployees() {
    return selectRows(QStringLiteral("SELECT * FROM StoreEmployees ORDER BY id ASC"));
}

QList<QVariantMap> DB::getAllAttendance() {
    return selectRows(QStringLiteral("SELECT * FROM EmployeeAttendance ORDER BY date DESC"));
}

// Year sorts before month, so January 2024 comes ahead of December 2023.
QList<QVariantMap> DB::getAllSalarySlips() {
    return selectRows(
        QStringLiteral("SELECT * FROM EmployeeSalarySlips ORDER BY year DESC, month DESC"));
}

QList<QVariantMap> DB::getAllAdvances() {
    return selectRows(
        QStringLiteral("SELECT * FROM EmployeeAdvancePayments ORDER BY requestDate DESC"));
}

QList<QVariantMap> DB::getAttendance(qint64 employeeId) {
    return selectRows(QStringLiteral("SELECT * FROM EmployeeAttendance WHERE employeeId = ? "
                                     "ORDER BY date DESC"),
                      {employeeId});
}

QList<QVariantMap> DB::getSalarySlips(qint64 employeeId) {
    return selectRows(QStringLiteral("SELECT * FROM EmployeeSalarySlips WHERE employeeId = ? "
                                     "ORDER BY year DESC, month DESC"),
                      {employeeId});
}

QList<QVariantMap> DB::getAdvances(qint64 employeeId) {
    return selectRows(QStringLiteral("SELECT * FROM EmployeeAdvancePayments WHERE employeeId = ? "
                                     "ORDER BY requestDate DESC"),
                      {employeeId});
}

// Uses the connection passed to the lambda instead of the member getters. The SQL repeats that of
// the getters for whole tables, so a change of order in one place needs the same change in the
// other.
QFuture<ReadResult<DB::StaffTables>> DB::readStaffTablesAsync() {
    return dbrecords::readOnWorker(*this, [](QSqlDatabase connection) {
        StaffTables tables;
        // Each entry pairs a destination inside the local tables object with its query, so tables
        // must stay in place until the loop ends.
        const std::pair<QList<QVariantMap>*, const char*> reads[] = {
            {&tables.employees, "SELECT * FROM StoreEmployees ORDER BY id ASC"},
            {&tables.attendance, "SELECT * FROM EmployeeAttendance ORDER BY date DESC"},
            {&tables.salarySlips,
             "SELECT * FROM EmployeeSalarySlips ORDER BY year DESC, month DESC"},
            {&tables.advances, "SELECT * FROM EmployeeAdvancePayments ORDER BY requestDate DESC"},
        };
        for (const auto& [rows, sql] : reads) {
            const ReadResult<QList<QVariantMap>> read =
                dbrecords::selectResult(connection, QString::fromLatin1(sql));
            // The first failure ends the loop and drops lists already filled: if salary slips
            // fail, employees and attendance are not returned and advances are never queried.
            if (!read.ok) {
                return ReadResult<StaffTables>::failure(read.error);
            }
            *rows = read.value;
        }
        // Moving is fine here because the pointers in reads are no longer used.
        return ReadResult<StaffTables>::success(std::move(tables));
    });
}
