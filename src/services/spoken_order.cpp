/*
 * Turns recognised speech into cart lines. `addToLines` drives the rest: `segments` cuts the text
 * at each quantity, `bestMatch` runs `score` over the products for each name, and the winner grows
 * its line in the cart or is appended as a new one. Segments are handled one after another against
 * the same `lines`, so a later segment sees what an earlier one added. Between calls only constant
 * tables and patterns are kept.
 */
#include "services/spoken_order.h"

#include <QHash>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

#include "models/held_invoice_model.h"
#include "util/digits.h"

namespace spokenorder {

namespace {

// Covers one to ten with their spoken variants; a larger number counts as a quantity only when it
// is heard as digits.
const QHash<QString, int>& numberWords() {
    static const QHash<QString, int> words{
        {QStringLiteral("یک"), 1},  {QStringLiteral("یه"), 1},  {QStringLiteral("یکی"), 1},
        {QStringLiteral("دو"), 2},  {QStringLiteral("سه"), 3},  {QStringLiteral("چهار"), 4},
        {QStringLiteral("پنج"), 5}, {QStringLiteral("شش"), 6},  {QStringLiteral("شیش"), 6},
        {QStringLiteral("هفت"), 7}, {QStringLiteral("هشت"), 8}, {QStringLiteral("نه"), 9},
        {QStringLiteral("ده"), 10}};
    return words;
}

// Only 0-9 pass as digits here, so `segments` runs the text through `asciiDigits` before asking.
bool isQuantityWord(const QString& word) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(word).hasMatch() || numberWords().contains(word);
}

}  // namespace

QList<Segment> segments(const QString& heard) {
    QString text = asciiDigits(heard);
    // Takes the white space on both sides of the word, so in "x و و y" the second one has none
    // left before it until the next pass. One at the very start of the text stays.
    static const QRegularExpression andWord(QStringLiteral("\\s+و(?=\\s)\\s+"));
    // Repeated so that "x و و y" loses both.
    for (QString before; before != text;) {
        before = text;
        text.replace(andWord, QStringLiteral(" "));
    }
    // Quantity marks: a whole word that is a number, at the start or after white space.
    QList<qsizetype> marks;
    static const QRegularExpression word(QStringLiteral("\\S+"));
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (isQuantityWord(match.captured())) {
            marks.append(match.capturedStart());
        }
    }
    // Each piece runs from one quantity to the next: "دو تا شیر سه تا نان" gives "دو تا شیر" and
    // "سه تا نان". Words before the first quantity fall in no piece; with no quantity at all the
    // whole text is one piece, of quantity 1.
    QStringList pieces;
    if (marks.isEmpty()) {
        pieces << text.trimmed();
    } else {
        for (int i = 0; i < marks.size(); ++i) {
            const qsizetype end = i + 1 < marks.size() ? marks[i + 1] : text.size();
            pieces << text.mid(marks[i], end - marks[i]).trimmed();
        }
    }
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QList<Segment> out;
    for (const QString& piece : pieces) {
        QStringList words = piece.split(space, Qt::SkipEmptyParts);
        if (words.isEmpty()) {
            continue;
        }
        Segment segment;
        bool whole = false;
        const qint64 number = words.first().toLongLong(&whole);
        // toLongLong also takes a sign, which `isQuantityWord` does not, so "+3" stays part of the
        // name. Digits too long for a qint64 fail to convert and stay in the name too.
        if (whole && isQuantityWord(words.first())) {
            segment.quantity = double(number);
            words.removeFirst();
        } else if (numberWords().contains(words.first())) {
            segment.quantity = numberWords().value(words.first());
            words.removeFirst();
        }
        if (!words.isEmpty() &&
            (words.first() == QStringLiteral("تا") || words.first() == QStringLiteral("عدد") ||
             words.first() == QStringLiteral("دونه"))) {
            words.removeFirst();
        }
        segment.name = words.join(QLatin1Char(' '));
        // Two quantities in a row leave the first without a name: "دو سه نان" gives only 3 of
        // "نان".
        if (!segment.name.isEmpty()) {
            out.append(segment);
        }
    }
    return out;
}

SpokenName::SpokenName(const QString& spoken) : text(spoken.toLower()) {
    const bool cased = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.toUpper() != c || c.toLower() != c || c.toTitleCase() != c;
    });
    sensitivity = cased ? Qt::CaseInsensitive : Qt::CaseSensitive;
    textMatcher = QStringMatcher(text, sensitivity);
    static const QRegularExpression space(QStringLiteral("\\s+"));
    for (const QString& w : text.split(space, Qt::SkipEmptyParts)) {
        // One-character words are left out, as they turn up inside too many names to tell products
        // apart. `words` and `wordMatchers` grow together, because `score` counts hits in one and
        // divides by the size of the other.
        if (w.size() >= 2) {
            words << w;
            wordMatchers << QStringMatcher(w, sensitivity);
        }
    }
}

// The product names are compared without case instead of lowered one by one: no copy of each
// of 100k names per spoken segment.
double score(const QString& productName, const SpokenName& spoken) {
    const QString& q = spoken.text;
    const Qt::CaseSensitivity cs = spoken.sensitivity;
    if (productName.size() == q.size() && productName.compare(q, cs) == 0) {
        return 100;
    }
    if (!q.isEmpty() && spoken.textMatcher.indexIn(productName) >= 0) {
        // The bands do not overlap: an equal name is 100, a name starting with the text lies
        // between 90 and 99, one holding it elsewhere between 80 and 89, and word hits reach 70 at
        // most. The length share favours the shorter name: "milk" scores about 95.1 against "Milk
        // 1L" (90 + 9 * 4 / 7) and 84.5 against "Fat milk" (80 + 9 * 4 / 8).
        return (productName.startsWith(q, cs) ? 90.0 : 80.0) +
               9.0 * double(q.size()) / double(productName.size());
    }
    // A text of single characters has no words to count, and the division below would be by zero.
    if (spoken.words.isEmpty()) {
        return 0;
    }
    int found = 0;
    for (const QStringMatcher& w : spoken.wordMatchers) {
        found += w.indexIn(productName) >= 0 ? 1 : 0;
    }
    return 70.0 * found / double(spoken.words.size());
}

double score(const QString& productName, const QString& spokenName) {
    return score(productName, SpokenName(spokenName));
}

int bestMatch(const QList<StoreProducts>& products, const QString& spokenName) {
    const SpokenName spoken(spokenName);
    struct Best {
        // Below every real score, so an empty list ends with -1 and fails the threshold at the
        // end.
        double score = -1;
        int index = -1;
    };
    // The first of equal scores wins; nothing later can beat an equal name.
    const auto scan = [&products, &spoken](int from, int to) {
        Best best;
        for (int i = from; i < to; ++i) {
            const double s = score(products[i].name, spoken);
            if (s > best.score) {
                best = {s, i};
                if (s >= 100) {
                    break;
                }
            }
        }
        return best;
    };
    // A large list is scored in parallel chunks; taking the chunks in order keeps the first
    // of equal scores, as one pass would.
    constexpr int kChunk = 8192;
    const int count = int(products.size());
    Best best;
    if (count <= kChunk) {
        best = scan(0, count);
    } else {
        QList<int> starts;
        for (int from = 0; from < count; from += kChunk) {
            starts << from;
        }
        // Blocks until every chunk is done, so the lambdas may hold references to locals. They run
        // on several threads at once and only read `products` and `spoken`. With 20000 products
        // the chunks start at 0, 8192 and 16384.
        const QList<Best> parts = QtConcurrent::blockingMapped<QList<Best>>(
            starts,
            [&scan, count](int from) { return scan(from, std::min(from + kChunk, count)); });
        for (const Best& part : parts) {
            if (part.score > best.score) {
                best = part;
            }
        }
    }
    // One word found out of two scores 35 and is accepted; one out of three scores about 23.3 and
    // is refused.
    return best.score >= 30 ? best.index : -1;
}

QList<Message> addToLines(QList<StoreProducts>& lines, const QList<StoreProducts>& products,
                          const QString& heard, const AddOptions& options) {
    QList<Message> messages;
    for (const Segment& segment : segments(heard)) {
        const int match = bestMatch(products, segment.name);
        if (match < 0) {
            messages.append(
                {true,
                 QStringLiteral("محصولی با نام '") + segment.name + QStringLiteral("' یافت نشد"),
                 3});
            continue;
        }
        const StoreProducts& product = products[match];
        auto line = std::find_if(lines.begin(), lines.end(),
                                 [&](const StoreProducts& l) { return l.id == product.id; });
        if (line != lines.end() && options.setQuantity) {
            // The row and the sum are worked out before the call and `line` is not used after it,
            // so the setter may change the list.
            options.setQuantity(int(line - lines.begin()), line->pSaleCount + segment.quantity);
        } else if (line != lines.end()) {
            // What is sold and what is left move by the same amount, so their sum holds: 2 sold
            // and 8 left become 5 and 5 after three more. What is left may go below zero.
            line->pSaleCount += segment.quantity;
            line->pCount -= segment.quantity;
            // A weighed line keeps its fraction in its text (1.5 + 1 shows 2.5).
            line->quantityText = heldQuantityText(*line);
        } else if (options.setQuantity) {
            // A new line enters empty and takes its quantity through the same entry.
            StoreProducts added = options.makeLine ? options.makeLine(product) : product;
            added.pSaleCount = 0;
            added.pCount = product.count;
            added.quantityText = QStringLiteral("0");
            lines.append(added);
            options.setQuantity(int(lines.size()) - 1, segment.quantity);
        } else {
            StoreProducts added = options.makeLine ? options.makeLine(product) : product;
            added.pSaleCount = segment.quantity;
            added.pCount = product.count - segment.quantity;
            // Spoken quantities are whole numbers, so the cast drops no fraction.
            added.quantityText = QString::number(qint64(segment.quantity));
            lines.append(added);
        }
        // The message names the quantity just spoken, not the line's new total.
        if (options.announceAdded) {
            messages.append(
                {false,
                 QStringLiteral("محصول ") + product.name + QStringLiteral(" به تعداد ") +
                     QString::number(qint64(segment.quantity)) + QStringLiteral(" اضافه شد"),
                 2});
        }
    }
    return messages;
}

}  // namespace spokenorder
