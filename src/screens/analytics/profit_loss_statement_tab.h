#pragma once

#include <QScrollArea>

#include "services/profit_loss_service.h"

class QFrame;
class QLabel;
class QProgressBar;

// The profit-and-loss page's first tab: the net-profit card, the four cornerstones, the statement
// and the break-even card. Built once; each statement is written into the same labels and bars,
// so a reload repaints figures instead of building and styling the tab again.
class ProfitLossStatementTab : public QScrollArea {
    Q_OBJECT
public:
    explicit ProfitLossStatementTab(QWidget* parent = nullptr);

    void showStatement(const ProfitLossStatement& s);

private:
    struct Line {
        QLabel* name = nullptr;
        QLabel* value = nullptr;
    };
    struct Corner {
        QLabel* value = nullptr;
        QLabel* first = nullptr;
        QLabel* second = nullptr;
    };

    QFrame* _hero = nullptr;
    QLabel* _heroTitle = nullptr;
    QLabel* _heroMargin = nullptr;
    QLabel* _heroPeriod = nullptr;
    QLabel* _netProfit = nullptr;
    QList<QLabel*> _heroFigures;
    QList<Corner> _corners;
    QList<Line> _lines;
    QLabel* _breakEvenBadge = nullptr;
    QLabel* _breakEvenNeed = nullptr;
    QProgressBar* _breakEvenBar = nullptr;
    QLabel* _currentSales = nullptr;
    QLabel* _realised = nullptr;
};
