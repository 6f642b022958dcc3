/*
 * Lays the text out in one right-to-left line without painting it, then compares the horizontal
 * centres of the sign's and the digit's glyphs.
 */
#include "support/drawn_sign.h"

#include <QGlyphRun>
#include <QRegularExpression>
#include <QTextLayout>

namespace drawnsign {

bool signLeftOfDigits(const QString& text, const QFont& font) {
    const qsizetype sign = text.indexOf(QRegularExpression(QStringLiteral("[-+]")));
    const qsizetype digit = text.indexOf(QRegularExpression(QStringLiteral("[0-9]")));
    // A missing digit is -1 and so also below `sign`: both "-abc" and "5-" stop here.
    if (sign < 0 || digit < sign) {
        return false;
    }
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Only x is compared, which means something only while both glyphs share a line; hence the
    // generous width.
    line.setLineWidth(2000);
    layout.endLayout();
    const auto drawnAt = [&layout](qsizetype at) {
        const QList<QGlyphRun> runs = layout.glyphRuns(int(at), 1);
        // -1 marks a character with no glyph, which the checks below turn into false.
        return runs.isEmpty() ? -1.0 : runs.first().boundingRect().center().x();
    };
    const qreal signX = drawnAt(sign);
    const qreal digitX = drawnAt(digit);
    return signX >= 0 && digitX >= 0 && signX < digitX;
}

}  // namespace drawnsign
