/*
 * Turns a recognised spoken order into quantity and name pairs, then matches a spoken name to a
 * product. segments() normalises the digits, drops the joining word and cuts the text at each
 * number; bestMatch() runs score() over the product list and returns an index or -1.
 */
#include "screens/invoice/spoken_order.h"

#include <QHash>
#include <QRegularExpression>

namespace spokenorder {

namespace {

const QHash<QString, int>& numberWords() {
    static const QHash<QString, int> words{
        {QStringLiteral("یک"), 1},  {QStringLiteral("یه"), 1},  {QStringLiteral("یکی"), 1},
        {QStringLiteral("دو"), 2},  {QStringLiteral("سه"), 3},  {QStringLiteral("چهار"), 4},
        {QStringLiteral("پنج"), 5}, {QStringLiteral("شش"), 6},  {QStringLiteral("شیش"), 6},
        {QStringLiteral("هفت"), 7}, {QStringLiteral("هشت"), 8}, {QStringLiteral("نه"), 9},
        {QStringLiteral("ده"), 10}};
    return words;
}

bool isQuantityWord(const QString& word) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(word).hasMatch() || numberWords().contains(word);
}

}  // namespace

// For example "۲ تا نان و سه شیر" becomes "2 تا نان سه شیر", is cut before 2 and سه, and gives 2
// of نان and 3 of شیر.
QList<Segment> segments(const QString& heard) {
    QString text = heard;
    for (QChar& c : text) {
        if (c.unicode() >= 0x06F0 && c.unicode() <= 0x06F9) {
            c = QChar(u'0' + (c.unicode() - 0x06F0));
        }
    }
    // Needs white space on both sides, so the same letter inside a word stays.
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
        // toLongLong() also accepts signs such as "+5", hence the second test. Digits too long for
        // 64 bits fail the conversion and stay in the name.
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
        // A number directly followed by another leaves a piece without a name, which is dropped.
        if (!segment.name.isEmpty()) {
            out.append(segment);
        }
    }
    return out;
}

double score(const QString& productName, const QString& spokenName) {
    const QString n = productName.toLower();
    const QString q = spokenName.toLower();
    if (n == q) {
        return 100;
    }
    // Every string contains the empty one, so an empty query must not get in here.
    if (!q.isEmpty() && n.contains(q)) {
        // Longer coverage scores higher: 3 of 9 letters give 93 at the start and 83 elsewhere. The
        // share stays below 1, so the result never reaches an exact match's 100.
        return (n.startsWith(q) ? 90.0 : 80.0) + 9.0 * double(q.size()) / double(n.size());
    }
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QStringList words;
    for (const QString& w : q.split(space, Qt::SkipEmptyParts)) {
        if (w.size() >= 2) {
            words << w;
        }
    }
    if (words.isEmpty()) {
        return 0;
    }
    int found = 0;
    for (const QString& w : words) {
        found += n.contains(w) ? 1 : 0;
    }
    // At most 70, below any substring match.
    return 70.0 * found / double(words.size());
}

int bestMatch(const QList<StoreProducts>& products, const QString& spokenName) {
    int best = -1;
    double bestScore = -1;
    for (int i = 0; i < products.size(); ++i) {
        const double s = score(products[i].name, spokenName);
        // The strict comparison keeps the earlier product on a tie.
        if (s > bestScore) {
            bestScore = s;
            best = i;
        }
    }
    // One word found of two scores 35 and passes; one of three scores about 23 and is refused. An
    // empty list also gives -1.
    return bestScore >= 30 ? best : -1;
}

}  // namespace spokenorder
