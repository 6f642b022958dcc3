#pragma once

#include <QAbstractListModel>
#include <QTimer>
#include <QWidget>

#include <optional>

#include "models/store_products.h"
#include "db/product_store.h"

class DB;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class AllProductForOrder;
class ProductCardsModel;

Q_DECLARE_METATYPE(StoreProducts)

// The catalogue picker: a sheet over the whole catalogue, fifty products a page in one of eleven
// orderings, with a name search and category chips, from which several products are picked at
// once. It writes no cart: it closes with {"data": [picked products]} (a QVariantList of
// StoreProducts) and the opener adds them.
class AllProductForOrder : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;

    struct Ordering {
        QString label;
        std::optional<ProductStore::ProductOrder> order;  // none: the best sellers
    };
    static const QList<Ordering>& orderings();
    static QString bestSellerLabel();

    explicit AllProductForOrder(DB& db, QWidget* parent = nullptr);
    ~AllProductForOrder() override;

    const QList<StoreProducts>& loadedProducts() const { return _loaded; }
    const QList<StoreProducts>& selectedProducts() const { return _selected; }
    int pageOffset() const { return _offset; }
    bool isLoading() const { return _loading; }
    bool hasMore() const { return _hasMore; }
    const QString& searchText() const { return _searchText; }
    const std::optional<QString>& category() const { return _category; }
    const QString& orderingLabel() const { return _orderingLabel; }
    const QStringList& categories() const { return _categories; }
    bool categoriesLoading() const { return _categoriesLoading; }

    void _loadProducts(bool reset = false);
    void _loadMore();
    void _onSearchTextChanged(const QString& text);
    // The search waiting for its 300 ms runs now (tests).
    void runSearchNow();
    void _onCategorySelected(const std::optional<QString>& category);
    void chooseOrdering(const QString& label);
    void _toggleSelection(const StoreProducts& product);
    bool _isSelected(qint64 productId) const;
    // Closes with the selection.
    void submit();
    // The badge of a stock count: its text and whether it is empty, short or in stock.
    enum class StockLevel { Out, Low, In };
    static std::pair<QString, StockLevel> stockBadge(double count);

    QLineEdit* searchField() const { return _search; }
    QListView* grid() const { return _grid; }
    QPushButton* submitButton() const { return _submit; }
    QList<QPushButton*> categoryChips() const { return _chips; }

signals:
    // A page (or the best-seller view) was applied.
    void pageLoaded();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _loadCategories();
    void _applyRows(int generation, const QList<StoreProducts>& rows, bool reset);
    void _refresh();
    void _layoutGrid();
    void _rebuildChips();
    void _maybeLoadMore();

    DB& _db;
    QList<StoreProducts> _loaded;
    QList<StoreProducts> _selected;
    int _offset = 0;
    bool _loading = false;
    bool _hasMore = true;
    QString _searchText;
    std::optional<QString> _category;
    QString _orderingLabel;
    std::optional<ProductStore::ProductOrder> _order = ProductStore::ProductOrder::IdDesc;
    QStringList _categories;
    bool _categoriesLoading = true;
    QTimer _searchTimer;
    QString _pendingSearch;
    // Bumped by every reload: a page asked for under an older filter is dropped on arrival.
    int _generation = 0;
    bool _closed = false;

    QLineEdit* _search = nullptr;
    QToolButton* _orderingButton = nullptr;
    QLabel* _cartChip = nullptr;
    QScrollArea* _chipsArea = nullptr;
    QHBoxLayout* _chipsRow = nullptr;
    QList<QPushButton*> _chips;
    QStackedWidget* _stack = nullptr;
    QListView* _grid = nullptr;
    ProductCardsModel* _model = nullptr;
    QLabel* _countLine = nullptr;
    QPushButton* _submit = nullptr;
};
