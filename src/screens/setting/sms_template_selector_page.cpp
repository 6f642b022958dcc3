#include "screens/setting/sms_template_selector_page.h"

#include "db/db.h"
#include "util/bidi_text.h"
#include "screens/components/page_back_button.h"
#include "theme/app_theme.h"
#include "db/sms_template_store.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {

// A placeholder and what it stands for: "$1" kept left to right, so a right-to-left line does
// not show it as "1$".
QString placeholderLine(int number, const QString& meaning) {
    return QStringLiteral("  ") +
           biditext::leftToRight(QLatin1Char('$') + QString::number(number)) +
           QStringLiteral("  ") + meaning;
}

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

// A template's text as a card or the editor shows it: after a Persian letter a placeholder's
// digit counts as Arabic, so "$1" would read "1$"; each "$1" … "$7" is laid out left to right.
QString withPlaceholdersShown(const QString& content) {
    QString shown;
    qsizetype from = 0;
    for (auto it = placeholderPattern().globalMatch(content); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        shown += content.mid(from, match.capturedStart() - from);
        shown += biditext::leftToRight(match.captured());
        from = match.capturedEnd();
    }
    return shown + content.mid(from);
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
// around a placeholder is taken, so withPlaceholdersStored(withPlaceholdersShown(t)) is t for
// every t, marks the person wrote included.
QString withPlaceholdersStored(const QString& shown) {
    QString stored = shown;
    return stored.replace(shownPlaceholderPattern(), QStringLiteral("\\1"));
}

// The editor's text as typed: paragraph ends as line breaks, non-breaking spaces kept.
QString editorText(const QPlainTextEdit* editor) {
    return editor->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
}

// The template editor. Each edit the person makes is one undo step together with the marks the
// page then adds or takes away, so undo never brings back a placeholder without its marks (or
// marks without their placeholder); typing is undone a keystroke at a time.
class TemplateEditor : public QPlainTextEdit {
protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
            QPlainTextEdit::keyPressEvent(event);
            return;
        }
        asOneStep([&] { QPlainTextEdit::keyPressEvent(event); });
    }
    void inputMethodEvent(QInputMethodEvent* event) override {
        asOneStep([&] { QPlainTextEdit::inputMethodEvent(event); });
    }
    void insertFromMimeData(const QMimeData* source) override {
        asOneStep([&] { QPlainTextEdit::insertFromMimeData(source); });
    }
    void dropEvent(QDropEvent* event) override {
        asOneStep([&] { QPlainTextEdit::dropEvent(event); });
    }

private:
    template <typename Edit>
    void asOneStep(Edit edit) {
        QTextCursor step(document());
        step.beginEditBlock();
        edit();
        step.endEditBlock();
    }
};

// One template's card; a click chooses it.
class TemplateCard : public QWidget {
public:
    TemplateCard(int index, const QString& content, bool selected, std::function<void()> onTap)
        : _onTap(std::move(onTap)) {
        setObjectName(selected ? QStringLiteral("templateCardSelected")
                               : QStringLiteral("templateCard"));
        setAttribute(Qt::WA_StyledBackground);
        setFixedWidth(300);
        setCursor(Qt::PointingHandCursor);
        auto* layout = new QVBoxLayout(this);
        auto* title = new QLabel(QStringLiteral("قالب ") + QString::number(index + 1));
        title->setObjectName(QStringLiteral("templateTitle"));
        layout->addWidget(title);
        auto* area = new QScrollArea;
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        auto* text = new QLabel(withPlaceholdersShown(content));
        text->setObjectName(QStringLiteral("templateText"));
        text->setWordWrap(true);
        // Absolute: a label flips a plain right alignment for right-to-left text, to the left.
        text->setAlignment(Qt::AlignTop | Qt::AlignRight | Qt::AlignAbsolute);
        area->setWidget(text);
        layout->addWidget(area, 1);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && _onTap) {
            _onTap();
        }
    }

private:
    std::function<void()> _onTap;
};

QLabel* heading(const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("templateHeading"));
    return label;
}

}  // namespace

SmsTemplateSelectorPage::SmsTemplateSelectorPage(DB& db, QWidget* parent)
    : QWidget(parent), _db(db) {
    setObjectName(QStringLiteral("SmsTemplateSelectorPage"));
    setLayoutDirection(Qt::RightToLeft);
    _build();
    loadTemplates();
}

void SmsTemplateSelectorPage::_build() {
    const ThemeColors& c = AppTheme::current().colors;
    setStyleSheet(QStringLiteral("#SmsTemplateSelectorPage { background: %1; }"
                                 "#templateCard { background: %2; border: 1px solid %3;"
                                 " border-radius: 12px; }"
                                 "#templateCardSelected { background: %4; border: 2px solid %5;"
                                 " border-radius: 12px; }"
                                 "#templateHeading { font-weight: bold; color: %6; }"
                                 "#templateTitle { font-weight: bold; }")
                      .arg(c.pageBackground.name(), c.surface.name(), c.divider.name(),
                           c.dark ? QStringLiteral("#1e3a5f") : QStringLiteral("#e3f0ff"),
                           QStringLiteral("#2f80ed"), c.title.name()));
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("قالب پیامک"));
    title->setObjectName(QStringLiteral("templateHeading"));
    bar->addWidget(title);
    bar->addStretch(1);
    bar->addWidget(new PageBackButton(this, this));
    outer->addLayout(bar);

    _stack = new QStackedWidget;
    outer->addWidget(_stack, 1);
    auto* busy = new QLabel(QStringLiteral("..."));
    busy->setAlignment(Qt::AlignCenter);
    _stack->addWidget(busy);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->addWidget(heading(QStringLiteral("قالب‌های آماده")));
    _cardsArea = new QScrollArea;
    _cardsArea->setFixedHeight(220);
    _cardsArea->setFrameShape(QFrame::NoFrame);
    _cardsArea->setWidgetResizable(true);
    _cardsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _cards = new QWidget;
    _cardsLayout = new QHBoxLayout(_cards);
    _cardsLayout->setSpacing(14);
    _cardsArea->setWidget(_cards);
    column->addWidget(_cardsArea);
    column->addWidget(heading(QStringLiteral("ویرایش قالب انتخاب‌شده")));
    _editor = new TemplateEditor;
    _editor->setFrameShape(QFrame::NoFrame);
    _editor->setLayoutDirection(Qt::RightToLeft);
    _editor->setFixedHeight(_editor->fontMetrics().lineSpacing() * 9 + 16);
    connect(_editor->document(), &QTextDocument::contentsChange, this,
            &SmsTemplateSelectorPage::_tidyEditedPlaceholders);
    connect(_editor, &QPlainTextEdit::cursorPositionChanged, this,
            &SmsTemplateSelectorPage::_keepCursorOutOfPlaceholders);
    column->addWidget(_editor);
    column->addWidget(heading(QStringLiteral("راهنمای استفاده")));
    const QStringList help = {
        QStringLiteral(
            "• برای انتخاب یک قالب پیامک، روی کارت آن قالب در بخش \"قالب‌های آماده\" ضربه بزنید."),
        QStringLiteral(
            "• قالب انتخاب‌شده در کادر پایین نمایش داده می‌شود و می‌توانید متن آن را ویرایش کنید."),
        QStringLiteral(
            "• تغییرات شما به صورت خودکار ذخیره می‌شوند و قالب در دفعات بعدی نیز به‌روزرسانی شده باقی می‌ماند."),
        QStringLiteral(
            "• از متغیرهای زیر می‌توانید برای درج اطلاعات دینامیک استفاده کنید:"),
        placeholderLine(1, QStringLiteral("شماره فاکتور")),
        placeholderLine(2, QStringLiteral("تعداد محصولات")),
        placeholderLine(3, QStringLiteral("مبلغ تخفیف")),
        placeholderLine(4, QStringLiteral("جمع کل قابل پرداخت پرداختی")),
        placeholderLine(5, QStringLiteral("لینک مشاهده فاکتور")),
        placeholderLine(6, QStringLiteral("مبلغ پرداخت شده")),
        placeholderLine(7, QStringLiteral("مبلغ باقی مانده")),
    };
    for (const QString& line : help) {
        auto* label = new QLabel(line);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    column->addStretch(1);
    scroll->setWidget(body);
    _stack->addWidget(scroll);
}

void SmsTemplateSelectorPage::loadTemplates() {
    _templates = SmsTemplateStore(_db).getTemplates();
    if (_templates.isEmpty()) {
        return;  // the busy indicator stays
    }
    _selected = 0;
    for (int i = 0; i < _templates.size(); ++i) {
        if (_templates[i].isActive == 1) {
            _selected = i;
            break;
        }
    }
    _fillEditor(_templates[_selected].content);
    _rebuildCards();
    _stack->setCurrentIndex(1);
    QTimer::singleShot(0, this, [this] { _scrollToSelected(); });
}

void SmsTemplateSelectorPage::setActiveTemplate(int index) {
    if (index < 0 || index >= _templates.size()) {
        return;
    }
    SmsTemplate& chosen = _templates[index];
    if (!chosen.id || !SmsTemplateStore(_db).setActiveTemplate(*chosen.id)) {
        return;
    }
    for (SmsTemplate& t : _templates) {
        t.isActive = 0;
    }
    chosen.isActive = 1;
    _selected = index;
    _fillEditor(chosen.content);
    _rebuildCards();
    _scrollToSelected();
}

void SmsTemplateSelectorPage::saveCurrentTemplate() {
    if (_selected < 0 || _selected >= _templates.size()) {
        return;
    }
    SmsTemplate& current = _templates[_selected];
    current.content = editedText();
    // A failed write keeps the page's text; the row keeps its old one.
    (void)SmsTemplateStore(_db).updateTemplate(current);
}

void SmsTemplateSelectorPage::_rebuildCards() {
    while (QLayoutItem* item = _cardsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < _templates.size(); ++i) {
        _cardsLayout->addWidget(new TemplateCard(i, _templates[i].content, i == _selected,
                                                 [this, i] { setActiveTemplate(i); }));
    }
    _cardsLayout->addStretch(1);
}

void SmsTemplateSelectorPage::_scrollToSelected() {
    QScrollBar* bar = _cardsArea->horizontalScrollBar();
    // In a right-to-left area the value counts from the right end, where the first card is.
    const int target = cardOffset();
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(400);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setEndValue(std::clamp(target, bar->minimum(), bar->maximum()));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QString SmsTemplateSelectorPage::editedText() const {
    return withPlaceholdersStored(editorText(_editor));
}

void SmsTemplateSelectorPage::_fillEditor(const QString& content) {
    _filling = true;
    _editor->setPlainText(withPlaceholdersShown(content));
    _shownText = editorText(_editor);
    _lastCursorPosition = _editor->textCursor().position();
    _filling = false;
}

// After each change the editor holds the shown form of some text again: a placeholder the
// change cut into loses what is left of it with its marks, one the change typed inside loses
// its marks, and a new "$1" … "$7" gets them. The tidy joins the change's undo step, and the
// text is stored once tidy.
void SmsTemplateSelectorPage::_tidyEditedPlaceholders() {
    if (_filling || _tidying) {
        return;
    }
    const QString before = _shownText;
    const QString now = editorText(_editor);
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
    QTextCursor edit(_editor->document());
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
    const QString cutText = editorText(_editor);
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
    _shownText = editorText(_editor);
    _keepCursorOutOfPlaceholders();
    saveCurrentTemplate();
}

// The cursor never stands inside a shown placeholder, where typing would break it and a
// deletion would take an invisible mark: a step into one goes on past it, a click lands at
// its nearer end, and a selection's fixed end widens to take it whole.
void SmsTemplateSelectorPage::_keepCursorOutOfPlaceholders() {
    if (_filling || _tidying) {
        return;
    }
    if (editorText(_editor) != _shownText) {
        return;  // an edit not yet tidied; the tidy places the cursor
    }
    QTextCursor cursor = _editor->textCursor();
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
        _editor->setTextCursor(cursor);
    }
}
