#pragma once

#include <QByteArray>
#include <QPointF>

// A text on one line as the report writer draws it: shaped once, drawn wherever it is placed.
struct PdfShapedText {
    double advance = 0.0;  // points
    double natural = 0.0;
    double height = 0.0;
    // The glyphs' operators inside BT and ET after the first glyph's Td, in layout units.
    QByteArray operators;
    QByteArray font;  // the face it starts in ("/F0 200 Tf"), set before the operators
    QPointF first;    // the first glyph's place from the line's corner, in layout units

    // Exactly, places too: the writer prints them to nine digits.
    bool operator==(const PdfShapedText& other) const {
        return advance == other.advance && natural == other.natural && height == other.height &&
               operators == other.operators && font == other.font && first.x() == other.first.x() &&
               first.y() == other.first.y();
    }
};
