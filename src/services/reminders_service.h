#pragma once

#include <QDate>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include "db/read_result.h"

class Clock;
class DB;

enum class ChequeDueStatus { overdue, dueToday, dueIn3Days, dueThisWeek, upcoming, passed };

enum class DebtRiskLevel { critical, warning, normal };

struct ChequeReminderItem {
    qint64 id = 0;
    QString partyName;
    qint64 amount = 0;
    QString code;
    QString description;
    QString dueDateText;  // Jalali "1403/05/09"
    qint64 daysUntilDue = 0;
    ChequeDueStatus status = ChequeDueStatus::upcoming;
    QString checkType;  // lower case
    bool isPassed = false;

    // Purchase records ("main" products, "init" raw materials) and "pay" cheques are owed to the
    // supplier.
    bool isPayable() const;
};

struct CustomerDebtReminderItem {
    QString phone;
    QString name;
    qint64 totalDebt = 0;
    qint64 invoiceCount = 0;
    QString firstDebtDateText;
    qint64 daysSinceFirstDebt = 0;
    DebtRiskLevel riskLevel = DebtRiskLevel::normal;
    QString address;
};

struct RemindersOverviewSummary {
    qint64 dueTodayCount = 0;
    qint64 dueTodayAmount = 0;
    qint64 overdueCount = 0;
    qint64 overdueAmount = 0;
    qint64 dueThisWeekCount = 0;
    qint64 dueThisWeekAmount = 0;
    qint64 pendingCount = 0;
    qint64 pendingAmount = 0;
    qint64 debtorCount = 0;
    qint64 totalDebt = 0;
    qint64 criticalDebtorCount = 0;
    qint64 criticalDebtAmount = 0;
};

// Due cheques and supplier debts of the purchase records, and the customers' open credit sales,
// read on a worker connection (a failed read reaches the caller as a failed ReadResult, never as
// empty lists or zero debt). StoreCheck.isPassed reads as the purchase screens read it: 11 paid
// (passed), 1 open, 0 no cheque or debt (not a reminder at all).
class RemindersService {
public:
    // "Now" comes from `clock`, or from the database's clock when none is given.
    explicit RemindersService(DB& db, Clock* clock = nullptr);
    static RemindersService& instance();

    // limit below 1: the whole list.
    QFuture<ReadResult<QList<ChequeReminderItem>>> getChequeReminders(const QString& filter,
                                                                      int limit = 0,
                                                                      int offset = 0);
    QFuture<ReadResult<QList<CustomerDebtReminderItem>>> getCustomerDebtReminders(
        const QString& filter, int limit = 0, int offset = 0);
    QFuture<ReadResult<RemindersOverviewSummary>> getOverviewSummary();
    // A local write of this device (the purchase screens' own values): 11 passed, 1 open.
    // True when a row changed.
    bool toggleChequePassed(qint64 id, bool passed);

    static QString generateDebtReminderSms(const CustomerDebtReminderItem& item);

    static QList<ChequeReminderItem> chequesOn(QSqlDatabase db, const QString& filter, int limit,
                                               int offset, const QDate& today);
    static QList<CustomerDebtReminderItem> debtorsOn(QSqlDatabase db, const QString& filter,
                                                     int limit, int offset, const QDate& today);
    static RemindersOverviewSummary summaryOn(QSqlDatabase db, const QDate& today);

private:
    DB& _db;
    Clock* _clock = nullptr;
    QDateTime _now() const;
};
