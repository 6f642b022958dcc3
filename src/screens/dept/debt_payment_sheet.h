#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// The payment document sheet: the amount received (digits only, never above what the customer
// owes) and a description. Its button closes it with {"pay": true, "description", "amount"}.
class DebtPaymentSheet : public QWidget {
    Q_OBJECT
public:
    // `sending` tells whether the screen still waits for an earlier document: the button then
    // does nothing.
    DebtPaymentSheet(qint64 total, std::function<bool()> sending, QWidget* parent = nullptr);

    QLineEdit* amountField() const { return _amount; }
    QLineEdit* descriptionField() const { return _description; }
    QPushButton* payButton() const { return _pay; }
    qint64 amount() const { return _amountValue; }
    QString summaryText() const;
    QString remainderText() const;
    qint64 total() const { return _total; }

    // What the customer owes as stored now (a payment made meanwhile on another device): the
    // sheet shows it, and an amount above it is held with the refusal.
    void setTotal(qint64 total);

    void submit();

private:
    void _onAmountEdited();
    // Holds the amount field with the refusal when the amount is above the total.
    bool _holdAboveTotal();
    void _refresh();

    qint64 _total;
    std::function<bool()> _sending;
    qint64 _amountValue = 0;
    QLineEdit* _amount = nullptr;
    QLineEdit* _description = nullptr;
    QLabel* _summary = nullptr;
    QLabel* _remainder = nullptr;
    QPushButton* _pay = nullptr;
};
