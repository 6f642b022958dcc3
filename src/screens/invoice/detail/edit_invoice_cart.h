#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

#include "models/store_products.h"
#include "services/cart.h"
#include "db/product_store.h"

// The cart of the invoice edit sheet without its window: the lines rebuilt from a stored sale and
// the products' current rows, the totals, the count changes, the checks before a submit and the
// "editMainOrder" message.
class EditInvoiceCart {
public:
    // A product's current row by id (as ProductStore::getProductDetails gives it), or nothing.
    using ProductDetails = std::function<std::optional<QVariantMap>(qint64 id)>;

    EditInvoiceCart();

    static bool isWeight(const StoreProducts& line) { return Cart::isWeighed(line); }

    // Rebuilds the lines from the stored "allOrders" text. A line whose product cannot be read
    // is kept with stock 0 and turns editing off; a stored text that cannot be read stops the
    // load there, keeping the lines before it.
    void load(const QString& storedOrders, const ProductDetails& productDetails);

    const QList<StoreProducts>& lines() const { return _cart.lines(); }
    QList<StoreProducts>& lines() { return _cart.lines(); }
    bool canEdit() const { return _canEdit; }
    bool usePastPrice() const { return _cart.usePastPrice(); }
    void setUsePastPrice(bool value);

    double totalCount() const { return _cart.totalCount(); }
    qint64 sumPrice() const { return _cart.sum(); }
    qint64 payable() const { return _cart.payable(); }
    qint64 invoiceOff() const { return _cart.invoiceOff(); }
    qint64 cashPaid() const { return _cart.cashPaid(); }
    bool credit() const { return _cart.credit(); }
    const QString& cashText() const { return _cashText; }

    void setCredit(bool credit) { _cart.setCredit(credit); }
    // The discount field: digits only, empty is 0.
    void setInvoiceOff(const QString& text);
    // The cash field of a credit sale: false (and the field back to "0") when the amount is above
    // the sum.
    bool setCashText(const QString& text);

    // The lines' quantities, each through the cart's one entry (the line is held with the
    // refusal or the bound it came to, if any).
    Cart::Entry plus(int index);
    // With the stock below zero (sold meanwhile beyond what was left) a step down takes the
    // line down by its step, not to 0; otherwise a line above the stock comes down to it.
    Cart::Entry minus(int index);
    // A weight line's typed weight: the text stays as typed.
    Cart::Entry setWeightText(int index, const QString& text);
    // The stock stored now, by product id (ProductStore::getProductCount): nothing with `read`
    // set when the product is gone, with it unset when the read failed.
    using StockReader = std::function<std::optional<double>(qint64 productId, bool* read)>;
    // Gives every line the stock stored now (a sale made meanwhile on another device counts);
    // false when one could not be read.
    bool takeStockNow(const StockReader& stockNow);
    void togglePastPrice(int index);
    // Removes every line of the product.
    void removeProduct(qint64 id);
    // A catalogue product taken into the cart: false (nothing added) when it is there already.
    bool addProduct(const StoreProducts& product);

    // Recomputes each line's amount and the totals.
    void calculate();

    // The first reason the submit is refused (the checks' fixed order), or nothing. `clubOff`
    // is the sale's own club discount, which the edit keeps: with the invoice discount it must
    // stay within the lines' total (the sale's one payable rule).
    std::optional<QString> refusal(const QString& storedOrders, qint64 clubOff = 0) const;
    // The "editMainOrder" message, keys in their wire order.
    QString message(qint64 invoiceId, qint64 clubOff) const;
    bool linesUsePastPrice(const StoreProducts& line) const { return _cart.onPastPrice(line); }

    static const QString emptyCartText;
    static const QString zeroCountText;
    static const QString shortageText;
    static const QString cashAboveSumText;
    static const QString offAboveSumText;
    static const QString cashFieldAboveSumText;

private:
    Cart _cart;
    bool _canEdit = true;
    QString _cashText;
};
