#pragma once

#include <QStackedWidget>

#include "services/profit_loss_service.h"

class QFrame;
class QLabel;
class QProgressBar;
class QVBoxLayout;

// The profit-and-loss page's expenses tab: the period's total and a card per expense group, or
// the empty text with its button. The cards are kept and rewritten by each statement; a card is
// made only when a statement holds more groups than any before.
class ExpenseBreakdownTab : public QStackedWidget {
    Q_OBJECT
public:
    explicit ExpenseBreakdownTab(QWidget* parent = nullptr);

    void showStatement(const ProfitLossStatement& s);

signals:
    void addExpenseRequested();

private:
    struct GroupCard {
        QFrame* frame = nullptr;
        QLabel* name = nullptr;
        QLabel* count = nullptr;
        QLabel* amount = nullptr;
        QLabel* share = nullptr;
        QProgressBar* bar = nullptr;
    };

    GroupCard _groupCard();

    QWidget* _content = nullptr;
    QLabel* _total = nullptr;
    QVBoxLayout* _column = nullptr;
    QList<GroupCard> _groups;
};
