#pragma once

#include <QAbstractListModel>
#include <QSet>
#include <QWidget>

#include <optional>

#include "models/store_products.h"

class DB;
class QHBoxLayout;
class QListView;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QLabel;
class ProductCardsModel;
class SearchedBarcodeState;

// The counter's catalogue: the category chips above a grid of product cards, four to a row.
// A tap adds or removes one unit; a right click opens the card's menu.
class CataloguePane : public QWidget {
    Q_OBJECT
public:
    CataloguePane(DB& db, SearchedBarcodeState& state, QWidget* parent = nullptr);

    QListView* grid() const { return _grid; }
    ProductCardsModel* model() const { return _model; }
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

    DB& _db;
    SearchedBarcodeState& _state;
    QScrollArea* _chipsArea = nullptr;
    QHBoxLayout* _chipsRow = nullptr;
    QList<QPushButton*> _chips;
    QStringList _chipCategories;
    QStackedWidget* _stack = nullptr;
    QLabel* _empty = nullptr;
    QListView* _grid = nullptr;
    ProductCardsModel* _model = nullptr;
    QSet<qint64> _markedShown;
};
