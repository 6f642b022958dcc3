#include "components/pdf_number_text.h"

#include <cstring>

namespace pdfnumbertext {

// A number as Qt's writer gives it: nine significant digits, cut rather than rounded. A reader
// stacks a text's lines from the face's ascent and descent and places glyphs from these
// numbers; written otherwise, lines set exactly one line height apart would touch or part by a
// hair where they do not in Qt's files, and a reader would group and order them otherwise: at
// 1025.39062 and -537.109375 (cut) a line is a hair shorter than at the rounded 1562.5.
void appendAsQt(QByteArray& out, double value) {
    // Formatted by hand into one buffer: a report writes a few million of these.
    char text[48];
    char* at = text;
    if (value < 0) {
        *at++ = '-';
        value = -value;
    }
    const auto whole = quint64(value);
    qint64 fraction = qint64((value - double(whole)) * 1e9);
    int wholeDigits = 0;
    if (whole == 0) {
        *at++ = '0';
    } else {
        char reversed[24];
        for (quint64 rest = whole; rest != 0; rest /= 10) {
            reversed[wholeDigits++] = char('0' + rest % 10);
        }
        for (int i = wholeDigits - 1; i >= 0; --i) {
            *at++ = reversed[i];
        }
    }
    for (int i = 0; i < wholeDigits; ++i) {
        fraction /= 10;
    }
    const int places = 9 - wholeDigits;
    if (places > 0) {
        char digits[9];
        for (int i = places - 1; i >= 0; --i) {
            digits[i] = char('0' + fraction % 10);
            fraction /= 10;
        }
        int kept = places;
        while (kept > 0 && digits[kept - 1] == '0') {
            --kept;
        }
        if (kept > 0) {
            *at++ = '.';
            std::memcpy(at, digits, size_t(kept));
            at += kept;
        }
    }
    *at++ = ' ';
    out.append(text, at - text);
}

void appendHex4(QByteArray& out, quint32 value) {
    char digits[4];
    writeHex4(digits, value);
    out.append(digits, 4);
}

void writeHex4(char* at, quint32 value) {
    static const char kHex[] = "0123456789ABCDEF";
    at[0] = kHex[(value >> 12) & 0xF];
    at[1] = kHex[(value >> 8) & 0xF];
    at[2] = kHex[(value >> 4) & 0xF];
    at[3] = kHex[value & 0xF];
}

}  // namespace pdfnumbertext
