/*
 * Makes the PDF operators of a text with digits by writing digit glyphs into a stored shaping of
 * the same text pattern. shape() turns a text into its kind, counts how often the kind is met and,
 * at the twelfth meeting, has _make() compare probe shapings to learn which bytes hold which
 * digit. From then on _fill() copies the stored shaping and overwrites those bytes. A kind that
 * fails a check stays marked as made but not usable, so it is not probed again.
 */
#include "components/pdf_digit_templates.h"

#include "components/pdf_number_text.h"

#include <QSet>

#include <algorithm>

namespace {

// Making a template shapes the kind twelve times (every digit in every place, then the places'
// ones and tens to tell them apart): a kind is taken up once met that often, so a kind met
// seldom costs at most twice its shaping.
constexpr int kProbes = 12;
// A place's number must be told by its ones and tens.
constexpr qsizetype kMostDigits = 100;
// Kinds remembered per face before those not taken up are let go.
constexpr qsizetype kMostKinds = 4096;

// ASCII digits only: QChar::isDigit() would also accept Persian ones, whose distance from '0' is
// no index into the ten glyphs.
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Upper-case hex only; any other character gives -1, on which glyphAt() refuses the place.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The glyph whose four hex digits start at `at`, or -1.
qint64 glyphAt(const QByteArray& operators, qsizetype at) {
    // The brackets must enclose exactly four digits: in "<0041>" position 1 gives 65, while a
    // string of two glyphs, "<00410042>", is refused.
    if (at < 1 || at + 4 >= operators.size() || operators[at - 1] != '<' ||
        operators[at + 4] != '>') {
        return -1;
    }
    qint64 glyph = 0;
    for (qsizetype i = at; i < at + 4; ++i) {
        const int value = hexValue(operators[i]);
        if (value < 0) {
            return -1;
        }
        glyph = glyph * 16 + value;
    }
    return glyph;
}

// The face ("/F<n>") in force at each of `places` (ascending) of `shaped`'s operators.
QList<int> facesAt(const PdfShapedText& shaped, const QList<qsizetype>& places) {
    // Reads the number after "/F", so "/F12 " gives 12.
    const auto faceAfter = [](const QByteArray& bytes, qsizetype slash) {
        int face = 0;
        for (qsizetype i = slash + 2; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
            face = face * 10 + (bytes[i] - '0');
        }
        return face;
    };
    int face = shaped.font.startsWith("/F") ? faceAfter(shaped.font, 0) : 0;
    QList<int> faces;
    const QByteArray& ops = shaped.operators;
    qsizetype next = 0;
    // One pass serves all places, which is why they must ascend. A place gets the last face
    // selected before it, or the text's own starting face if the operators have not changed it.
    for (qsizetype i = 0; i < ops.size() && next < places.size(); ++i) {
        if (i == places[next]) {
            faces << face;
            ++next;
        } else if (ops[i] == '/' && i + 1 < ops.size() && ops[i + 1] == 'F') {
            face = faceAfter(ops, i);
        }
    }
    return faces;
}

}  // namespace

bool PdfDigitTemplates::shape(const QString& text, const QFont& font, const Shaper& shapeByQt,
                              const Draws& draws, PdfShapedText& shaped) {
    // "No 318" and "No 047" share the key "No 000", while "No 47" has the key "No 00", as the
    // number of digits is part of the kind. The key stays null until a digit is met, so a text
    // without digits is turned away uncounted.
    QString kindKey;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isDigit(text[i])) {
            if (kindKey.isNull()) {
                kindKey = text;
            }
            kindKey[i] = QLatin1Char('0');
        }
    }
    if (kindKey.isNull()) {
        return false;
    }
    // The two lists grow together, so a font's index is also the index of its kinds.
    qsizetype slot = _fonts.indexOf(font);
    if (slot < 0) {
        _fonts.append(font);
        _kinds.emplaceBack();
        slot = _fonts.size() - 1;
    }
    QHash<QString, Template>& kinds = _kinds[slot];
    auto found = kinds.find(kindKey);
    if (found == kinds.end()) {
        if (kinds.size() >= kMostKinds) {
            // Kinds already made stay, unusable ones too, or their probes would be shaped again.
            // Those dropped start counting afresh.
            kinds.removeIf([](const auto& kind) { return !kind.value().made; });
        }
        found = kinds.insert(kindKey, Template());
    }
    Template& kind = *found;
    if (!kind.made) {
        if (++kind.seen < kProbes) {
            return false;
        }
        // Set before the attempt, so that any early return from _make() leaves the kind to Qt for
        // good.
        kind.made = true;
        _make(kind, text, shapeByQt);
    }
    if (!kind.usable) {
        return false;
    }
    _fill(kind, text, shaped);
    qsizetype k = 0;
    for (const QChar c : text) {
        if (isDigit(c)) {
            // Places are stored in the order of the text's digits, so counting digits finds the
            // right one. Only digit glyphs are reported here.
            const Slot& place = kind.places[k++];
            draws(place.face, place.glyphs[size_t(c.unicode() - u'0')]);
        }
    }
    return true;
}

void PdfDigitTemplates::_make(Template& kind, const QString& text, const Shaper& shapeByQt) {
    QList<qsizetype> places;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isDigit(text[i])) {
            places << i;
        }
    }
    const qsizetype count = places.size();
    if (count == 0 || count > kMostDigits) {
        return;
    }
    // Shapes the text with its k-th digit replaced by digitOf(k), the rest untouched.
    const auto filled = [&](const auto& digitOf) {
        QString probe = text;
        for (qsizetype k = 0; k < count; ++k) {
            probe[places[k]] = QChar(u'0' + digitOf(k));
        }
        return shapeByQt(probe);
    };
    std::array<PdfShapedText, 10> each;
    for (int d = 0; d < 10; ++d) {
        each[size_t(d)] = filled([d](qsizetype) { return d; });
    }
    // The operators need not hold the glyphs in the text's order, so each place is marked by its
    // own number. With twelve digits the ones read 012345678901 and the tens 000000000011.
    const PdfShapedText ones = filled([](qsizetype k) { return int(k % 10); });
    const PdfShapedText tens = filled([](qsizetype k) { return int(k / 10 % 10); });
    QList<const PdfShapedText*> probes{&ones, &tens};
    for (const PdfShapedText& probe : each) {
        probes << &probe;
    }

    // Every probe must place every glyph where the first does, and differ from it only in the
    // glyphs of its digits.
    const PdfShapedText& base = each[0];
    const QByteArray& ops = base.operators;
    QList<qsizetype> fields;
    for (const PdfShapedText* probe : std::as_const(probes)) {
        // Given the probe's operators, the copy of the base can differ from the probe only in the
        // other members, so this compares all of those. Equal lengths keep byte offsets
        // comparable.
        PdfShapedText sameButGlyphs = base;
        sameButGlyphs.operators = probe->operators;
        if (!(sameButGlyphs == *probe) || probe->operators.size() != ops.size()) {
            return;
        }
    }
    for (qsizetype i = 0; i < ops.size(); ++i) {
        bool differs = false;
        for (const PdfShapedText* probe : std::as_const(probes)) {
            differs = differs || probe->operators[i] != ops[i];
        }
        if (!differs) {
            continue;
        }
        // Steps back from the differing byte to just after '<'. In "<0013>" against "<0014>" byte
        // 4 differs and the field starts at 1. Further differing bytes of the same field find the
        // same start, which is added once.
        qsizetype start = i;
        while (start > 0 && ops[start - 1] != '<' && i - start < 4) {
            --start;
        }
        if (glyphAt(ops, start) < 0) {
            return;
        }
        if (fields.isEmpty() || fields.last() != start) {
            fields << start;
        }
    }
    // Each digit of the text must account for exactly one field, or the digits cannot be matched
    // to glyphs.
    if (fields.size() != count) {
        return;
    }
    const QList<int> faces = facesAt(base, fields);
    kind.places.resize(count);
    QList<bool> placed(count, false);
    for (qsizetype f = 0; f < fields.size(); ++f) {
        Slot slot;
        slot.at = fields[f];
        slot.face = faces.value(f);
        QSet<quint32> distinct;
        for (int d = 0; d < 10; ++d) {
            slot.glyphs[size_t(d)] = quint32(glyphAt(each[size_t(d)].operators, slot.at));
            distinct.insert(slot.glyphs[size_t(d)]);
        }
        const auto digitOf = [&slot](const PdfShapedText& probe) {
            const auto glyph = quint32(glyphAt(probe.operators, slot.at));
            return int(std::find(slot.glyphs.begin(), slot.glyphs.end(), glyph) -
                       slot.glyphs.begin());
        };
        // The place whose glyphs read 3 in the tens probe and 7 in the ones probe is the text's
        // digit 37.
        const qsizetype k = digitOf(tens) * 10 + digitOf(ones);
        // Ten distinct glyphs are needed for a glyph to name one digit. As there are as many
        // fields as places and none may be taken twice, finishing the loop fills them all.
        if (distinct.size() != 10 || k >= count || placed[k]) {
            return;
        }
        placed[k] = true;
        kind.places[k] = slot;
    }
    kind.shaped = base;
    kind.usable = true;
    // And it gives the text that made it exactly as Qt does.
    PdfShapedText check;
    _fill(kind, text, check);
    kind.usable = check == shapeByQt(text);
}

void PdfDigitTemplates::_fill(const Template& kind, const QString& text, PdfShapedText& shaped) {
    shaped = kind.shaped;
    // data() detaches the copy, so the template's own operators stay as they are. Four hex digits
    // replace four, so every other offset holds.
    char* ops = shaped.operators.data();
    qsizetype k = 0;
    for (const QChar c : text) {
        if (!isDigit(c)) {
            continue;
        }
        const Slot& slot = kind.places[k++];
        pdfnumbertext::writeHex4(ops + slot.at, slot.glyphs[size_t(c.unicode() - u'0')]);
    }
}
