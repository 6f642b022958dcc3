/*
 * Converts digits between scripts one UTF-16 unit at a time, with asciiDigit as the single mapping
 * that asciiDigits and digitsOnly both apply. asciiWholeNumber does no such mapping, so text typed
 * in another script has to go through asciiDigits first to be read as a number.
 */
#include "util/digits.h"

QChar asciiDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= 0x06F0 && u <= 0x06F9) {  // Persian digits
        return QChar(u'0' + (u - 0x06F0));
    }
    if (u >= 0x0660 && u <= 0x0669) {  // Arabic-Indic digits
        return QChar(u'0' + (u - 0x0660));
    }
    return c;
}

QString asciiDigits(const QString& text) {
    QString result = text;
    for (QChar& c : result) {
        c = asciiDigit(c);
    }
    return result;
}

QString digitsOnly(const QString& text) {
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        const QChar ascii = asciiDigit(c);
        if (ascii >= u'0' && ascii <= u'9') {
            digits += ascii;
        }
    }
    return digits;
}

QString persianDigits(const QString& text) {
    QString result = text;
    for (QChar& c : result) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            c = QChar(char16_t(0x06F0 + (u - u'0')));
        }
    }
    return result;
}

std::optional<qint64> asciiWholeNumber(const QString& text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
    }
    bool ok = false;
    // Only overflow can still fail here, since the loop let nothing but ASCII digits through:
    // "9223372036854775808" gives nothing.
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}
