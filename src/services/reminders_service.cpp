/*
 * Turns stored cheques and unpaid sales into sorted reminder lists and into the totals of an
 * overview. The three get functions take today's date on the calling thread and hand the work to a
 * worker connection, where chequesOn, debtorsOn or summaryOn does the reading. Both list functions
 * go the same way: load names into a lookup, classify by days from today, filter, sort, and cut
 * the page last. summaryOn adds up those same two lists, so what it counts follows their rules.
 * Marking a cheque passed is the one write, made directly through ChequeStore.
 */
#include "services/reminders_service.h"

#include <QDebug>
#include <QHash>

#include <algorithm>
#include <exception>

#include "db/cheque_store.h"
#include "db/db.h"
#include "db/db_record_helpers.h"
#include "db/reminder_reads.h"
#include "models/debt_rules.h"
#include "models/store_check.h"
#include "platform/clock.h"
#include "util/date_text.h"
#include "util/json_number.h"
#include "util/money.h"

namespace {

QString text(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

// A limit below 1 returns the whole list and ignores the offset. Otherwise an offset outside the
// list gives an empty page, and mid() shortens a page that runs over the end: ten items with limit
// 4 and offset 8 give the last two.
template <typename T>
QList<T> pageOf(const QList<T>& all, int limit, int offset) {
    if (limit < 1) {
        return all;
    }
    if (offset < 0 || offset >= all.size()) {
        return {};
    }
    return all.mid(offset, limit);
}

// Needs status, isPassed and checkType already set on the item. The day filters nest, so "week"
// also keeps what "3days" and "today" keep, and none of those three lets overdue or paid cheques
// through. A word not tested here, "all" among them, keeps everything.
bool keepsCheque(const QString& filter, const ChequeReminderItem& item) {
    const ChequeDueStatus s = item.status;
    if (filter == QLatin1String("today")) {
        return s == ChequeDueStatus::dueToday;
    }
    if (filter == QLatin1String("3days")) {
        return s == ChequeDueStatus::dueToday || s == ChequeDueStatus::dueIn3Days;
    }
    if (filter == QLatin1String("week")) {
        return s == ChequeDueStatus::dueToday || s == ChequeDueStatus::dueIn3Days ||
               s == ChequeDueStatus::dueThisWeek;
    }
    if (filter == QLatin1String("overdue")) {
        return s == ChequeDueStatus::overdue;
    }
    // Wider than the day filters: overdue and far-off cheques are pending too, as long as they are
    // not paid.
    if (filter == QLatin1String("pending")) {
        return !item.isPassed;
    }
    if (filter == QLatin1String("passed")) {
        return item.isPassed;
    }
    if (filter == QLatin1String("pay")) {
        return item.isPayable();
    }
    if (filter == QLatin1String("receive")) {
        return item.checkType == QLatin1String("receive");
    }
    return true;
}

}  // namespace

// The comparison is case sensitive and relies on chequesOn having put checkType in lower case.
bool ChequeReminderItem::isPayable() const {
    return checkType == QLatin1String("pay") || checkType == QLatin1String("main") ||
           checkType == QLatin1String("init");
}

// Holds a reference and a bare pointer, so the database and a given clock have to outlive the
// service.
RemindersService::RemindersService(DB& db, Clock* clock) : _db(db), _clock(clock) {}

QDateTime RemindersService::_now() const {
    return _clock ? _clock->now() : _db.clock().now();
}

RemindersService& RemindersService::instance() {
    static RemindersService service(DB::instance());
    return service;
}

QList<ChequeReminderItem> RemindersService::chequesOn(QSqlDatabase db, const QString& filter,
                                                      int limit, int offset, const QDate& today) {
    QHash<qint64, QString> providers;
    reminderreads::eachProvider(db, [&](const reminderreads::Provider& q) {
        // Providers lacking an id or a name stay out of the lookup, so their cheques get a general
        // party name further down.
        if (!q.id.isNull() && !q.name.isNull()) {
            providers.insert(q.id.toLongLong(), q.name.toString());
        }
    });
    QList<ChequeReminderItem> items;
    QHash<QString, QDate> cache;
    reminderreads::eachCheque(db, [&](const reminderreads::Cheque& q) {
        // A state that cannot be read falls back to kNone, which drops the row just below.
        const qint64 state = jsonnum::intOr(q.isPassed, StoreCheck::kNone);
        if (state != StoreCheck::kOpen && state != StoreCheck::kPaid) {
            return;  // no cheque and no debt: nothing falls due
        }
        ChequeReminderItem item;
        item.id = jsonnum::intOr(q.id, 0);
        item.amount = jsonnum::intOr(q.price, 0);
        item.code = text(q.code);
        item.description = text(q.description);
        item.isPassed = state == StoreCheck::kPaid;
        // Without a type the row counts as "pay" and so as payable. Lower case is needed because
        // isPayable and keepsCheque compare with lower-case words.
        item.checkType =
            q.checkType.isNull() ? QStringLiteral("pay") : q.checkType.toString().toLower();
        // A date that cannot be read becomes today, so an open cheque with such a date shows up as
        // due today instead of dropping out of the list.
        const QDate due = datetext::readStoredDate(text(q.date), &cache).value_or(today);
        item.daysUntilDue = today.daysTo(due);
        // Paid is tested first, or a paid cheque with a past date would show as overdue. The rest
        // goes by days left: -2 is overdue, 0 is today, 3 is dueIn3Days, 4 to 7 are dueThisWeek
        // and 8 is upcoming.
        if (item.isPassed) {
            item.status = ChequeDueStatus::passed;
        } else if (item.daysUntilDue < 0) {
            item.status = ChequeDueStatus::overdue;
        } else if (item.daysUntilDue == 0) {
            item.status = ChequeDueStatus::dueToday;
        } else if (item.daysUntilDue <= 3) {
            item.status = ChequeDueStatus::dueIn3Days;
        } else if (item.daysUntilDue <= 7) {
            item.status = ChequeDueStatus::dueThisWeek;
        } else {
            item.status = ChequeDueStatus::upcoming;
        }
        // Comes after status and type are set, which the filter reads, and before the name and
        // date text are made, which dropped rows do not need.
        if (!keepsCheque(filter, item)) {
            return;
        }
        const qint64 providerId = jsonnum::intOr(q.storeProviderId, 0);
        item.partyName = providers.contains(providerId) ? providers.value(providerId)
                         : item.isPayable() ? QStringLiteral("تامین‌کننده ناشناس")
                                            : QStringLiteral("مشتری");
        item.dueDateText = datetext::writeJalali(due);
        items.append(item);
    });
    // Open cheques come first, the longest overdue at the top because their day count is the most
    // negative; paid ones follow, oldest due date first. Ties keep the order in which they were
    // read.
    std::stable_sort(items.begin(), items.end(),
                     [](const ChequeReminderItem& a, const ChequeReminderItem& b) {
                         if (a.isPassed != b.isPassed) {
                             return !a.isPassed;
                         }
                         return a.daysUntilDue < b.daysUntilDue;
                     });
    return pageOf(items, limit, offset);
}

// Works in two passes: sales are first summed per phone number, then each sum becomes an item. The
// risk filter has to wait for the second pass, since a later row can still bring an older debt
// date.
QList<CustomerDebtReminderItem> RemindersService::debtorsOn(QSqlDatabase db, const QString& filter,
                                                            int limit, int offset,
                                                            const QDate& today) {
    struct Customer {
        QString name;
        QString address;
    };
    QHash<QString, Customer> customers;
    reminderreads::eachCustomer(db, [&](const reminderreads::Customer& q) {
        const QString phone = text(q.phone);
        if (!phone.isEmpty()) {
            // The phone ties sales to customers; when two customer rows share one, the later row
            // replaces the earlier.
            customers.insert(phone, {text(q.name), text(q.address)});
        }
    });
    struct Debtor {
        qint64 totalDebt = 0;
        qint64 invoiceCount = 0;
        std::optional<QDate> firstDebtDate;
    };
    QHash<QString, Debtor> debtors;
    QStringList order;  // phones in the order first met, for a stable result
    QHash<QString, QDate> cache;
    reminderreads::eachInvoiceDebt(db, [&](const reminderreads::InvoiceDebt& q) {
        const QString phone = text(q.phone);
        // What the sale still owes, as the debts page reads it; `debt` is the part paid.
        const qint64 debt = debtrules::owedOf(q.allOrders, q.debt, q.off, q.clubOff).value_or(0);
        // A sale without a phone cannot be put to anyone's account, and one with nothing left to
        // pay is no debt, so invoiceCount covers only sales still owing.
        if (phone.isEmpty() || debt < 1) {
            return;
        }
        const QDate date = datetext::readStoredDate(text(q.date), &cache).value_or(today);
        auto found = debtors.find(phone);
        if (found == debtors.end()) {
            found = debtors.insert(phone, {});
            order.append(phone);
        }
        found->totalDebt = money::Total(found->totalDebt).add(debt).value();
        ++found->invoiceCount;
        // Keeps the earliest date among the open sales: with sales 5 and 40 days old, the debt
        // counts as 40 days old.
        if (!found->firstDebtDate || date < *found->firstDebtDate) {
            found->firstDebtDate = date;
        }
    });
    QList<CustomerDebtReminderItem> items;
    for (const QString& phone : order) {
        // value() hands back a copy, which the const reference keeps alive until the end of this
        // turn of the loop.
        const Debtor& d = debtors.value(phone);
        CustomerDebtReminderItem item;
        item.phone = phone;
        item.totalDebt = d.totalDebt;
        item.invoiceCount = d.invoiceCount;
        const QDate first = d.firstDebtDate.value_or(today);
        item.daysSinceFirstDebt = first.daysTo(today);
        // 30 days and more is critical, 15 to 29 is warning, and less is normal, which takes in a
        // first date after today with its negative count.
        item.riskLevel = item.daysSinceFirstDebt >= 30   ? DebtRiskLevel::critical
                         : item.daysSinceFirstDebt >= 15 ? DebtRiskLevel::warning
                                                         : DebtRiskLevel::normal;
        if ((filter == QLatin1String("critical") && item.riskLevel != DebtRiskLevel::critical) ||
            (filter == QLatin1String("warning") && item.riskLevel != DebtRiskLevel::warning) ||
            (filter == QLatin1String("normal") && item.riskLevel != DebtRiskLevel::normal)) {
            continue;
        }
        const Customer customer = customers.value(phone);
        // A phone with no customer row yields an empty Customer, so the label is then built from
        // the phone itself.
        item.name =
            customer.name.isEmpty() ? QStringLiteral("مشتری (") + phone + u')' : customer.name;
        item.address = customer.address;
        item.firstDebtDateText = datetext::writeJalali(first);
        items.append(item);
    }
    // Leans on the order in which DebtRiskLevel lists its values, critical first; reordering the
    // enum would reorder this list. Within a level the largest debt leads.
    std::stable_sort(items.begin(), items.end(),
                     [](const CustomerDebtReminderItem& a, const CustomerDebtReminderItem& b) {
                         if (a.riskLevel != b.riskLevel) {
                             return a.riskLevel < b.riskLevel;
                         }
                         return a.totalDebt > b.totalDebt;
                     });
    return pageOf(items, limit, offset);
}

// Overdue, today and this week do not overlap here, unlike the list filters, while pending holds
// them all plus the upcoming ones. Open cheques of 100 each, due in -1, 0, 5 and 20 days, give 400
// pending and 100 in each of the other three.
RemindersOverviewSummary RemindersService::summaryOn(QSqlDatabase db, const QDate& today) {
    RemindersOverviewSummary s;
    for (const ChequeReminderItem& c : chequesOn(db, QStringLiteral("all"), 0, 0, today)) {
        if (c.isPassed) {
            continue;
        }
        ++s.pendingCount;
        s.pendingAmount += c.amount;
        if (c.status == ChequeDueStatus::dueToday) {
            ++s.dueTodayCount;
            s.dueTodayAmount += c.amount;
        } else if (c.status == ChequeDueStatus::overdue) {
            ++s.overdueCount;
            s.overdueAmount += c.amount;
        } else if (c.status == ChequeDueStatus::dueIn3Days ||
                   c.status == ChequeDueStatus::dueThisWeek) {
            ++s.dueThisWeekCount;
            s.dueThisWeekAmount += c.amount;
        }
    }
    for (const CustomerDebtReminderItem& d : debtorsOn(db, QStringLiteral("all"), 0, 0, today)) {
        ++s.debtorCount;
        s.totalDebt += d.totalDebt;
        if (d.riskLevel == DebtRiskLevel::critical) {
            ++s.criticalDebtorCount;
            s.criticalDebtAmount += d.totalDebt;
        }
    }
    return s;
}

QFuture<ReadResult<QList<ChequeReminderItem>>> RemindersService::getChequeReminders(
    const QString& filter, int limit, int offset) {
    // Taken once, before the work is handed over, so the whole list is judged against one day even
    // if the worker runs past midnight.
    const QDate today = _now().date();
    // The lambda holds copies of the filter, paging values and date, so the caller's string may be
    // gone by the time it runs.
    return dbrecords::computeReadOnWorker(_db, [=](QSqlDatabase& db) {
        try {
            return chequesOn(db, filter, limit, offset, today);
        } catch (const std::exception& e) {
            qWarning() << "RemindersService: Error fetching cheque "
                          "reminders: "
                       << e.what();
            // Thrown on after logging, so that a failed read is not mistaken for an empty list.
            throw;
        }
    });
}

QFuture<ReadResult<QList<CustomerDebtReminderItem>>> RemindersService::getCustomerDebtReminders(
    const QString& filter, int limit, int offset) {
    const QDate today = _now().date();
    return dbrecords::computeReadOnWorker(_db, [=](QSqlDatabase& db) {
        try {
            return debtorsOn(db, filter, limit, offset, today);
        } catch (const std::exception& e) {
            qWarning() << "RemindersService: Error fetching customer debt "
                          "reminders: "
                       << e.what();
            throw;
        }
    });
}

QFuture<ReadResult<RemindersOverviewSummary>> RemindersService::getOverviewSummary() {
    const QDate today = _now().date();
    return dbrecords::computeReadOnWorker(_db, [=](QSqlDatabase& db) {
        try {
            // Cheques and debts are read in one job and against the same date, so the two halves
            // of the summary agree on what today is.
            return summaryOn(db, today);
        } catch (const std::exception& e) {
            qWarning() << "RemindersService: Error computing overview "
                          "summary: "
                       << e.what();
            throw;
        }
    });
}

// Runs on the calling thread, unlike the reads. False can mean a failed write, which is logged, or
// that no row was changed, which is not.
bool RemindersService::toggleChequePassed(qint64 id, bool passed) {
    const SqlResult result =
        ChequeStore(_db).setPassed(id, passed ? StoreCheck::kPaid : StoreCheck::kOpen);
    if (!result.ok) {
        qWarning() << "RemindersService: Error updating cheque situation: " << result.error;
        return false;
    }
    return result.rowsAffected > 0;
}

QString RemindersService::generateDebtReminderSms(const CustomerDebtReminderItem& item) {
    QStringList lines;
    lines << QStringLiteral("مشتری گرامی ") + item.name + QStringLiteral("،")
          << QStringLiteral("با سلام و احترام،")
          << QStringLiteral("یادآوری مانده حساب نسیه شما نزد فروشگاه مبلغ ") +
                 QString::number(item.totalDebt) + QStringLiteral(" تومان می‌باشد.");
    // The request to settle is added from 15 days on, the same bound where debtorsOn leaves the
    // normal level, so the two numbers belong together. A debt of 20 days gives five lines, one of
    // 3 days gives four.
    if (item.daysSinceFirstDebt >= 15) {
        lines << QStringLiteral("خواهشمند است نسبت به تسویه حساب خود اقدام فرمایید.");
    }
    lines << QStringLiteral("با تشکر از اعتماد و همراهی شما.");
    return lines.join(u'\n');
}
