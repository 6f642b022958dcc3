#pragma once

#include <QList>
#include <QByteArrayView>

#include <optional>

// Reads the sale lines of one invoice's "allOrders" text in C++, for building the sold lines in
// bulk: the triggers' SQL takes some twenty microseconds an invoice, which is most of a first
// download and minutes on a large store. Only the plain forms the program writes are read here
// (a JSON list of objects, keys without escapes, each of the three values at most once, numbers
// of at most 18 digits...); anything else answers "not plain" and that invoice is left to the
// SQL reading, so both readings always agree.
class SoldLineReader {
public:
    // A count or a base price as SQL's arithmetic must see it: a whole number, or (when `text`
    // is set) a number SQL takes as a real, as the text SQL converts, so the double is the very
    // one the triggers store.
    struct Number {
        qint64 whole = 0;
        QByteArrayView text;
    };
    // A line as the SQL reading gives it; texts point into the read invoice text.
    struct Line {
        int line = 0;
        qint64 productId = 0;
        Number quantity;
        Number price;
    };

    // The lines of `allOrders` (UTF-8; lines without a readable product id are left out), or
    // nothing when the text is not in a plain form.
    static std::optional<QList<Line>> readPlain(QByteArrayView allOrders);
};
