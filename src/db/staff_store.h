#pragma once

#include "db/read_result.h"

#include <QFuture>
#include <QList>
#include <QSqlDatabase>
#include <QVariantMap>

class DB;

// The four staff tables whole, in the orders the getters give.
struct StaffTables {
    QList<QVariantMap> employees;
    QList<QVariantMap> attendance;
    QList<QVariantMap> salarySlips;
    QList<QVariantMap> advances;
};

// Staff, attendance, advances and salary slips. Rows travel as maps keyed by column name; keys
// that are no column are left out. Inserts replace a row with the same id and give its row id;
// updates give the rows changed. Both give -1 when the write failed (DB::lastError() says why).
class StaffStore {
public:
    explicit StaffStore(DB& db);

    [[nodiscard]] qint64 insertEmployee(const QVariantMap& employee);
    [[nodiscard]] int updateEmployee(qint64 id, const QVariantMap& values);
    [[nodiscard]] int toggleEmployeeActive(qint64 id, bool active);
    [[nodiscard]] qint64 insertAttendance(const QVariantMap& attendance);
    [[nodiscard]] qint64 insertSalarySlip(const QVariantMap& slip);
    [[nodiscard]] int toggleSalarySlipPaid(qint64 id, bool paid);
    [[nodiscard]] qint64 insertAdvancePayment(const QVariantMap& advance);

    QList<QVariantMap> getEmployees();
    QList<QVariantMap> getAllAttendance();
    QList<QVariantMap> getAllSalarySlips();
    QList<QVariantMap> getAllAdvances();
    QList<QVariantMap> getAttendance(qint64 employeeId);
    QList<QVariantMap> getSalarySlips(qint64 employeeId);
    QList<QVariantMap> getAdvances(qint64 employeeId);

    // The four tables read on a worker connection, so the staff page's reload after every
    // broadcast never holds the UI thread. The static form reads on a connection given, for a
    // worker that works further on the tables before it hands them back.
    static ReadResult<StaffTables> readStaffTables(QSqlDatabase connection);
    QFuture<ReadResult<StaffTables>> readStaffTablesAsync();

private:
    DB& _db;
};
