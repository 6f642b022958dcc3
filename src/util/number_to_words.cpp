/*
 * Writes whole numbers as Persian text in two styles, both by cutting the number into groups of
 * three digits. numberToPersianWords() spells each group in words, and digitsToPersianWords()
 * feeds it from typed text. amountInGroupedWords() works separately, keeping the groups as digits
 * and adding magnitudes and the currency.
 */
#include "util/number_to_words.h"

#include "util/digits.h"

#include <QStringList>

#include <algorithm>

namespace {

const char* const kOnes[] = {"", "یک", "دو", "سه", "چهار", "پنج", "شش", "هفت", "هشت", "نه"};
const char* const kTeens[] = {"ده",     "یازده",  "دوازده", "سیزده", "چهارده",
                              "پانزده", "شانزده", "هفده",   "هجده",  "نوزده"};
// The first two entries are never read: 10 to 19 come from kTeens and smaller numbers have no tens
// word.
const char* const kTens[] = {"", "", "بیست", "سی", "چهل", "پنجاه", "شصت", "هفتاد", "هشتاد", "نود"};
const char* const kHundreds[] = {"",      "صد",   "دویست", "سیصد",  "چهارصد",
                                 "پانصد", "ششصد", "هفتصد", "هشتصد", "نهصد"};
// One name per group of three digits, from the lowest; 64 bits reach the seventh group.
const char* const kScales[] = {"",        "هزار",       "میلیون",    "میلیارد",
                               "تریلیون", "کوادریلیون", "کوینتیلیون"};

// The words of 1..999, parts joined by " و ".
QString groupWords(int n) {
    // 115 gives "صد" and then, with 15 left, "پانزده"; 342 gives "سیصد", "چهل" and "دو". A zero
    // would give an empty text, so the caller skips zero groups.
    QStringList parts;
    if (n >= 100) {
        parts << QString::fromUtf8(kHundreds[n / 100]);
        n %= 100;
    }
    if (n >= 10 && n < 20) {
        parts << QString::fromUtf8(kTeens[n - 10]);
    } else {
        if (n >= 20) {
            parts << QString::fromUtf8(kTens[n / 10]);
        }
        if (n % 10 != 0) {
            parts << QString::fromUtf8(kOnes[n % 10]);
        }
    }
    return parts.join(QStringLiteral(" و "));
}

}  // namespace

QString numberToPersianWords(qint64 value) {
    if (value == 0) {
        return QStringLiteral("صفر");
    }
    // Through unsigned so that the smallest 64-bit number has a magnitude too.
    quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    QStringList groups;
    // Groups come off lowest first and are prepended, so the highest ends up in front. 1250000
    // yields 0, 250 and 1.
    for (int scale = 0; magnitude > 0; ++scale) {
        const int group = int(magnitude % 1000);
        magnitude /= 1000;
        // The empty group adds no words, but the scale still advances, so later groups keep their
        // right names.
        if (group == 0) {
            continue;
        }
        // A lone thousand is read "هزار", as a lone hundred is "صد"; the larger scales keep
        // their "یک" ("یک میلیون").
        if (scale == 0) {
            groups.prepend(groupWords(group));
        } else if (scale == 1 && group == 1) {
            groups.prepend(QString::fromUtf8(kScales[scale]));
        } else {
            groups.prepend(groupWords(group) + QLatin1Char(' ') +
                           QString::fromUtf8(kScales[scale]));
        }
    }
    QString text = groups.join(QStringLiteral(" و "));
    return value < 0 ? QStringLiteral("منفی ") + text : text;
}

QString digitsToPersianWords(const QString& digits) {
    QString ascii;
    for (const QChar c : digits) {
        if (c == QLatin1Char(',') || c == QChar(0x066C) || c.isSpace()) {
            continue;
        }
        const QChar d = asciiDigit(c);  // also reads Persian and Arabic-Indic digits
        // A sign is refused here too, so this function never yields a negative number.
        if (d < u'0' || d > u'9') {
            return {};
        }
        ascii += d;
    }
    // Text made only of blanks or separators would otherwise reach the conversion with no digits.
    if (ascii.isEmpty()) {
        return {};
    }
    bool ok = false;
    const qint64 value = ascii.toLongLong(&ok);
    // More digits than a signed 64-bit number can hold fail the conversion and give an empty text.
    return ok ? numberToPersianWords(value) : QString();
}

QString amountInGroupedWords(qint64 value) {
    if (value == 0) {
        return QStringLiteral("صفر");
    }
    // The size as digits, so that the most negative number has one too.
    const quint64 size = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    const QString digits = QString::number(size);
    // Fifteen digits make five groups, as many as kMagnitudes has entries; a sixteenth would index
    // past its end.
    if (digits.size() > 15) {
        return QStringLiteral("طول عدد باید کمتر از 16 رقم باشد.");
    }
    static const char* const kMagnitudes[] = {"", " هزار و", " میلیون و", " میلیارد و",
                                              " تریلیون و"};
    QString text;
    // Rounds up so a short leading group counts: 7 digits give 3 groups.
    const int groupCount = int((digits.size() + 2) / 3);
    int end = int(digits.size());
    QStringList groups;  // least significant first
    for (int g = 0; g < groupCount; ++g) {
        // The leading group may have one or two digits: "1234567" splits into "567", "234" and
        // "1".
        const int start = std::max(0, end - 3);
        groups.append(digits.mid(start, end - start));
        end = start;
    }
    for (int g = groupCount - 1; g >= 1; --g) {
        const int group = groups[g].toInt();
        // A zero group is left out together with its magnitude; toInt() also drops leading zeros,
        // so "005" is written 5.
        if (group != 0) {
            text += QString::number(group) + QString::fromUtf8(kMagnitudes[g]);
        }
    }
    const int last = groups[0].toInt();
    if (last != 0) {
        text += QString::number(last);
    } else if (text.endsWith(QStringLiteral(" و"))) {
        // Each magnitude ends in " و", which would dangle with no last group: 1000000 must read "1
        // میلیون تومان".
        text.chop(2);
    }
    text += QStringLiteral(" تومان");
    return value < 0 ? QStringLiteral("منفی ") + text : text;
}
