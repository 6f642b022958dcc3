#pragma once

#include "components/pdf_shaped_text.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <functional>

// Shapes the texts that differ from one another only in their digits ("شماره فاکتور: 991831",
// "کیک 31865") from one shaping of their kind: a long report has thousands of them, each a new
// text, and shaping was most of its time. A kind is taken up once it has been met as often as
// its template costs to make; the template is made from texts of the kind with every digit
// place run through every digit, and used only when all of them agree on every glyph's place
// (the face gives the digits one width there) and it gives the text that made it as Qt shapes
// it. Otherwise the kind is left to Qt.
class PdfDigitTemplates {
public:
    // Qt's shaping of a text in the face asked, marking nothing as drawn.
    using Shaper = std::function<PdfShapedText(const QString& text)>;
    // A glyph of the face numbered `face` ("/F<face>") drawn by a text made from a template.
    using Draws = std::function<void(int face, quint32 glyph)>;

    // `text` made from its kind's template into `shaped`: false when it has none (yet).
    bool shape(const QString& text, const QFont& font, const Shaper& shapeByQt, const Draws& draws,
               PdfShapedText& shaped);

private:
    struct Slot {
        qsizetype at = 0;  // where the glyph's four hex digits are in the operators
        int face = 0;
        std::array<quint32, 10> glyphs{};  // by digit
    };
    struct Template {
        int seen = 0;
        bool made = false;
        bool usable = false;
        PdfShapedText shaped;
        QList<Slot> places;  // by digit in the text's order
    };
    void _make(Template& kind, const QString& text, const Shaper& shapeByQt);
    static void _fill(const Template& kind, const QString& text, PdfShapedText& shaped);

    QList<QFont> _fonts;
    QList<QHash<QString, Template>> _kinds;  // by index in _fonts, by the text with its digits 0
};
