#include "components/placeholder_text_edit.h"

#include "util/bidi_text.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <climits>

namespace {

const QRegularExpression& placeholderPattern() {
    static const QRegularExpression placeholder(QStringLiteral("\\$[1-7]"));
    return placeholder;
}

// The marks a placeholder is shown between: biditext's left-to-right run, opening and closing.
QChar runOpening() {
    return biditext::leftToRight(QString()).front();
}
QChar runClosing() {
    return biditext::leftToRight(QString()).back();
}

// A placeholder as shown: its two marks around "$1" … "$7".
const QRegularExpression& shownPlaceholderPattern() {
    static const QRegularExpression shown(QRegularExpression::escape(QString(runOpening())) +
                                          QStringLiteral("(\\$[1-7])") +
                                          QRegularExpression::escape(QString(runClosing())));
    return shown;
}
constexpr qsizetype kShownPlaceholderLength = 4;

// Where each shown placeholder starts, at its opening mark.
QList<qsizetype> shownPlaceholderStarts(const QString& shown) {
    QList<qsizetype> starts;
    for (auto it = shownPlaceholderPattern().globalMatch(shown); it.hasNext();) {
        starts << it.next().capturedStart();
    }
    return starts;
}

// The text as stored: the marks around each shown placeholder taken away. Only a mark right
// around a placeholder is taken, so withPlaceholdersStored(shownForm(t)) is t for every t, marks
// the person wrote included.
QString withPlaceholdersStored(const QString& shown) {
    QString stored = shown;
    return stored.replace(shownPlaceholderPattern(), QStringLiteral("\\1"));
}

// The editor's text as typed: paragraph ends as line breaks, non-breaking spaces kept.
QString editorText(const QPlainTextEdit* editor) {
    return editor->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
}

}  // namespace

PlaceholderTextEdit::PlaceholderTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
    connect(document(), &QTextDocument::contentsChange, this,
            &PlaceholderTextEdit::_tidyEditedPlaceholders);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this,
            &PlaceholderTextEdit::_keepCursorOutOfPlaceholders);
}

QString PlaceholderTextEdit::shownForm(const QString& stored) {
    QString shown;
    qsizetype from = 0;
    for (auto it = placeholderPattern().globalMatch(stored); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        shown += stored.mid(from, match.capturedStart() - from);
        shown += biditext::leftToRight(match.captured());
        from = match.capturedEnd();
    }
    return shown + stored.mid(from);
}

void PlaceholderTextEdit::setStoredText(const QString& stored) {
    _filling = true;
    setPlainText(shownForm(stored));
    _shownText = editorText(this);
    _lastCursorPosition = textCursor().position();
    _filling = false;
}

QString PlaceholderTextEdit::storedText() const {
    return withPlaceholdersStored(editorText(this));
}

template <typename Edit>
void PlaceholderTextEdit::_asOneStep(Edit edit) {
    QTextCursor step(document());
    step.beginEditBlock();
    edit();
    step.endEditBlock();
}

// Each edit the person makes is one undo step together with the marks the tidy then adds or
// takes away, so undo never brings back a placeholder without its marks (or marks without their
// placeholder); typing is undone a keystroke at a time.
void PlaceholderTextEdit::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    _asOneStep([&] { QPlainTextEdit::keyPressEvent(event); });
}

void PlaceholderTextEdit::inputMethodEvent(QInputMethodEvent* event) {
    _asOneStep([&] { QPlainTextEdit::inputMethodEvent(event); });
}

void PlaceholderTextEdit::insertFromMimeData(const QMimeData* source) {
    _asOneStep([&] { QPlainTextEdit::insertFromMimeData(source); });
}

void PlaceholderTextEdit::dropEvent(QDropEvent* event) {
    _asOneStep([&] { QPlainTextEdit::dropEvent(event); });
}

// After each change the editor holds the shown form of some text again: a placeholder the
// change cut into loses what is left of it with its marks, one the change typed inside loses
// its marks, and a new "$1" … "$7" gets them. The tidy joins the change's undo step, and the
// edit is announced once tidy.
void PlaceholderTextEdit::_tidyEditedPlaceholders() {
    if (_filling || _tidying) {
        return;
    }
    const QString before = _shownText;
    const QString now = editorText(this);
    if (now == before) {
        return;
    }
    // Where the texts differ; the span the document reports may be wider (a whole undo step).
    qsizetype from = 0;
    const qsizetype shorter = std::min(before.size(), now.size());
    while (from < shorter && before[from] == now[from]) {
        ++from;
    }
    qsizetype same = 0;
    while (same < shorter - from &&
           before[before.size() - 1 - same] == now[now.size() - 1 - same]) {
        ++same;
    }
    const qsizetype removedEnd = before.size() - same;  // in `before`
    const qsizetype added = now.size() - same - from;

    QList<std::pair<qsizetype, qsizetype>> cuts;  // spans of `now` to take away, in order
    for (const qsizetype start : shownPlaceholderStarts(before)) {
        const qsizetype end = start + kShownPlaceholderLength;
        const bool removedInto = removedEnd > from && start < removedEnd && end > from;
        const bool typedInto = removedEnd == from && start < from && from < end;
        if (removedInto) {
            if (start < from) {
                cuts.append({start, from});
            }
            if (end > removedEnd) {
                cuts.append({from + added, from + added + (end - removedEnd)});
            }
        } else if (typedInto) {
            cuts.append({start, start + 1});
            cuts.append({end - 1 + added, end + added});
        }
    }

    _tidying = true;
    QTextCursor edit(document());
    bool editing = false;
    const auto beginEdit = [&] {
        if (!editing) {
            edit.joinPreviousEditBlock();
            editing = true;
        }
    };
    for (auto cut = cuts.crbegin(); cut != cuts.crend(); ++cut) {
        beginEdit();
        edit.setPosition(int(cut->first));
        edit.setPosition(int(cut->second), QTextCursor::KeepAnchor);
        edit.removeSelectedText();
    }
    const QString cutText = editorText(this);
    QList<qsizetype> bare;
    for (auto it = placeholderPattern().globalMatch(cutText); it.hasNext();) {
        const qsizetype at = it.next().capturedStart();
        const bool shown = at > 0 && cutText[at - 1] == runOpening() && at + 2 < cutText.size() &&
                           cutText[at + 2] == runClosing();
        if (!shown) {
            bare << at;
        }
    }
    for (auto at = bare.crbegin(); at != bare.crend(); ++at) {
        beginEdit();
        edit.setPosition(int(*at + 2));
        edit.insertText(QString(runClosing()));
        edit.setPosition(int(*at));
        edit.insertText(QString(runOpening()));
    }
    if (editing) {
        edit.endEditBlock();
    }
    _tidying = false;
    _shownText = editorText(this);
    _keepCursorOutOfPlaceholders();
    emit storedTextEdited();
}

// The cursor never stands inside a shown placeholder, where typing would break it and a
// deletion would take an invisible mark: a step into one goes on past it, a click lands at
// its nearer end, and a selection's fixed end widens to take it whole.
void PlaceholderTextEdit::_keepCursorOutOfPlaceholders() {
    if (_filling || _tidying) {
        return;
    }
    if (editorText(this) != _shownText) {
        return;  // an edit not yet tidied; the tidy places the cursor
    }
    QTextCursor cursor = textCursor();
    const QList<qsizetype> starts = shownPlaceholderStarts(_shownText);
    const auto outside = [&starts](int at, int cameFrom) {
        for (const qsizetype start : starts) {
            const qsizetype end = start + kShownPlaceholderLength;
            if (at > start && at < end) {
                if (cameFrom >= end) {
                    return int(start);
                }
                if (cameFrom <= start) {
                    return int(end);
                }
                return at - start <= end - at ? int(start) : int(end);
            }
        }
        return at;
    };
    const int from = _lastCursorPosition;
    const int at = cursor.position();
    // A step goes on in its direction; a jump (a click) to the nearer end.
    const int position = outside(at, std::abs(at - from) <= 1 ? from : at);
    int anchor = position;
    if (cursor.hasSelection()) {
        anchor = outside(cursor.anchor(), cursor.anchor() < position ? INT_MAX : INT_MIN);
    }
    _lastCursorPosition = position;
    if (position != cursor.position() || anchor != cursor.anchor()) {
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
}
