#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringMatcher>

#include <functional>

#include "models/store_products.h"

// A spoken list of products ("دو تا شیر و سه تا نان") cut into quantity and name pairs, the match
// of a spoken name against the products, and the lines it adds. Shared by the counter and the
// table order sheets; no window needed.
namespace spokenorder {

struct Segment {
    double quantity = 1;
    QString name;
};

// The segments with a non-empty name, in spoken order.
QList<Segment> segments(const QString& heard);

// A spoken name prepared once for scoring many products.
struct SpokenName {
    explicit SpokenName(const QString& spoken);
    QString text;       // lower-cased
    QStringList words;  // its words of two characters or more
    // Whether it holds a letter with case: else (Persian, digits) a product name matches it
    // exactly as its lower-cased form does, and plain comparisons do.
    Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive;
    // Searchers prepared once for the many names: the whole text and each word.
    QStringMatcher textMatcher;
    QList<QStringMatcher> wordMatchers;
};

// How well a product name matches a spoken name (0 .. 100).
double score(const QString& productName, const SpokenName& spoken);
double score(const QString& productName, const QString& spokenName);

// The position of the first best-scoring product when it reaches 30, else -1.
int bestMatch(const QList<StoreProducts>& products, const QString& spokenName);

// A message the caller shows, in the order the segments were handled.
struct Message {
    bool error = false;
    QString text;
    int seconds = 0;
};

// How a matched product enters the cart as a new line (the caller's own copy of the record);
// the quantity fields are set afterwards.
using LineMaker = std::function<StoreProducts(const StoreProducts& product)>;

// Gives a line already in the cart a new quantity, through the cart's own entry of quantities.
using QuantitySetter = std::function<void(int row, double quantity)>;

struct AddOptions {
    LineMaker makeLine;
    // Where set, a line already there grows through it rather than by the spoken quantity as is,
    // and a new line enters at 0 and takes its quantity through it.
    QuantitySetter setQuantity;
    // Whether each added segment is announced ("محصول … به تعداد … اضافه شد").
    bool announceAdded = false;
};

// Adds every segment of `heard` to `lines`: the first line of the matched product grows by the
// spoken quantity, else a new line of that quantity is appended (through `setQuantity` where
// given, else with no stock check). A name that
// matches nothing gives an error message; the other segments are still added.
QList<Message> addToLines(QList<StoreProducts>& lines, const QList<StoreProducts>& products,
                          const QString& heard, const AddOptions& options);

}  // namespace spokenorder
