#pragma once

#include "models/store_init_product.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QWidget>

class ConnectingState;
class DB;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The raw-material warehouse: the raw materials 50 at a time, searched by name 400 ms after the
// last keystroke, with the add and purchase sheets (each behind its access right), the formula
// list, and the edit sheet on a tap on a row. It writes nothing: the sheets' results are patched
// into the rows it holds.
class MainInitStoreProducts : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;
    static constexpr int kSearchDelayMs = 400;

    // `connection` is handed to the sheets (the window's link state when none is given).
    explicit MainInitStoreProducts(DB& db, ConnectingState* connection = nullptr,
                                   QWidget* parent = nullptr);

    const QList<StoreInitProduct>& rows() const { return _rows; }
    bool isLoading() const { return _loading; }
    bool hasMore() const { return _hasMore; }
    int offset() const { return _offset; }
    QString searchQuery() const { return _searchQuery; }
    // The badge of the add button.
    QString badgeText() const;

    // Reads the next page; with `reset` the rows start again from the first page.
    void loadProducts(bool reset = false);
    void loadMore();
    void onSearchTextChanged(const QString& text);
    // What the debounce timer does when it fires: the typed text, trimmed, becomes the query
    // when it differs.
    void runSearch();
    // The debounce timer (tests shorten it instead of waiting).
    QTimer& searchTimer() { return _searchTimer; }

    void openAdd();
    void openPurchase();
    void openFormulas();
    void openEdit(int rowIndex);
    // What the sheets' results do.
    void onAddResult(const QVariant& result);
    void onEditResult(const QVariant& result);
    void onPurchaseResult(const QVariant& result);
    void updateProductCount(qint64 id, double count, qint64 price);

    QLineEdit* searchField() const { return _searchField; }
    QScrollArea* list() const { return _scroll; }
    QWidget* loadingRow() const { return _loadingRow; }

private:
    void _readPage(quint64 generation);
    // The rows held read again in place (another device's material, purchase or production).
    void _rereadHeld();
    void _rebuildRows();
    void _replaceRow(int index);
    QWidget* _rowWidget(int index);
    void _openSheet(QWidget* sheet, qreal heightShare,
                    void (MainInitStoreProducts::*onResult)(const QVariant&));

    DB& _db;
    ConnectingState* _connection;
    QList<StoreInitProduct> _rows;
    QSet<qint64> _heldIds;
    bool _loading = false;
    bool _hasMore = true;
    bool _resetPending = false;  // a search that came while a read was running
    int _offset = 0;
    QString _searchQuery;
    QString _typedText;
    quint64 _generation = 0;
    QTimer _searchTimer;
    QLineEdit* _searchField = nullptr;
    QScrollArea* _scroll = nullptr;
    QVBoxLayout* _rowsBox = nullptr;
    QWidget* _loadingRow = nullptr;
    QLabel* _badge = nullptr;
};
