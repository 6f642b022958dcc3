#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

class DB;

// What the quick-sale counter reads beyond the common record reads: its customer search and the
// invoices that may hold a sale sent before the program stopped.
class CounterReads {
public:
    explicit CounterReads(DB& db) : _db(db) {}

    // At most 10 customers (id, seqId, name, phone, address, selected) for a trimmed text in ASCII
    // digits: over 3 characters, those whose name, phone, id or sequence number contains it,
    // every character matched as itself; else those whose id or sequence number is the number.
    QList<QVariantMap> customersMatching(const QString& text) const;

private:
    DB& _db;
};
