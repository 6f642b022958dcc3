#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "models/store_products.h"

class NotifierStoreProducts;
class ProductReDownload;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

// What the products section asks of its page.
struct HomeProductsActions {
    std::function<void(const StoreProducts& product)> edit;
    std::function<void(const QString& barcode)> quickSale;
    std::function<void()> purchaseInvoice;
    std::function<void()> viewAll;
};

// The home page's "محصولات من": the re-download button, the search field (names, 500 ms after
// the last keystroke), up to 50 product cards of the shared list or 25 results, and the button to
// the full list. It draws again whenever the shared list changes.
class HomeProductsSection : public QWidget {
    Q_OBJECT
public:
    HomeProductsSection(QLineEdit* searchField, ProductReDownload* reDownload,
                        HomeProductsActions actions, QWidget* parent = nullptr);

    void setHolder(NotifierStoreProducts* holder);
    // Shows `results` in place of the shared list (the Enter search and the camera scan), or the
    // shared list again when `searching` is false.
    void showResults(bool searching, const QList<StoreProducts>& results);
    bool isSearching() const { return _isSearching; }
    const QList<StoreProducts>& searchResults() const { return _searchResults; }
    // The products the cards show now, in order.
    QList<qint64> shownIds() const { return _shownIds; }
    QPushButton* reDownloadButton() const { return _syncButton; }
    // Runs the menu entry `value` ("quick_sale", "edit", ...) for a product.
    void runMenuEntry(const QString& value, const StoreProducts& product);

    // "ناموجود", "رو به اتمام (4.5 kg)", "موجود (5 kg)".
    static QString stockChipText(double count, const QString& unit);

private:
    void _searchNow(const QString& text);
    void _rebuild();
    QWidget* _card(const StoreProducts& product);
    void _showSyncing(bool syncing);

    QLineEdit* _search;
    ProductReDownload* _reDownload;
    HomeProductsActions _actions;
    QPointer<NotifierStoreProducts> _holder;
    QTimer* _debounce = nullptr;
    QTimer* _redraw = nullptr;
    QString _pendingText;
    bool _isSearching = false;
    QList<StoreProducts> _searchResults;
    QList<qint64> _shownIds;
    QPushButton* _syncButton = nullptr;
    QVBoxLayout* _cards = nullptr;
};
