#pragma once

#include "models/store_init_product_formula.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

class Clock;
class DB;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

// The production formulas of the store's sale products with the cost of one unit of each, 50 at a
// time, searched by product name. It opens the new and edit forms, stores a new formula and sends
// every new or edited one to the other devices ("saveFormula"), writes the backup file and starts
// the restore from one.
class AddInitStoreProductFormula : public QWidget {
    Q_OBJECT
public:
    // `clock` dates the backup file (the system clock when none is given).
    explicit AddInitStoreProductFormula(DB& db, Clock* clock = nullptr, QWidget* parent = nullptr);

    struct Row {
        qint64 formulaId = 0;  // the stored row, where the next page starts
        StoreInitProductFormula formula;
        QString productName;
        qint64 cost = 0;
    };
    const QList<Row>& rows() const { return _rows; }
    bool isLoading() const { return _loading; }
    bool reachedEnd() const { return _end; }
    QString searchText() const { return _search; }

    void fetchNextPage();
    void onSearchChanged(const QString& text);
    // What the forms' results do.
    void onNewFormula(const QVariant& result);
    void onEditedFormula(const QVariant& result);
    void updateInitProductByMainId(qint64 productId, const QString& allInitProduct);
    // The menu's two items. The backup answers the file's path, empty when it failed.
    QString saveFormulasBackup();
    void openBackup();

    // Opens the forms as the button and a tap on a row do.
    void openNewFormula();
    void openEditFormula(int rowIndex);

    QLineEdit* searchField() const { return _searchField; }
    QScrollArea* list() const { return _scroll; }

    static qint64 calculateFormulaPrice(DB& db, const QString& allInitProduct);
    // The page of rows after the stored row `afterFormulaId` with their costs (one read of the
    // page's material prices); *ok false when the page could not be read.
    static QList<Row> readPage(DB& db, qint64 afterFormulaId, const QString& search, bool* ok);

private:
    void _openForm(QWidget* form, void (AddInitStoreProductFormula::*onResult)(const QVariant&));
    void _loadPage(quint64 generation);
    void _restart();
    void _rebuildRows(int from);
    void _updateCount();
    void _sendFormula(qint64 productId, const QString& allInitProduct);
    QWidget* _rowWidget(int index);

    DB& _db;
    Clock* _clock;
    QList<Row> _rows;
    qint64 _lastFormulaId = 0;  // the last loaded row: the next page starts after it
    bool _end = false;
    bool _loading = false;
    QString _search;
    quint64 _generation = 0;  // a page read for an earlier search is dropped
    QLineEdit* _searchField = nullptr;
    QScrollArea* _scroll = nullptr;
    QVBoxLayout* _rowsBox = nullptr;
    QWidget* _loadingRow = nullptr;
    QLabel* _countValue = nullptr;
};
