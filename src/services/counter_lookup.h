#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

#include "models/store_products.h"

class SearchedBarcodeState;

// Finding products for the counter: the catalogue grid with its categories and paging, the name
// or barcode search, and the scanner (a scanned barcode enters the invoice, its outcome shown on
// the scanner badge for a few seconds).
class CounterLookup {
public:
    static constexpr int kGridPageSize = 20;

    explicit CounterLookup(SearchedBarcodeState& counter);
    CounterLookup(const CounterLookup&) = delete;
    CounterLookup& operator=(const CounterLookup&) = delete;

    const QList<StoreProducts>& gridProducts() const { return _gridProducts; }
    bool isLoadingProducts() const { return _isLoadingProducts; }
    bool hasMoreProducts() const { return _hasMoreProducts; }
    const QStringList& categories() const { return _categories; }
    bool isLoadingCategories() const { return _isLoadingCategories; }
    const std::optional<QString>& selectedCategory() const { return _selectedCategory; }

    const QString& scannerStatusText() const { return _scannerStatusText; }
    bool scannerStatusFresh() const { return _scannerStatusFresh; }
    bool scannerStatusSuccess() const { return _scannerStatusSuccess; }
    static QString scannerReadyText();

    static QList<StoreProducts> searchProducts(const QString& text);
    // The product as stored now, for a line about to enter the cart (a card or a list may hold
    // an older copy); the copy given when the store has no row for it.
    static StoreProducts storedNow(const StoreProducts& product);

    void loadProducts(bool reset);
    void loadCategories();
    void selectCategory(const std::optional<QString>& category);
    void addBySerial(const QString& barcode, const QList<StoreProducts>& held);
    void setScannerStatus(const QString& text, bool success);

    // The grid's cards of a product show its new stock; true when a card did.
    bool followStock(qint64 productId, double count);
    // The grid's cards of these products become the stored rows; true when a card did.
    bool followStore(const QHash<qint64, StoreProducts>& rows);

private:
    SearchedBarcodeState& _counter;

    QList<StoreProducts> _gridProducts;
    bool _isLoadingProducts = false;
    bool _hasMoreProducts = true;
    int _gridGeneration = 0;
    QStringList _categories;
    bool _isLoadingCategories = true;
    std::optional<QString> _selectedCategory;

    QString _scannerStatusText;
    bool _scannerStatusFresh = false;
    bool _scannerStatusSuccess = true;
    QTimer _scannerStatusTimer;
};
