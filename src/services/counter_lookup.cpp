/*
 * Finds products for the counter by typed text, by scanned code or by pages of a category, and
 * keeps the scanner's status line. Grid pages collect in _gridProducts, and loading announces
 * itself through the counter's signals, while the two follow methods only return whether the grid
 * was touched. A scan looks in the caller's held products first, then in the database, and ends as
 * a cart line with a status text.
 */
#include "services/counter_lookup.h"

#include "db/db.h"
#include "db/product_store.h"
#include "providers/notifier_store_products.h"
#include "services/searched_barcode_state.h"
#include "util/digits.h"
#include "util/json_number.h"

// A status lasts 3 seconds, then the ready text returns. The counter is the connection's context,
// so the callback is cut off when the counter is destroyed; it also uses this object, which has to
// live as long as the connection.
CounterLookup::CounterLookup(SearchedBarcodeState& counter) : _counter(counter) {
    _scannerStatusText = scannerReadyText();
    _scannerStatusTimer.setSingleShot(true);
    _scannerStatusTimer.setInterval(3000);
    QObject::connect(&_scannerStatusTimer, &QTimer::timeout, &_counter, [this] {
        _scannerStatusText = scannerReadyText();
        _scannerStatusSuccess = true;
        _scannerStatusFresh = false;
        emit _counter.scannerStatusChanged();
    });
}

QList<StoreProducts> CounterLookup::searchProducts(const QString& text) {
    const QString wanted = text.trimmed();
    if (wanted.isEmpty()) {
        return {};
    }
    DB& db = DB::instance();
    QList<StoreProducts> hits;
    // An exact barcode match goes first, ahead of the matches by name.
    if (const auto byBarcode = ProductStore(db).getProductByKid(wanted)) {
        hits.append(*byBarcode);
    }
    for (const StoreProducts& product : ProductStore(db).searchProductsByNamePaginated(
             wanted, 20, 0, ProductStore::ProductOrder::IdDesc)) {
        // With a barcode hit and 20 rows by name there could be 21 results, so the last one is
        // left out.
        if (hits.size() >= 20) {
            break;
        }
        // The barcode hit may also match by name. It can only be the first entry, so comparing
        // with that one is enough to avoid showing it twice.
        if (hits.isEmpty() || hits.first().id != product.id) {
            hits.append(product);
        }
    }
    return hits;
}

// Reads the product afresh, and falls back to the copy given when the database is closed or the
// row is gone.
StoreProducts CounterLookup::storedNow(const StoreProducts& product) {
    if (!DB::instance().isOpen()) {
        return product;
    }
    return ProductStore(DB::instance()).getProductById(product.id).value_or(product);
}

bool CounterLookup::followStock(qint64 productId, double count) {
    bool grid = false;
    for (StoreProducts& product : _gridProducts) {
        if (product.id == productId) {
            product.count = count;
            // Both counts move together, as followStore() also keeps them equal.
            product.pCount = count;
            grid = true;
        }
    }
    return grid;
}

bool CounterLookup::followStore(const QHash<qint64, StoreProducts>& rows) {
    const bool grid = NotifierStoreProducts::replaceWithStored(_gridProducts, rows);
    if (grid) {
        for (StoreProducts& product : _gridProducts) {
            product.pCount = product.count;
        }
    }
    return grid;
}

// With reset the grid starts over from its first page; without it the next page is added below the
// rows already there. A call during a load, or after the last page, does nothing.
void CounterLookup::loadProducts(bool reset) {
    if (reset) {
        // A load asked for under the old filter is superseded: its rows never reach the grid.
        ++_gridGeneration;
        _gridProducts.clear();
        _hasMoreProducts = true;
        _isLoadingProducts = false;
    }
    if (_isLoadingProducts || !_hasMoreProducts) {
        return;
    }
    _isLoadingProducts = true;
    const int generation = _gridGeneration;
    // The rows already shown are the offset: after two full pages the next read skips 2 *
    // kGridPageSize rows.
    const int offset = int(_gridProducts.size());
    DB& db = DB::instance();
    const QList<StoreProducts> rows =
        _selectedCategory
            ? ProductStore(db).getProductsPaginatedByCategory(
                  *_selectedCategory, kGridPageSize, offset, ProductStore::ProductOrder::IdDesc)
            : ProductStore(db).getProductsPaginated(kGridPageSize, offset,
                                                    ProductStore::ProductOrder::IdDesc);
    if (generation != _gridGeneration) {
        return;
    }
    _gridProducts.append(rows);
    // A short page is the last one. If the products fill the pages exactly, one more load returns
    // no rows and ends the paging.
    _hasMoreProducts = rows.size() == kGridPageSize;
    _isLoadingProducts = false;
    emit _counter.gridChanged();
}

void CounterLookup::loadCategories() {
    _categories = ProductStore(DB::instance()).getDistinctCategories();
    _isLoadingCategories = false;
    emit _counter.gridChanged();
}

void CounterLookup::selectCategory(const std::optional<QString>& category) {
    if (category == _selectedCategory) {
        return;
    }
    // Stored before the reload, which reads it to pick the query; no value means products of all
    // categories.
    _selectedCategory = category;
    loadProducts(true);
}

QString CounterLookup::scannerReadyText() {
    return QStringLiteral("آماده اسکن بارکد");
}

void CounterLookup::setScannerStatus(const QString& text, bool success) {
    // Restarting the timer gives each new text its full 3 seconds, even when the previous one was
    // about to expire.
    _scannerStatusTimer.stop();
    _scannerStatusText = text;
    _scannerStatusSuccess = success;
    _scannerStatusFresh = true;
    _scannerStatusTimer.start();
    emit _counter.scannerStatusChanged();
}

// Puts one scanned product on the invoice. An empty code or a frozen invoice is ignored without a
// status.
void CounterLookup::addBySerial(const QString& barcode, const QList<StoreProducts>& held) {
    const QString code = asciiDigits(barcode).trimmed();
    if (code.isEmpty() || _counter.invoiceFrozen()) {
        return;
    }
    // Lower case serves only the comparison with the held products, whose codes are folded the
    // same way; the database gets the code in its scanned case.
    const QString wanted = code.toLower();
    std::optional<StoreProducts> found;
    for (const StoreProducts& product : held) {
        if (asciiDigits(product.kID.trimmed()).toLower() == wanted) {
            found = product;
            break;
        }
    }
    if (!found) {
        found = ProductStore(DB::instance()).getProductByKid(code);
    }
    if (!found) {
        setScannerStatus(QStringLiteral("بارکد ") + code + QStringLiteral(" یافت نشد"), false);
        _counter._notice(CounterNotice::Error,
                         QStringLiteral("محصولی با بارکد ") + code + QStringLiteral(" یافت نشد"),
                         2);
        return;
    }
    Cart& cart = _counter._cart;
    const int row = cart.rowOf(found->id);
    // A negative row means the product is not on the invoice yet, so it gets a line of its own.
    if (row < 0) {
        cart.lines().append(Cart::startingLine(*found, QStringLiteral("0")));
        _counter._edits.markSelected(found->id);
    } else {
        // The same product again is one more of it, through the one entry of quantities: past
        // the stock the line counts the stock and is held, and the badge says so instead of
        // claiming it was added.
        const Cart::Entry entry = cart.plus(row);
        if (entry.held) {
            setScannerStatus(*entry.held, false);
            _counter._notice(CounterNotice::Error, *entry.held, 2);
            // Needed before this early return as well, because the held entry may have changed the
            // line's quantity.
            _counter.calculateInvoice();
            return;
        }
        _counter._edits.markSelected(found->id);
    }
    _counter.calculateInvoice();
    emit _counter.selectionChanged();
    // Set last, so success is shown only once the line is in the cart and the invoice is
    // recalculated.
    setScannerStatus(QStringLiteral("کالای \"") + found->name + QStringLiteral("\" اضافه شد"),
                     true);
}
