/*
 * Turns an invoice's JSON text into sale lines in one forward pass, without building a document
 * tree. The scanner moves a single position through the text and hands out tokens that are views
 * into it, so the text must outlive the tokens and the returned lines. readPlain walks the list
 * and its objects, collects the three wanted values of each object, then has them converted to an
 * id and two numbers. The first form that is not accepted ends the pass with no result at all,
 * never with part of the lines.
 */
#include "db/sold_line_reader.h"

namespace {

// A value of a line as the scanner met it.
struct Token {
    enum class Kind { Missing, String, Integer, Real, True, False, Null, Composite };
    // Missing also marks a key not met yet: a successful Scanner::value always sets another kind,
    // and readPlain relies on this to notice a repeated key.
    Kind kind = Kind::Missing;
    QByteArrayView text;  // a string's content, a number's literal
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A strict JSON scanner over one text: every form it accepts SQLite reads alike; any other form
// (escapes, control characters, deep nesting, a malformed number...) stops it.
class Scanner {
public:
    explicit Scanner(QByteArrayView text) : _text(text) {}

    bool atEnd() const { return _pos >= _text.size(); }
    // The '\0' given at the end is no digit, quote or bracket, so the callers need no end check of
    // their own.
    char peek() const { return atEnd() ? '\0' : _text[_pos]; }

    void skipSpace() {
        while (!atEnd()) {
            const char c = _text[_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                return;
            }
            ++_pos;
        }
    }

    // Moves only on a match, so a failed take can be followed by a try for another character.
    // string, number and composite may stop midway when they fail, and the scan can't go on after
    // that.
    bool take(char c) {
        if (peek() != c) {
            return false;
        }
        ++_pos;
        return true;
    }

    // A string without escapes or control characters; `content` without its quotes.
    bool string(QByteArrayView* content) {
        if (!take('"')) {
            return false;
        }
        const qsizetype start = _pos;
        while (!atEnd()) {
            const char c = _text[_pos];
            if (c == '"') {
                *content = _text.sliced(start, _pos - start);
                ++_pos;
                return true;
            }
            // The cast matters where char is signed: bytes of 0x80 and above, as in any non-ASCII
            // UTF-8 text, would be negative there and wrongly refused as control characters.
            if (c == '\\' || static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            ++_pos;
        }
        return false;
    }

    // Follows JSON's grammar, so 007, +5, .5 and 5. all fail. The minus is optional, hence its
    // result is not looked at.
    bool number(Token* token) {
        const qsizetype start = _pos;
        take('-');
        if (take('0')) {
            // A zero may be followed by a point or an exponent but not by another digit: 0.5
            // passes, 05 does not.
            if (isDigit(peek())) {
                return false;
            }
        } else if (!digits()) {
            return false;
        }
        bool real = false;
        if (take('.')) {
            real = true;
            if (!digits()) {
                return false;
            }
        }
        if (take('e') || take('E')) {
            real = true;
            // At most one sign is taken: in 1e+-5 the minus is left over and digits() fails on it.
            if (!take('+')) {
                take('-');
            }
            if (!digits()) {
                return false;
            }
        }
        // The spelling decides the kind, not the value: 100 is Integer while 100.0 and 1e2 are
        // Real.
        token->kind = real ? Token::Kind::Real : Token::Kind::Integer;
        token->text = _text.sliced(start, _pos - start);
        return true;
    }

    // What follows the word is not checked here: in truex the word matches, and the caller then
    // fails on x, where it wants a comma or a closing bracket.
    bool word(QByteArrayView word) {
        // The length is compared first because sliced() must not reach past the end of the text.
        if (_text.size() - _pos < word.size() || _text.sliced(_pos, word.size()) != word) {
            return false;
        }
        _pos += word.size();
        return true;
    }

    // Picks the form from the first character. Only strings and numbers fill the token's text; the
    // token means nothing when this returns false.
    bool value(Token* token, int depth) {
        const char c = peek();
        if (c == '"') {
            token->kind = Token::Kind::String;
            return string(&token->text);
        }
        if (c == '-' || isDigit(c)) {
            return number(token);
        }
        if (c == '{' || c == '[') {
            token->kind = Token::Kind::Composite;
            return composite(depth + 1);
        }
        if (word("true")) {
            token->kind = Token::Kind::True;
            return true;
        }
        if (word("false")) {
            token->kind = Token::Kind::False;
            return true;
        }
        token->kind = Token::Kind::Null;
        return word("null");
    }

    // An object or a list whose values are not read, only checked.
    bool composite(int depth) {
        // Bounds the recursion between value and composite, so nested input can't exhaust the
        // stack. readPlain starts at depth 1, so the outermost composite runs at 2 and fifteen
        // levels fit; a sixteenth would be 17 and is refused.
        if (depth > 16) {
            return false;
        }
        const bool object = take('{');
        if (!object && !take('[')) {
            return false;
        }
        const char close = object ? '}' : ']';
        skipSpace();
        if (take(close)) {
            return true;
        }
        while (true) {
            if (object) {
                QByteArrayView key;
                if (!string(&key)) {
                    return false;
                }
                skipSpace();
                if (!take(':')) {
                    return false;
                }
                skipSpace();
            }
            Token ignored;
            if (!value(&ignored, depth)) {
                return false;
            }
            skipSpace();
            if (take(close)) {
                return true;
            }
            if (!take(',')) {
                return false;
            }
            // After a comma another item is required: in [1,] the next value() meets the bracket
            // and fails.
            skipSpace();
        }
    }

private:
    bool digits() {
        const qsizetype start = _pos;
        while (isDigit(peek())) {
            ++_pos;
        }
        return _pos > start;
    }

    QByteArrayView _text;
    qsizetype _pos = 0;
};

QByteArrayView trimmedSpaces(QByteArrayView text) {
    // Inside a string without escapes or control characters the only blank the SQL trims is
    // the space.
    while (text.startsWith(' ')) {
        text = text.sliced(1);
    }
    while (text.endsWith(' ')) {
        text.chop(1);
    }
    return text;
}

// Takes off one sign only, so +-5 becomes -5, which spellsNumber and the digit check of
// readProductId then turn down.
QByteArrayView withoutSign(QByteArrayView text) {
    return text.startsWith('+') || text.startsWith('-') ? text.sliced(1) : text;
}

// Whether a text spells a number as the SQL reading accepts one, its sign already taken off:
// digits with an optional point and fraction, or a point and digits, then an optional exponent.
bool spellsNumber(QByteArrayView s) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    // Gives the index after the run of digits, or `from` itself when there is none.
    auto digitsFrom = [&](qsizetype from) {
        qsizetype k = from;
        while (k < n && isDigit(s[k])) {
            ++k;
        }
        return k;
    };
    // Looser than Scanner::number: 12. and .5 and 007 pass here, while a lone point or an empty
    // text does not.
    if (i < n && isDigit(s[i])) {
        i = digitsFrom(i);
        if (i < n && s[i] == '.') {
            i = digitsFrom(i + 1);
        }
    } else if (i + 1 < n && s[i] == '.' && isDigit(s[i + 1])) {
        i = digitsFrom(i + 1);
    } else {
        return false;
    }
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) {
            ++i;
        }
        const qsizetype end = digitsFrom(i);
        if (end == i) {
            return false;
        }
        i = end;
    }
    // Everything must have been used up, so 12abc is not a number.
    return i == n;
}

// Counts right only for a literal of Kind::Integer, which holds nothing but digits after its sign.
qsizetype digitCount(QByteArrayView literal) {
    return withoutSign(literal).size();
}

// A whole number of at most 18 digits with an optional sign, already checked to be one.
qint64 wholeOf(QByteArrayView text) {
    const bool negative = text.startsWith('-');
    qint64 value = 0;
    // Eighteen digits reach at most 999999999999999999, below the qint64 limit of about 9.2e18, so
    // this can't overflow. For -42 the value goes 0, 4, 42 and is negated at the end.
    for (const char c : withoutSign(text)) {
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// NotPlain turns down the whole invoice text, not just the line at hand.
enum class Read { Plain, NotPlain };

// A line's count or base price: whole numbers as qint64, what SQL takes as a real as its text;
// a text that spells no number, null, a missing value, an object or a list count 0.
Read readNumber(const Token& token, SoldLineReader::Number* number) {
    switch (token.kind) {
        case Token::Kind::Integer:
            if (digitCount(token.text) > 18) {
                return Read::NotPlain;
            }
            *number = {wholeOf(token.text), {}};
            return Read::Plain;
        case Token::Kind::Real:
            *number = {0, token.text};
            return Read::Plain;
        case Token::Kind::String: {
            const QByteArrayView t = trimmedSpaces(token.text);
            // The sign is left out of the check but kept in the result: " -2.5 " gives the text
            // -2.5. Even "12" stays a text rather than becoming a whole number.
            if (spellsNumber(withoutSign(t))) {
                *number = {0, t};
            } else {
                *number = {0, {}};
            }
            return Read::Plain;
        }
        case Token::Kind::True:
            *number = {1, {}};
            return Read::Plain;
        case Token::Kind::False:
        case Token::Kind::Null:
        case Token::Kind::Missing:
        case Token::Kind::Composite:
            *number = {0, {}};
            return Read::Plain;
    }
    return Read::NotPlain;
}

// A line's product id; `*id` stays empty when the line is skipped.
Read readProductId(const Token& token, std::optional<qint64>* id) {
    switch (token.kind) {
        case Token::Kind::Integer:
            if (digitCount(token.text) > 18) {
                return Read::NotPlain;
            }
            *id = wholeOf(token.text);
            return Read::Plain;
        case Token::Kind::String: {
            const QByteArrayView t = trimmedSpaces(token.text);
            const QByteArrayView s = withoutSign(t);
            // An empty string, or one of more than 18 digits, leaves the id empty and so skips the
            // line, whereas a bare number that long is NotPlain.
            bool allDigits = !s.isEmpty() && s.size() <= 18;
            for (const char c : s) {
                allDigits = allDigits && isDigit(c);
            }
            if (allDigits) {
                *id = wholeOf(t);
            }
            return Read::Plain;
        }
        case Token::Kind::Null:
        case Token::Kind::Missing:
        case Token::Kind::Composite:
            return Read::Plain;
        // Unlike null or a missing id, these don't skip the line but refuse the whole text.
        case Token::Kind::Real:
        case Token::Kind::True:
        case Token::Kind::False:
            return Read::NotPlain;
    }
    return Read::NotPlain;
}

}  // namespace

std::optional<QList<SoldLineReader::Line>> SoldLineReader::readPlain(QByteArrayView allOrders) {
    Scanner scan(allOrders);
    scan.skipSpace();
    if (!scan.take('[')) {
        return std::nullopt;
    }
    QList<Line> lines;
    scan.skipSpace();
    if (!scan.take(']')) {
        for (int index = 0;; ++index) {
            if (!scan.take('{')) {
                return std::nullopt;  // a line that is no object: rare, left to SQL
            }
            Token productId;
            Token count;
            Token basePrice;
            scan.skipSpace();
            // An empty object leaves all three tokens Missing, so it adds no line but still uses
            // up an index.
            if (!scan.take('}')) {
                while (true) {
                    QByteArrayView key;
                    if (!scan.string(&key)) {
                        return std::nullopt;
                    }
                    scan.skipSpace();
                    if (!scan.take(':')) {
                        return std::nullopt;
                    }
                    scan.skipSpace();
                    Token* wanted = key == "productId"   ? &productId
                                    : key == "count"     ? &count
                                    : key == "basePrice" ? &basePrice
                                                         : nullptr;
                    Token value;
                    // Values of other keys are scanned as strictly as the wanted ones, then
                    // dropped.
                    if (!scan.value(&value, 1)) {
                        return std::nullopt;
                    }
                    if (wanted != nullptr) {
                        if (wanted->kind != Token::Kind::Missing) {
                            return std::nullopt;  // a key given twice
                        }
                        *wanted = value;
                    }
                    scan.skipSpace();
                    if (scan.take('}')) {
                        break;
                    }
                    if (!scan.take(',')) {
                        return std::nullopt;
                    }
                    scan.skipSpace();
                }
            }
            std::optional<qint64> id;
            Line line;
            line.line = index;
            // The count and price are checked even when the id is empty, so a 19-digit count
            // refuses the text although its line would have been skipped.
            if (readProductId(productId, &id) == Read::NotPlain ||
                readNumber(count, &line.quantity) == Read::NotPlain ||
                readNumber(basePrice, &line.price) == Read::NotPlain) {
                return std::nullopt;
            }
            if (id) {
                line.productId = *id;
                lines.append(line);
            }
            scan.skipSpace();
            if (scan.take(']')) {
                break;
            }
            if (!scan.take(',')) {
                return std::nullopt;
            }
            scan.skipSpace();
        }
    }
    scan.skipSpace();
    // Anything but blanks after the closing bracket refuses the text, even though its lines were
    // all read.
    if (!scan.atEnd()) {
        return std::nullopt;
    }
    return lines;
}
