#pragma once

#include "models/store_products.h"

#include <QList>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;
class SuggestionList;

// The product picker of the group SMS panel: one product found by name or barcode among the
// products held in memory (250 ms after typing, at most 20 hits) and how many of its buyers to
// take. Closes with {"id", "limit"}.
class SelectProduct : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchDelayMs = 250;
    static constexpr int kMaxHits = 20;

    // `products` gives the shared product list (the window's when none is given).
    explicit SelectProduct(std::function<QList<StoreProducts>()> products = {},
                           QWidget* parent = nullptr);

    QLineEdit* searchField() const { return _search; }
    QLineEdit* countField() const { return _count; }
    QTimer& searchTimer() { return _timer; }
    const QList<StoreProducts>& hits() const { return _hits; }
    qint64 chosenId() const { return _chosenId; }
    void filterNow();
    void choose(int hitIndex);
    void confirm();

    // The first 20 products, in list order, whose lower-case name or barcode holds `text`.
    static QList<StoreProducts> matching(const QList<StoreProducts>& products, const QString& text);

private:
    std::function<QList<StoreProducts>()> _products;
    QList<StoreProducts> _hits;
    qint64 _chosenId = 0;
    QTimer _timer;
    QLineEdit* _search = nullptr;
    QLineEdit* _count = nullptr;
    SuggestionList* _list = nullptr;
};
