#pragma once

#include <QStackedWidget>

#include "services/analytics_service.h"

class QLabel;
class QProgressBar;
class QVBoxLayout;
class QWidget;

// The analytics page's best sellers: a heading and a card per loaded product, or the empty text.
// The cards are kept and rewritten by each load; a card is made only when more products are
// loaded than ever before on the page.
class BestSellersTab : public QStackedWidget {
    Q_OBJECT
public:
    explicit BestSellersTab(QWidget* parent = nullptr);

    void showProducts(const QList<TopProductInsight>& products, AnalyticsPeriod period,
                      bool loadingMore);

signals:
    // The list was scrolled to within 250 pixels of its end.
    void nearEnd();

private:
    struct ProductCard {
        QWidget* frame = nullptr;
        QLabel* rank = nullptr;
        QLabel* name = nullptr;
        QLabel* figures = nullptr;
        QLabel* revenue = nullptr;
        QLabel* profit = nullptr;
        QProgressBar* bar = nullptr;
    };

    ProductCard _productCard(int position);

    QWidget* _content = nullptr;
    QVBoxLayout* _cardColumn = nullptr;
    QLabel* _sentence = nullptr;
    QLabel* _loadingMore = nullptr;
    QList<ProductCard> _cards;
};
