/*
 * Fills a sale invoice with fixed defaults and lets a test override single fields. Each setter
 * writes into the one held invoice and returns the same builder, so calls chain and the last write
 * to a field wins.
 */
#include "support/invoice_builder.h"

InvoiceBuilder::InvoiceBuilder(qint64 id) {
    _invoice.id = id;
    _invoice.date = QStringLiteral("2025-03-07");
    _invoice.time = QStringLiteral("10:00");
    _invoice.phone = QString();
    // "[]" and "{}" are valid JSON for no lines and no payment items, which empty text would not
    // be.
    _invoice.allOrders = QStringLiteral("[]");
    _invoice.paymentItems = QStringLiteral("{}");
    _invoice.deviceCode = QStringLiteral("D1");
}

InvoiceBuilder& InvoiceBuilder::date(const QString& date) {
    _invoice.date = date;
    return *this;
}

InvoiceBuilder& InvoiceBuilder::time(const QString& time) {
    _invoice.time = time;
    return *this;
}

InvoiceBuilder& InvoiceBuilder::phone(const QString& phone) {
    _invoice.phone = phone;
    return *this;
}

InvoiceBuilder& InvoiceBuilder::lines(const QString& allOrders) {
    _invoice.allOrders = allOrders;
    return *this;
}

InvoiceBuilder& InvoiceBuilder::device(const QString& deviceCode) {
    _invoice.deviceCode = deviceCode;
    return *this;
}

InvoiceBuilder& InvoiceBuilder::seq(qint64 seqId) {
    _invoice.seqId = seqId;
    return *this;
}

InvoiceBuilder& InvoiceBuilder::turn(qint64 turn) {
    _invoice.turn = turn;
    return *this;
}

InvoiceBuilder& InvoiceBuilder::finalPrice(qint64 amount) {
    _invoice.finalPrice = amount;
    return *this;
}

InvoiceBuilder& InvoiceBuilder::debt(qint64 amount) {
    _invoice.debt = amount;
    // Tested against 0, so a negative amount sets the flag as well.
    _invoice.hasDebt = amount != 0;
    return *this;
}

InvoiceBuilder& InvoiceBuilder::offline(const QString& payId) {
    _invoice.isRegistered = false;
    // The key replaces the "{}" default, as `paymentItems` is the field that holds it.
    _invoice.paymentItems = payId;
    return *this;
}
