#pragma once

#include <QDate>
#include <QString>
#include <QVariantMap>

#include <optional>

// The expense changes as the expense book and the add-expense sheet send them, and how the
// sheet recognises the broadcast of its own expense.
namespace expensemessages {

// What the sheet sends: the amount as digits only (grouping commas dropped), the title trimmed,
// the day as "2024-07-30".
struct NewExpense {
    QString price;
    QString name;
    QString date;
    QString deviceCode;
};

NewExpense newExpense(const QString& title, const QString& amountText, const QDate& day,
                      const QString& deviceCode);

// The first refusal of the sheet's checks, in their order, or none when it may be sent.
std::optional<QString> refusal(const QString& title, const QString& amountText, const QDate& day);

// {"price", "name", "date", "deviceCode", "type": "addNewExpense"} as JSON text, in that order.
QString addMessage(const NewExpense& expense);
// {"expenseId": id, "type": "deleteExpense"} as JSON text.
QString deleteMessage(qint64 id);

// Whether an "approvedAddNewExpense" event names this expense: the stored name, price, date
// (read as a calendar day, padded or not) and device code all match.
bool isOwn(const QVariantMap& event, const NewExpense& sent);

}  // namespace expensemessages
