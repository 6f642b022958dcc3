#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

#include "models/store_products.h"
#include "services/cart.h"

class SearchedBarcodeState;

// The counter invoice's edits: lines entering (a card, the picker, a voice order), their
// quantities, prices and discounts, the invoice discount, the cash part and credit, and the lines
// following the stock stored meanwhile. Nothing changes while the invoice is frozen.
class CounterCartEdits {
public:
    explicit CounterCartEdits(SearchedBarcodeState& counter) : _counter(counter) {}
    CounterCartEdits(const CounterCartEdits&) = delete;
    CounterCartEdits& operator=(const CounterCartEdits&) = delete;

    const QString& offText() const { return _offText; }
    const QString& cashPaidText() const { return _cashPaidText; }
    // The messages the discount and the cash part fields are held with: the last entry was
    // refused, or the cash part was above what is left to pay (the field was set to 0), and the
    // person has not typed another since.
    const std::optional<QString>& offHold() const { return _offHold; }
    const std::optional<QString>& cashHold() const { return _cashHold; }
    void setOffHold(const std::optional<QString>& message) { _offHold = message; }
    void setCashHold(const std::optional<QString>& message) { _cashHold = message; }
    // A line's quantity field was held or let go.
    void setQuantityHold(int row, const std::optional<QString>& message);
    // The two amount texts of a kept invoice (below 1: empty) with their holds, and emptied.
    void showAmounts(qint64 off, qint64 cash, const std::optional<QString>& offHold,
                     const std::optional<QString>& cashHold);
    void reset();

    bool addProduct(const StoreProducts& product, const QString& quantityText);
    void increase(int row);
    void decrease(int row);
    void quantityTextEdited(int row, const QString& text);
    void quantityEditFinished(int row);
    void applyQuantity(int row, double quantity);
    void removeLine(qint64 productId);
    void togglePastPrice(int row);
    void applyPriceText(int row, const QString& text);
    void applyDiscountText(int row, const QString& text);
    void applyQuantityDialogText(int row, const QString& text);

    void setOffText(const QString& text);
    void setCashPaidText(const QString& text);
    void setHasDept(bool on);

    void toggleSelection(const StoreProducts& product);
    void addWithCustomQuantity(const StoreProducts& product, double quantity);
    void addPicked(const QList<StoreProducts>& products);
    void addSpoken(const QString& heard, const QList<StoreProducts>& products);
    void markSelected(qint64 productId);

    // Takes out the lines whose product no longer exists (with a notice naming them) and gives
    // the others the stock stored now. A line whose stock could not be read stays, with a
    // notice. True when a line was taken out or a read failed: the invoice is not to be sold.
    bool dropDeletedProducts();
    // The lines of a product show its new stock (not while a sale is under way); true when one
    // did.
    bool followStock(qint64 productId, double count);
    bool followStore(const QHash<qint64, StoreProducts>& rows);

private:
    bool _lineOk(int row) const;
    // Says what a quantity entry came to and recomputes the invoice.
    void _entered(const Cart::Entry& entry);
    // Whether a typed discount or cash text reads as a toman amount (or is empty); otherwise
    // says why and leaves the text there was.
    bool _amountAccepted(const QString& text);

    SearchedBarcodeState& _counter;
    QString _offText;
    QString _cashPaidText;
    std::optional<QString> _offHold;
    std::optional<QString> _cashHold;
};
