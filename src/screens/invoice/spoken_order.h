#pragma once

#include <QList>
#include <QString>

#include "models/store_products.h"

// A spoken list of products ("دو تا شیر و سه تا نان") cut into quantity and name pairs, and the
// match of a spoken name against the products.
namespace spokenorder {

struct Segment {
    double quantity = 1;
    QString name;
};

// The segments with a non-empty name, in spoken order.
QList<Segment> segments(const QString& heard);

// How well a product name matches a spoken name (0 .. 100).
double score(const QString& productName, const QString& spokenName);

// The position of the first best-scoring product when it reaches 30, else -1.
int bestMatch(const QList<StoreProducts>& products, const QString& spokenName);

}  // namespace spokenorder
