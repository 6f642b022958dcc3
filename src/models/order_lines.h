#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The lines of an open table order ("allOrders" of a WaitingInvoices row): the one reader of
// every stored form and the writers of the forms the order sheets send.
namespace orderlines {

// Reads stored lines: a JSON object as it is, a JSON list keyed by position ("0", "1", ...), or
// the relaxed text older writers left (bare keys and values, single quotes, trailing commas),
// whose bare values come out as text. Anything else gives an empty map (logged), never a failure.
QVariantMap parseAllOrders(const QString& text);

// The line maps in line order: numeric keys by their number, then any other key; values that are
// not maps are left out.
QList<QVariantMap> orderedLines(const QVariantMap& lines);

// A line's product id: an integer, or text holding one (blanks around it ignored).
std::optional<qint64> productIdOf(const QVariantMap& line);
// A line's quantity: a number, or text holding one.
std::optional<double> countOf(const QVariantMap& line);
// A line's whole-number field ("addedCount", "isNew"), 0 when missing or unreadable.
qint64 intFieldOf(const QVariantMap& line, const QString& key);

// One line of a new order as the new-order sheet sends it.
struct NewLine {
    qint64 productId = 0;
    double count = 0.0;
    qint64 activePastPrice = 0;
};
// {"0": {"productId", "count", "addCount", "activePastPrice", "addedCount": 0, "isNew": 1}, ...}
// in line order; counts in real form (2.0).
QString newOrderLinesText(const QList<NewLine>& lines);

// One line of an edited order as the checkout sends it back.
struct EditedLine {
    qint64 productId = 0;
    double count = 0.0;     // the quantity now
    double reserved = 0.0;  // what the stored order held (0 for a line added since)
    qint64 isNew = 0;
};
// {"0": {"productId", "count", "addCount": count - reserved, "addedCount": 0, "isNew"}, ...}.
QString editedLinesText(const QList<EditedLine>& lines);

// The stored lines (any stored form) with every line's "addedCount" and "isNew" set to 0, as a
// JSON object's text; nothing when the stored text reads in no form.
std::optional<QString> approvedLinesText(const QString& stored);

}  // namespace orderlines
