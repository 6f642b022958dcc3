#pragma once

#include <QAbstractListModel>
#include <QSet>
#include <QWidget>

#include <optional>

#include "models/store_products.h"

class QHBoxLayout;
class QListView;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QLabel;
class SearchedBarcodeState;

// The grid's rows: the state's grid products and, while more pages may exist, one loading cell.
class CatalogueGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit CatalogueGridModel(SearchedBarcodeState& state, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The product of a row, or nullptr for the loading cell.
    const StoreProducts* product(int row) const;
    void reload();

private:
    SearchedBarcodeState& _state;
};

// The counter's catalogue: the category chips above a grid of product cards, four to a row.
// A tap adds or removes one unit; a right click opens the card's menu.
class CataloguePane : public QWidget {
    Q_OBJECT
public:
    explicit CataloguePane(SearchedBarcodeState& state, QWidget* parent = nullptr);

    QListView* grid() const { return _grid; }
    CatalogueGridModel* model() const { return _model; }
    QList<QPushButton*> categoryChips() const { return _chips; }

    // The card menu's entries for a product (values "toggle_add", "add_custom", "copy_barcode",
    // "copy_name") and what choosing one does.
    QStringList menuLabels(const StoreProducts& product) const;
    void runMenuChoice(const StoreProducts& product, const QString& value);
    // Opens the custom-quantity dialog (returns it; it deletes itself when closed).
    class QDialog* _showAddCustomQuantityCatalogDialog(const StoreProducts& product);

    // A name longer than 20 characters shows its first 20 and "...".
    static QString cardName(const QString& name);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _rebuildChips();
    void _refreshGrid();
    void _layoutGrid();
    void _maybeLoadMore();
    // Repaints the cards whose mark changed since they were last drawn.
    void _updateMarks();

    SearchedBarcodeState& _state;
    QScrollArea* _chipsArea = nullptr;
    QHBoxLayout* _chipsRow = nullptr;
    QList<QPushButton*> _chips;
    QStringList _chipCategories;
    QStackedWidget* _stack = nullptr;
    QLabel* _empty = nullptr;
    QListView* _grid = nullptr;
    CatalogueGridModel* _model = nullptr;
    QSet<qint64> _markedShown;
};
