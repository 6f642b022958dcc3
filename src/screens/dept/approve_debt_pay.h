#pragma once

#include <QList>
#include <QWidget>

class QPushButton;

// The confirmation before the marked credit sales are settled in full: how many, their owed
// total in digits and in words, and the button that closes the sheet with {"change": true}.
class ApproveDebtPay : public QWidget {
    Q_OBJECT
public:
    ApproveDebtPay(const QList<qint64>& ids, qint64 total, QWidget* parent = nullptr);

    QPushButton* approveButton() const { return _approve; }

private:
    QPushButton* _approve = nullptr;
};
