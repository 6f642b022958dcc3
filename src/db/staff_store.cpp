/*
 * Writes and reads the staff tables through the shared DB object, with rows as maps. Inserts and
 * updates pass their SqlResult through one of two small helpers that turn it into a single number.
 * The getters query through _db directly, while readStaffTables() reads all the tables on a
 * connection it is given and touches no member. That independence lets readStaffTablesAsync() hand
 * it to a worker.
 */
#include "db/staff_store.h"

#include "db/db.h"
#include "db/db_record_helpers.h"

namespace {

// An insert that worked gives its row id; -1 stands for failure, so callers must test for it
// before using the number as an id.
qint64 rowIdOf(const SqlResult& result) {
    return result.ok ? result.lastInsertId.toLongLong() : -1;
}

// 0 is a successful update whose WHERE matched no row, and must be kept apart from -1, a failed
// one.
int changedOf(const SqlResult& result) {
    return result.ok ? result.rowsAffected : -1;
}

}  // namespace

StaffStore::StaffStore(DB& db) : _db(db) {}

qint64 StaffStore::insertEmployee(const QVariantMap& employee) {
    return rowIdOf(
        _db.insertMap(QStringLiteral("StoreEmployees"), employee, DB::Conflict::Replace));
}

// The id is bound apart from `values`, so the row is chosen by the argument and not by an id in
// the map.
int StaffStore::updateEmployee(qint64 id, const QVariantMap& values) {
    return changedOf(
        _db.updateMap(QStringLiteral("StoreEmployees"), values, QStringLiteral("id = ?"), {id}));
}

// Sets the state given and does not flip the stored one, so repeating the call has the same
// result.
int StaffStore::toggleEmployeeActive(qint64 id, bool active) {
    return changedOf(_db.run(QStringLiteral("UPDATE StoreEmployees SET isActive = ? WHERE id = ?"),
                             {active ? 1 : 0, id}));
}

qint64 StaffStore::insertAttendance(const QVariantMap& attendance) {
    return rowIdOf(
        _db.insertMap(QStringLiteral("EmployeeAttendance"), attendance, DB::Conflict::Replace));
}

qint64 StaffStore::insertSalarySlip(const QVariantMap& slip) {
    return rowIdOf(
        _db.insertMap(QStringLiteral("EmployeeSalarySlips"), slip, DB::Conflict::Replace));
}

// Like toggleEmployeeActive(), it stores the flag passed in as 1 or 0, whatever the row held
// before.
int StaffStore::toggleSalarySlipPaid(qint64 id, bool paid) {
    return changedOf(
        _db.run(QStringLiteral("UPDATE EmployeeSalarySlips SET isPaid = ? WHERE id = ?"),
                {paid ? 1 : 0, id}));
}

qint64 StaffStore::insertAdvancePayment(const QVariantMap& advance) {
    return rowIdOf(
        _db.insertMap(QStringLiteral("EmployeeAdvancePayments"), advance, DB::Conflict::Replace));
}

QList<QVariantMap> StaffStore::getEmployees() {
    return _db.selectRows(QStringLiteral("SELECT * FROM StoreEmployees ORDER BY id ASC"));
}

QList<QVariantMap> StaffStore::getAllAttendance() {
    return _db.selectRows(QStringLiteral("SELECT * FROM EmployeeAttendance ORDER BY date DESC"));
}

// Year comes before month in the sort: December 2023 follows January 2024, although 12 is greater
// than 1.
QList<QVariantMap> StaffStore::getAllSalarySlips() {
    return _db.selectRows(
        QStringLiteral("SELECT * FROM EmployeeSalarySlips ORDER BY year DESC, month DESC"));
}

QList<QVariantMap> StaffStore::getAllAdvances() {
    return _db.selectRows(
        QStringLiteral("SELECT * FROM EmployeeAdvancePayments ORDER BY requestDate DESC"));
}

QList<QVariantMap> StaffStore::getAttendance(qint64 employeeId) {
    return _db.selectRows(QStringLiteral("SELECT * FROM EmployeeAttendance WHERE employeeId = ? "
                                         "ORDER BY date DESC"),
                          {employeeId});
}

// The same order as getAllSalarySlips(), narrowed to one employee.
QList<QVariantMap> StaffStore::getSalarySlips(qint64 employeeId) {
    return _db.selectRows(QStringLiteral("SELECT * FROM EmployeeSalarySlips WHERE employeeId = ? "
                                         "ORDER BY year DESC, month DESC"),
                          {employeeId});
}

QList<QVariantMap> StaffStore::getAdvances(qint64 employeeId) {
    return _db.selectRows(
        QStringLiteral("SELECT * FROM EmployeeAdvancePayments WHERE employeeId = ? "
                       "ORDER BY requestDate DESC"),
        {employeeId});
}

// Static and free of _db, so it can run on another thread with that thread's connection. The SQL
// repeats the texts of getEmployees() and the getAll methods; a changed order there must be
// changed here as well.
ReadResult<StaffTables> StaffStore::readStaffTables(QSqlDatabase connection) {
    StaffTables tables;
    // Each entry pairs a query with the list inside `tables` that it fills, so `tables` must
    // outlive the loop.
    const std::pair<QList<QVariantMap>*, const char*> reads[] = {
        {&tables.employees, "SELECT * FROM StoreEmployees ORDER BY id ASC"},
        {&tables.attendance, "SELECT * FROM EmployeeAttendance ORDER BY date DESC"},
        {&tables.salarySlips, "SELECT * FROM EmployeeSalarySlips ORDER BY year DESC, month DESC"},
        {&tables.advances, "SELECT * FROM EmployeeAdvancePayments ORDER BY requestDate DESC"},
    };
    for (const auto& [rows, sql] : reads) {
        const ReadResult<QList<QVariantMap>> read =
            dbrecords::selectResult(connection, QString::fromLatin1(sql));
        // The first failure ends the reading and drops the tables already read, so the caller gets
        // all four or an error, never a part.
        if (!read.ok) {
            return ReadResult<StaffTables>::failure(read.error);
        }
        *rows = read.value;
    }
    return ReadResult<StaffTables>::success(std::move(tables));
}

// The future carries failures in its ReadResult, so its receiver must test `ok` before using the
// tables.
QFuture<ReadResult<StaffTables>> StaffStore::readStaffTablesAsync() {
    return dbrecords::readOnWorker(_db, &StaffStore::readStaffTables);
}
