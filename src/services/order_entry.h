#pragma once

#include <QHash>
#include <QFuture>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

#include "models/store_products.h"
#include "db/read_result.h"
#include "models/store_user.h"
#include "services/spoken_order.h"

class DB;
class QKeyEvent;
class TableCart;

// Which order sheet an input serves: they share the inputs and differ in a few rules.
enum class OrderSheet { NewOrder, Checkout };

// The one piece of text a key adds to a typed code, or "" for a key that adds nothing: the
// typed character, else a one-character key name, else the digit of a keypad or digit key.
QString keyCodeCharacter(const QKeyEvent& event);

// Shift, Control, Alt, Meta, Caps Lock and Tab: keys that never add to a typed code.
bool isIgnoredCodeKey(int key);

// The characters a scanner (or a hand) typed into an order sheet since the last Enter.
class OrderKeyBuffer {
public:
    // One key event. Returns the finished code on Enter (empty when only blanks were typed) and
    // nothing for every other key; key releases and auto-repeats are ignored.
    std::optional<QString> handle(const QKeyEvent& event);

    const QString& buffer() const { return _buffer; }
    void clear() { _buffer.clear(); }

private:
    QString _buffer;
};

// The shared product list's barcodes, folded as findByCode compares them, each to the first
// product that holds it: built on the first look-up after a change of the list, so a scanner
// does not walk 100k products for every code the list lacks.
class ProductCodeIndex {
public:
    int find(const QList<StoreProducts>& products, const QString& code);
    void invalidate() { _built = false; }

private:
    QHash<QString, int> _firstByCode;
    qsizetype _size = 0;
    bool _built = false;
};

namespace orderentry {

// A code as the sheets read it: "Backspace" texts removed, Persian and Arabic-Indic digits made
// ASCII, blanks trimmed at both ends.
QString cleanCode(const QString& buffer);

// A barcode as codes are compared: trimmed, digits folded, small letters.
QString foldedCode(const QString& kid);

// Index of the first product whose barcode (trimmed, digits folded) equals the code regardless
// of case, or -1.
int findByCode(const QList<StoreProducts>& products, const QString& code);

// The first `limit` products whose name contains the text regardless of case, else whose
// barcode does. The text is taken as typed.
QList<StoreProducts> searchProducts(const QList<StoreProducts>& products, const QString& text,
                                    int limit = 20);

// Shortest search text of each sheet.
int searchMinimum(OrderSheet sheet);

// A scanned product into the cart: a new line (quantity 1, weighed goods 0), or one more of an
// existing line through the cart's entry of quantities (past a checkout's stock the line counts
// the stock and is held). False when nothing changed. Recomputes the totals.
bool addScanned(TableCart& cart, const StoreProducts& product, OrderSheet sheet);

// A chosen product (a suggestion, a catalogue pick) as a new line unless a line of the same
// product is there. False when it was there. Does not recompute.
bool addChosen(TableCart& cart, const StoreProducts& product, OrderSheet sheet);

// The copy of a suggestion that goes into the cart: the record's own fields, its picture as a
// full address (`siteApi` with a relative stored path).
StoreProducts chosenCopy(const StoreProducts& hit, const QString& siteApi);

// A dictated list ("سه تا آبمیوه و دو تا رب") into the cart: each phrase raises its product's
// line or adds a line (the checkout's marked as added there), then the totals are recomputed.
// The messages, one per phrase, are for the caller to show.
QList<spokenorder::Message> addSpoken(TableCart& cart, const QList<StoreProducts>& products,
                                      const QString& heard, OrderSheet sheet,
                                      const QString& siteApi);

// Whether a customer field's text is long enough to search (new order: more than 4
// characters; checkout: 3 or more, also after trimming).
bool customerSearchStarts(const QString& text, OrderSheet sheet);

// The local customers whose name, phone or number contains the text (every value bound, so
// "%" and "_" only widen the match), in table order. The new-order sheet takes the text as
// typed (20 rows); the checkout trims it and folds Persian digits (10 rows).
QList<StoreUser> searchCustomers(const QString& text, OrderSheet sheet);
// The same on the given connection, and on a worker thread over a connection of its own (a
// text that matches nobody reads every customer: too long for the UI thread on a large store).
ReadResult<QList<StoreUser>> searchCustomersOn(QSqlDatabase connection, const QString& text,
                                               OrderSheet sheet);
QFuture<ReadResult<QList<StoreUser>>> searchCustomersAsync(DB& db, const QString& text,
                                                           OrderSheet sheet);

}  // namespace orderentry
