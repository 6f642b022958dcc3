#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

#include "db/table_order_store.h"
#include "models/store_products.h"
#include "services/cart.h"
#include "util/number_entry_rule.h"

// Which sheet's rules a cart follows: the checkout of an open order, or the sheet that takes a
// new one (discounts keep their fraction, no stock bound, no invoice-level inputs).
enum class CartRules { Checkout, NewOrder };

// The lines of a table order sheet and their totals. A line is a product record used as a cart
// line: `pSaleCount` its quantity, `pCount` the stock left on screen, `saleCount` what the stored
// order already reserves of it (0 for a line added on the sheet), `quantityText` its field.
class TableCart {
public:
    static constexpr auto kWeightUnit = Cart::kWeightUnit;

    explicit TableCart(CartRules rules = CartRules::Checkout);

    QList<StoreProducts>& lines() { return _cart.lines(); }
    const QList<StoreProducts>& lines() const { return _cart.lines(); }
    bool containsProduct(qint64 productId) const { return _cart.contains(productId); }

    static bool isWeighed(const StoreProducts& line) { return Cart::isWeighed(line); }

    // Whether lines marked for previous prices are priced at them (the device's setting).
    void setUsePastPrice(bool on) { _cart.setUsePastPrice(on); }
    bool usePastPrice() const { return _cart.usePastPrice(); }
    bool onPastPrice(const StoreProducts& line) const { return _cart.onPastPrice(line); }
    qint64 unitPrice(const StoreProducts& line) const { return _cart.unitPrice(line); }
    qint64 unitProductionPrice(const StoreProducts& line) const {
        return _cart.unitProductionPrice(line);
    }

    // Recomputes every line total and the totals.
    void calculateInvoice();

    // The most one line of a table order holds: more than a table is ever served, far less
    // than a slip of the keyboard (a count of 1,000,000 stored would hold every other order).
    static constexpr double kMostPerLine = 1'000;
    // What a line's quantity field takes, and the message when plus stops at kMostPerLine.
    static numberentry::Rule lineRule(bool weighed);

    // ---- Line quantities: a person's entries, each through the cart's one door (each
    // recomputes). The line is held with the refusal or the bound it came to, if any. ----
    // Unchanged at the stock (checkout) or at kMostPerLine.
    Cart::Entry plus(int row);
    Cart::Entry minus(int row);
    // The field's text as typed: the quantity follows it, the text stays.
    Cart::Entry typed(int row, const QString& text);
    // A figure given for the line (a scan or a spoken quantity added to it).
    Cart::Entry setQuantity(int row, double quantity);
    void togglePastPrice(int row);
    // Removes every line of the product.
    void removeProduct(qint64 productId);

    // ---- Invoice-level inputs (checkout) ----
    void setOffText(const QString& text);
    // False when the amount was above the sum: the field is then reset to "0".
    bool setCashText(const QString& text);
    void setHasDept(bool on);
    void setClubOff(qint64 amount);

    const QString& offText() const { return _offText; }
    const QString& cashText() const { return _cashText; }
    qint64 invoiceOff() const { return _cart.invoiceOff(); }
    qint64 clubOff() const { return _cart.clubOff(); }
    bool hasDept() const { return _cart.credit(); }
    qint64 cashPaid() const { return _cart.cashPaid(); }
    // The cash field read as a whole number, 0 when empty.
    qint64 cashFieldAmount() const;

    double totalCount() const { return _cart.totalCount(); }
    qint64 sumPrice() const { return _cart.sum(); }
    // A new order has no invoice-level inputs: it pays its lines.
    qint64 payable() const { return _rules == CartRules::NewOrder ? _cart.sum() : _cart.payable(); }

    // ---- Checks ----
    // A line holds no quantity (or, by mistake, less).
    bool hasEmptyLine() const;
    // A line asks for more than the stock plus what the order already reserved of it.
    bool hasLineAboveStock() const;
    // The stock stored now, by product id (ProductStore::getProductCount): nothing with `read`
    // set when the product is gone, with it unset when the read failed.
    using StockReader = std::function<std::optional<double>(qint64 productId, bool* read)>;
    // Gives every line the stock stored now (a sale made meanwhile on another device counts);
    // false when one could not be read. Lines of a product gone from the store keep theirs.
    bool takeStockNow(const StockReader& stockNow);
    // The lines through the table-order door (TableOrderStore::checkLinesTake) at the moment
    // the person acts: the stock stored now and what the stored order `orderId` reserves (0:
    // a new order, which reserves nothing yet). Every line is given the stock and reservation
    // stored now, so the sheet shows them; the answer says whether the lines may go. Each
    // action that sends the lines (a new order, the checkout's sale and its edit) asks this
    // first and refuses with cartmessage::stockUnread() / aboveStock() when it says no.
    TableOrderStore::LinesTake checkStockNow(DB& db, qint64 orderId);

    // The sale's line maps, JSON text of a list: "count", "name", "productId", "basePrice",
    // "off", "productionPrice" in that order.
    QString saleLinesText() const;
    QVariantList saleLineMaps() const;

    // ---- Held fields ----
    // A line's quantity, the discount or the cash part refused what was typed or shows the
    // sheet's own figure (the stock, "0", the amount before): held with a message until the
    // person's next edit of it. The cart keeps the holds, so rebuilt cards take them back.
    void setQuantityHold(int row, const std::optional<QString>& message);
    void setOffHold(const std::optional<QString>& message) { _offHold = message; }
    void setCashHold(const std::optional<QString>& message) { _cashHold = message; }
    const std::optional<QString>& offHold() const { return _offHold; }
    // The cash part holds nothing while it is hidden (no credit).
    std::optional<QString> cashHold() const { return hasDept() ? _cashHold : std::nullopt; }
    struct HeldEntry {
        int row = -1;  // the line held, or -1
        bool off = false;
        bool cash = false;
        QString message;
    };
    // The first held field, or nothing: what every action asks before it goes.
    std::optional<HeldEntry> heldEntry() const;

    // The field text of a quantity after plus or minus (Cart's).
    static QString quantityFieldText(const StoreProducts& line) {
        return Cart::quantityFieldText(line);
    }

private:
    CartRules _rules;
    Cart _cart;
    QString _offText;
    QString _cashText;
    std::optional<QString> _offHold;
    std::optional<QString> _cashHold;
};
