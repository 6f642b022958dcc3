#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

// Code 128 symbols for product serials, drawn as plain bars.
namespace code128 {

// The symbol's modules from left to right (true = bar), without quiet zones; empty when the
// text cannot be encoded (empty, or a character Code 128 has no code for).
std::vector<bool> encode(const QString& text);

// Paints the bars to fill the rectangle; nothing for an empty symbol.
void paint(QPainter& painter, const QRectF& area, const std::vector<bool>& modules,
           const QColor& colour);

}  // namespace code128
