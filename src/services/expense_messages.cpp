/*
 * Builds the messages that add or delete an expense and recognises an expense when it comes back
 * as an event. newExpense normalises the typed values, addMessage sends them and isOwn compares an
 * event with the same NewExpense, so the sender has to keep it. newExpense checks nothing itself;
 * refusal tests the raw inputs beforehand.
 */
#include "services/expense_messages.h"

#include "util/date_text.h"
#include "util/ordered_json.h"

namespace expensemessages {

NewExpense newExpense(const QString& title, const QString& amountText, const QDate& day,
                      const QString& deviceCode) {
    NewExpense e;
    // Commas go first, then outer blanks: " 1,250,000 " becomes "1250000".
    e.price = QString(amountText).remove(QLatin1Char(',')).trimmed();
    e.name = title.trimmed();
    e.date = datetext::writeDate(day);
    e.deviceCode = deviceCode;
    return e;
}

std::optional<QString> refusal(const QString& title, const QString& amountText, const QDate& day) {
    if (title.trimmed().isEmpty()) {
        return QStringLiteral("لطفاً عنوان هزینه را وارد کنید");
    }
    if (amountText.trimmed().isEmpty()) {
        return QStringLiteral("لطفاً میزان هزینه را وارد کنید");
    }
    if (!day.isValid()) {
        return QStringLiteral("لطفاً تاریخ را مشخص کنید");
    }
    return std::nullopt;
}

QString addMessage(const NewExpense& e) {
    return orderedJsonObject({{QStringLiteral("price"), e.price},
                              {QStringLiteral("name"), e.name},
                              {QStringLiteral("date"), e.date},
                              {QStringLiteral("deviceCode"), e.deviceCode},
                              {QStringLiteral("type"), QStringLiteral("addNewExpense")}});
}

QString deleteMessage(qint64 id) {
    return orderedJsonObject({{QStringLiteral("expenseId"), id},
                              {QStringLiteral("type"), QStringLiteral("deleteExpense")}});
}

bool isOwn(const QVariantMap& event, const NewExpense& sent) {
    // The validity test below matters because two unreadable dates would both be null and compare
    // equal.
    const QDate storedDay = datetext::readDate(event.value(QStringLiteral("date")).toString());
    // The price is compared as text, so "1000" and "1000.0" do not match.
    return event.value(QStringLiteral("name")).toString() == sent.name &&
           event.value(QStringLiteral("price")).toString() == sent.price &&
           event.value(QStringLiteral("deviceCode")).toString() == sent.deviceCode &&
           storedDay.isValid() && storedDay == datetext::readDate(sent.date);
}

}  // namespace expensemessages
