#pragma once

#include <QList>
#include <QWidget>

class QLabel;
struct StoreProducts;

// The stock figures of the products the shared holder holds.
struct StockFigures {
    double totalCount = 0;
    qint64 totalCost = 0;   // cost price times stock, each product truncated
    qint64 totalValue = 0;  // sale price times stock less its discount, each truncated

    static StockFigures of(const QList<StoreProducts>& products);
    qint64 profit() const { return totalValue - totalCost; }
};

// The side column's "خلاصه انبار من" card: item count, purchase value, sale value and the
// estimated gross profit (a click shows it in a dialog too).
class StockSummaryCard : public QWidget {
    Q_OBJECT
public:
    explicit StockSummaryCard(QWidget* parent = nullptr);

    void setFigures(const StockFigures& figures);
    // The count form: no decimals when whole, else one decimal, rounded.
    static QString countText(double value);

    QLabel* countValue() const { return _count; }
    QLabel* costValue() const { return _cost; }
    QLabel* saleValue() const { return _value; }
    QLabel* profitValue() const { return _profit; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* _row(const QString& caption, const QString& icon, const QColor& colour);

    QLabel* _count = nullptr;
    QLabel* _cost = nullptr;
    QLabel* _value = nullptr;
    QLabel* _profit = nullptr;
    QWidget* _profitBox = nullptr;
    StockFigures _figures;
};
