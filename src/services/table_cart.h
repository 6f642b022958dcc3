#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

#include "models/store_products.h"

// Which sheet's rules a cart follows: the checkout of an open order, or the sheet that takes a
// new one (discounts keep their fraction, no stock bound, no invoice-level inputs).
enum class CartRules { Checkout, NewOrder };

// The lines of a table order sheet and their totals. A line is a product record used as a cart
// line: `pSaleCount` its quantity, `pCount` the stock left on screen, `saleCount` what the stored
// order already reserves of it (0 for a line added on the sheet), `quantityText` its field.
class TableCart {
public:
    static constexpr auto kWeightUnit = u"کیلو";

    explicit TableCart(CartRules rules = CartRules::Checkout) : _rules(rules) {}

    QList<StoreProducts>& lines() { return _lines; }
    const QList<StoreProducts>& lines() const { return _lines; }
    bool containsProduct(qint64 productId) const;

    static bool isWeighed(const StoreProducts& line) { return line.unit == kWeightUnit; }

    // Whether lines marked for previous prices are priced at them (the device's setting).
    void setUsePastPrice(bool on) { _usePastPrice = on; }
    bool usePastPrice() const { return _usePastPrice; }
    bool onPastPrice(const StoreProducts& line) const;
    qint64 unitPrice(const StoreProducts& line) const;
    qint64 unitProductionPrice(const StoreProducts& line) const;

    // Recomputes every line total and the totals.
    void calculateInvoice();

    // ---- Line operations (each recomputes) ----
    void plus(int row);
    void minus(int row);
    // The field's text as typed: the quantity follows it, the text stays.
    void typed(int row, const QString& text);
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
    qint64 invoiceOff() const { return _invoiceOff; }
    qint64 clubOff() const { return _clubOff; }
    bool hasDept() const { return _hasDept; }
    qint64 cashPaid() const { return _cashPaid; }
    // The cash field read as a whole number, 0 when empty.
    qint64 cashFieldAmount() const;

    double totalCount() const { return _totalCount; }
    qint64 sumPrice() const { return _sumPrice; }
    qint64 payable() const { return _payable; }

    // ---- Checks ----
    // A line holds no quantity (or, by mistake, less).
    bool hasEmptyLine() const;
    // A line asks for more than the stock plus what the order already reserved of it.
    bool hasLineAboveStock() const;

    // The sale's line maps, JSON text of a list: "count", "name", "productId", "basePrice",
    // "off", "productionPrice" in that order.
    QString saleLinesText() const;
    QVariantList saleLineMaps() const;

    // The field text of a quantity after plus (weighed: three decimals) and after minus (two).
    static QString textAfterPlus(const StoreProducts& line);
    static QString textAfterMinus(const StoreProducts& line);

private:
    bool _rowOk(int row) const { return row >= 0 && row < _lines.size(); }

    CartRules _rules;
    QList<StoreProducts> _lines;
    bool _usePastPrice = true;
    QString _offText;
    QString _cashText;
    qint64 _invoiceOff = 0;
    qint64 _clubOff = 0;
    bool _hasDept = false;
    qint64 _cashPaid = 0;
    double _totalCount = 0;
    qint64 _sumPrice = 0;
    qint64 _payable = 0;
};
