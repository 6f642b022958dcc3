/*
 * Turns typed text into a verdict and a value under a Rule, which the small builders fill in. Text
 * goes through normalized() first, then read() checks shape, decimals, size and bounds in that
 * order, so the first failure names the verdict. mayStand() and refusal() work from that verdict,
 * and refusal() needs the same rule to word its message. readQuantity() reuses the same path for
 * stored text, adding a sign and finer decimals.
 */
#include "util/number_entry_rule.h"

#include "util/amount_bounds.h"
#include "util/digits.h"
#include "util/money_text.h"

#include <QRegularExpression>

#include <cmath>

namespace numberentry {

namespace {

// More whole digits than this are beyond every bound (and beyond what a real holds exactly).
constexpr int kMostWholeDigits = 15;

// Characters dropped wherever they stand, also between digits. Anything not listed, such as a line
// break, stays in the text.
bool isBlank(QChar c) {
    switch (c.unicode()) {
        case u' ':
        case u'\t':
        case 0x00A0:  // no-break space
        case 0x200C:  // half space
        case 0x200E:  // direction marks a paste may carry
        case 0x200F:
        case 0x202F:
            return true;
        default:
            return false;
    }
}

// Groups the whole part and appends the fraction without its leading "0.": 2.5 gives "2" and then
// ".5". The digits are turned Persian last, over both parts.
QString boundText(double bound) {
    const double whole = std::floor(bound);
    QString text = moneytext::groupDigits(qint64(whole));
    if (bound != whole) {
        text += QLatin1Char('.') + QString::number(bound - whole, 'g', 3).mid(2);
    }
    return persianDigits(text);
}

}  // namespace

Rule toman(bool grouped) {
    Rule r;
    r.max = double(amountbounds::kMaxToman);
    r.grouped = grouped;
    r.money = true;
    return r;
}

// Built on toman(), so it shares the bound and the grouping and also has `money` set; refusal()
// therefore has to test `rial` before `money`.
Rule rial() {
    Rule r = toman();
    r.rial = true;
    return r;
}

Rule percent() {
    Rule r;
    r.max = 100;
    return r;
}

Rule priceChangePercent() {
    Rule r;
    r.max = 1000;
    return r;
}

Rule count() {
    Rule r;
    r.max = amountbounds::kMaxQuantity;
    r.min = 1;
    return r;
}

// With three decimals, 0.001 is the smallest entry above zero, so this minimum refuses exactly
// zero.
Rule weight() {
    Rule r;
    r.decimals = 3;
    r.max = amountbounds::kMaxQuantity;
    r.min = 0.001;
    return r;
}

Rule quantity(bool decimalsAllowed) {
    return decimalsAllowed ? weight() : count();
}

Rule days() {
    return wholeUpTo(3650);
}

Rule wholeUpTo(qint64 max, qint64 min) {
    Rule r;
    r.max = double(max);
    r.min = double(min);
    return r;
}

// max, min and decimals keep their defaults, since read() returns for a code before it looks at
// them.
Rule code(int maxDigits, int minDigits) {
    Rule r;
    r.code = true;
    r.maxDigits = maxDigits;
    r.minDigits = minDigits;
    return r;
}

Rule phone() {
    return code(11);
}

Rule nationalCode() {
    return code(10, 10);
}

QString normalized(const QString& text, const Rule& rule) {
    QString bare;
    bare.reserve(text.size());
    for (const QChar c : text) {
        if (isBlank(c)) {
            continue;
        }
        const QChar ascii = asciiDigit(c);
        if (ascii == QChar(0x066B)) {  // the Arabic decimal point
            // The point is translated under every rule, so a whole-number rule can answer with the
            // decimals verdict instead of "not a number".
            bare += QLatin1Char('.');
        } else if (rule.grouped &&
                   (ascii == u',' || ascii == QChar(0x066C) || ascii == QChar(0x060C))) {
            // Separators go only under a grouped rule; elsewhere they stay in the text and read()
            // refuses them.
            continue;
        } else {
            bare += ascii;
        }
    }
    return bare;
}

Reading read(const QString& text, const Rule& rule) {
    Reading r;
    r.bare = normalized(text, rule);
    if (r.bare.isEmpty()) {
        r.verdict = Verdict::Empty;
        return r;
    }
    // A code never becomes a number, so its leading zeros survive and its length is what counts.
    // With code(10, 10), 9 digits are BelowMin and 11 are Beyond.
    if (rule.code) {
        for (const QChar c : std::as_const(r.bare)) {
            if (c < u'0' || c > u'9') {
                r.verdict = Verdict::NotANumber;
                return r;
            }
        }
        r.verdict = r.bare.size() > rule.maxDigits   ? Verdict::Beyond
                    : r.bare.size() < rule.minDigits ? Verdict::BelowMin
                                                     : Verdict::Valid;
        return r;
    }
    static const QRegularExpression shape(QStringLiteral("^([0-9]*)(\\.([0-9]*))?$"));
    const QRegularExpressionMatch m = shape.match(r.bare);
    if (!m.hasMatch()) {
        r.verdict = Verdict::NotANumber;
        return r;
    }
    const QString whole = m.captured(1);
    // The fraction is empty for both "12" and "12.", so the point is detected from the outer
    // group.
    const bool point = m.capturedLength(2) > 0;
    const QString fraction = m.captured(3);
    // A bare point has no fraction digits for the next check to count, so without this "12." under
    // a whole-number rule would pass as Unfinished and be allowed to stand.
    if (point && rule.decimals == 0) {
        r.verdict = Verdict::TooManyDecimals;
        return r;
    }
    if (fraction.size() > rule.decimals) {
        r.verdict = Verdict::TooManyDecimals;
        return r;
    }
    int significant = 0;
    // Leading zeros are not counted: "0012" has two significant digits.
    for (const QChar c : whole) {
        if (significant > 0 || c != u'0') {
            ++significant;
        }
    }
    if (significant > kMostWholeDigits) {
        r.verdict = Verdict::Beyond;
        return r;
    }
    // A lone "." matches the shape but holds no number to convert, so it is given 0 and gets its
    // verdict below.
    r.value = whole.isEmpty() && fraction.isEmpty() ? 0.0 : r.bare.toDouble();
    if (!std::isfinite(r.value) || r.value > rule.max) {
        r.verdict = Verdict::Beyond;
        return r;
    }
    if (whole.isEmpty() && fraction.isEmpty()) {
        r.verdict = Verdict::Unfinished;  // "."
    } else if (point && fraction.isEmpty()) {
        // Tested before the minimum, so "0." under a weight rule is Unfinished, not BelowMin.
        r.verdict = Verdict::Unfinished;  // "12."
    } else if (r.value < rule.min) {
        r.verdict = Verdict::BelowMin;
    } else {
        r.verdict = Verdict::Valid;
    }
    return r;
}

// The other verdicts, NotANumber, TooManyDecimals and Beyond, cannot be mended by typing further
// digits, while these four can.
bool mayStand(Verdict verdict) {
    return verdict == Verdict::Valid || verdict == Verdict::Empty ||
           verdict == Verdict::Unfinished || verdict == Verdict::BelowMin;
}

std::optional<double> readQuantity(const QString& text) {
    // Starts from weight() for its upper bound. The minimum drops to 0 so that zero reads as a
    // value, and since the rule is not grouped, "1,000" gives nothing.
    Rule rule = weight();
    rule.min = 0;
    rule.decimals = 6;
    QString bare = normalized(text, rule);
    // read() refuses a sign, so one minus is taken off here and put back on the result. The bound
    // is thus checked on the size and holds both ways; a second minus is still refused.
    const bool negative = bare.startsWith(QLatin1Char('-'));
    if (negative) {
        bare.remove(0, 1);
    }
    // read() would call "5." unfinished and the caller would get nothing.
    if (bare.endsWith(QLatin1Char('.')) && bare.size() > 1) {
        bare.chop(1);
    }
    const Reading r = read(bare, rule);
    if (r.verdict != Verdict::Valid) {
        return std::nullopt;
    }
    return negative ? -r.value : r.value;
}

QString grouped(const QString& bare) {
    const qsizetype point = bare.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? bare : bare.left(point);
    QString out;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // Counts from the right end: in "1234567" commas go before index 1 (6 digits left) and
        // index 4 (3 left).
        if (i > 0 && (whole.size() - i) % 3 == 0) {
            out += QLatin1Char(',');
        }
        out += whole.at(i);
    }
    return point < 0 ? out : out + bare.mid(point);
}

QString refusal(Verdict verdict, const Rule& rule) {
    switch (verdict) {
        case Verdict::Empty:
            return QStringLiteral("لطفا مقدار را وارد کنید");
        case Verdict::Unfinished:
            return QStringLiteral("عدد را کامل وارد کنید");
        case Verdict::Valid:
            return {};
        case Verdict::NotANumber:
            return QStringLiteral("فقط رقم وارد کنید");
        case Verdict::TooManyDecimals:
            return rule.decimals == 0 ? QStringLiteral("عدد باید بدون اعشار باشد")
                                      : QStringLiteral("حداکثر %1 رقم اعشار مجاز است")
                                            .arg(persianDigits(QString::number(rule.decimals)));
        case Verdict::Beyond:
            // The rule's kind decides the wording: a code's limit is a number of digits, so its
            // `max` means nothing here.
            if (rule.code) {
                return QStringLiteral("حداکثر %1 رقم مجاز است")
                    .arg(persianDigits(QString::number(rule.maxDigits)));
            }
            if (rule.rial) {
                return QStringLiteral(
                           "مبلغ نمی‌تواند بیشتر از %1 ریال باشد")
                    .arg(boundText(rule.max));
            }
            return rule.money ? amountbounds::tomanBeyondMessage()
                              : QStringLiteral(
                                    "مقدار نمی‌تواند بیشتر از %1 باشد")
                                    .arg(boundText(rule.max));
        case Verdict::BelowMin:
            if (rule.code) {
                return rule.minDigits == rule.maxDigits
                           ? QStringLiteral("باید %1 رقم باشد")
                                 .arg(persianDigits(QString::number(rule.minDigits)))
                           : QStringLiteral("دست‌کم %1 رقم وارد کنید")
                                 .arg(persianDigits(QString::number(rule.minDigits)));
            }
            // A minimum of 0.001 stands for "above zero" and is worded that way; a count's minimum
            // of 1 is named in the message.
            return rule.min <= 0.001
                       ? QStringLiteral("مقدار باید بیشتر از صفر باشد")
                       : QStringLiteral("مقدار نمی‌تواند کمتر از %1 باشد")
                             .arg(boundText(rule.min));
    }
    return {};
}

}  // namespace numberentry
