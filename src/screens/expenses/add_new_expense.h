#pragma once

#include <QDate>
#include <QWidget>

#include <optional>

#include "bus/safe_background_service.h"
#include "services/expense_messages.h"

class QLabel;
class QLineEdit;
class QPushButton;
class ServerAnswerWait;

// The add-expense sheet: a title, an amount in toman and a day, sent to the server as
// "addNewExpense". It closes when the broadcast of its own expense has been stored here (another
// device's expense leaves it open); the user can close it at any time.
class AddNewExpense : public QWidget {
    Q_OBJECT
public:
    explicit AddNewExpense(QWidget* parent = nullptr);

    QLineEdit* titleField() const { return _title; }
    QLineEdit* amountField() const { return _amount; }
    QPushButton* submitButton() const { return _submit; }
    QDate day() const { return _day; }
    QString dateText() const;
    bool isBusy() const { return _busy; }

    // The day as the picker sets it.
    void setDay(const QDate& day);
    void submit();

    // Opens the sheet at `heightShare` of the window; `closed` runs when it is gone, whatever
    // the outcome.
    static void open(QWidget* context, double heightShare, std::function<void()> closed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _onApproved(const QVariantMap& event);
    void _setBusy(bool busy);

    QLineEdit* _title = nullptr;
    QLineEdit* _amount = nullptr;
    QLabel* _date = nullptr;
    QPushButton* _submit = nullptr;
    QDate _day;
    bool _busy = false;
    // Kept past a time-out: an answer that comes late is still this sheet's expense.
    std::optional<expensemessages::NewExpense> _sent;
    ServerAnswerWait* _wait = nullptr;  // the expense's wait for its echo
    BusSubscription _approved;
};
