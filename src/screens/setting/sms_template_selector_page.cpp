/*
 * Lets the user choose one of the stored SMS templates and edit its text. The constructor builds
 * the widgets first, then loadTemplates reads the rows, fills the editor and the cards and
 * replaces the busy label with them. A click on a card leads to setActiveTemplate, which writes to
 * the store before it changes the page; an edit leads from the editor's signal to
 * saveCurrentTemplate. Both rely on _selected, the index that ties the highlighted card, the
 * editor's text and the row being saved together.
 */
#include "screens/setting/sms_template_selector_page.h"

#include "db/db.h"
#include "screens/components/page_back_button.h"
#include "theme/app_theme.h"
#include "db/sms_template_store.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A placeholder and what it stands for: "$1" shown as the editor shows it, so a right-to-left
// line does not show it as "1$".
QString placeholderLine(int number, const QString& meaning) {
    return QStringLiteral("  ") +
           PlaceholderTextEdit::shownForm(QLatin1Char('$') + QString::number(number)) +
           QStringLiteral("  ") + meaning;
}

// One template's card; a click chooses it.
class TemplateCard : public QWidget {
public:
    TemplateCard(int index, const QString& content, bool selected, std::function<void()> onTap)
        : _onTap(std::move(onTap)) {
        // The name picks the style rule set in SmsTemplateSelectorPage::_build. It is fixed at
        // construction, so a change of selection shows only once the cards are built again.
        setObjectName(selected ? QStringLiteral("templateCardSelected")
                               : QStringLiteral("templateCard"));
        // A QWidget subclass does not paint a style sheet background or border by itself; this
        // attribute makes it do so.
        setAttribute(Qt::WA_StyledBackground);
        // This width plus the 14 pixels of spacing between cards is the 314 that cardOffset
        // multiplies by the index. Change the three together: the card at index 2 is scrolled to
        // 628.
        setFixedWidth(300);
        setCursor(Qt::PointingHandCursor);
        auto* layout = new QVBoxLayout(this);
        auto* title = new QLabel(QStringLiteral("قالب ") + QString::number(index + 1));
        title->setObjectName(QStringLiteral("templateTitle"));
        layout->addWidget(title);
        auto* area = new QScrollArea;
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        auto* text = new QLabel(PlaceholderTextEdit::shownForm(content));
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
    // The widgets must exist before loadTemplates, which writes to the editor, the card row and
    // the stack.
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

    // Index 0 is the busy label and index 1, added at the end, the real content. loadTemplates
    // switches by number, so the order of the two addWidget calls matters.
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
    _editor = new PlaceholderTextEdit;
    _editor->setFrameShape(QFrame::NoFrame);
    _editor->setLayoutDirection(Qt::RightToLeft);
    // Room for nine lines of text plus 16 pixels: at a line spacing of 20 that is 196.
    _editor->setFixedHeight(_editor->fontMetrics().lineSpacing() * 9 + 16);
    connect(_editor, &PlaceholderTextEdit::storedTextEdited, this,
            &SmsTemplateSelectorPage::saveCurrentTemplate);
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
    // The help entries and the placeholder lines are shown alike, one wrapped label each, in list
    // order.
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
    // With no active row the first template is taken; with several, the first active one.
    _selected = 0;
    for (int i = 0; i < _templates.size(); ++i) {
        if (_templates[i].isActive == 1) {
            _selected = i;
            break;
        }
    }
    _editor->setStoredText(_templates[_selected].content);
    _rebuildCards();
    _stack->setCurrentIndex(1);
    // The scroll bar gets its real range only once the new cards are laid out. Scrolling at once
    // would clamp the target to the old range, so the call waits for the event loop; with the page
    // as context it is dropped if the page goes away first.
    QTimer::singleShot(0, this, [this] { _scrollToSelected(); });
}

void SmsTemplateSelectorPage::setActiveTemplate(int index) {
    if (index < 0 || index >= _templates.size()) {
        return;
    }
    SmsTemplate& chosen = _templates[index];
    // The store comes first: when the template has no id or the write fails, the flags, the
    // selection and the editor all stay as they were.
    if (!chosen.id || !SmsTemplateStore(_db).setActiveTemplate(*chosen.id)) {
        return;
    }
    // Clearing every flag before setting one leaves a single active template in the page's copy.
    for (SmsTemplate& t : _templates) {
        t.isActive = 0;
    }
    chosen.isActive = 1;
    // Set before the editor gets its new text, so a save that runs from here on goes to the chosen
    // template and not to the one just left.
    _selected = index;
    _editor->setStoredText(chosen.content);
    _rebuildCards();
    _scrollToSelected();
}

void SmsTemplateSelectorPage::saveCurrentTemplate() {
    // _selected is 0 even while no template is loaded; the upper bound is what keeps an edit from
    // indexing an empty list.
    if (_selected < 0 || _selected >= _templates.size()) {
        return;
    }
    SmsTemplate& current = _templates[_selected];
    // The page's copy is changed before the write, so choosing another card and coming back shows
    // the edited text. The cards are not rebuilt here: the card takes up the new text at the next
    // _rebuildCards.
    current.content = editedText();
    // A failed write keeps the page's text; the row keeps its old one.
    (void)SmsTemplateStore(_db).updateTemplate(current);
}

void SmsTemplateSelectorPage::_rebuildCards() {
    while (QLayoutItem* item = _cardsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Each card captures its own index, which stays right because the whole row is rebuilt from
    // _templates in the same order.
    for (int i = 0; i < _templates.size(); ++i) {
        _cardsLayout->addWidget(new TemplateCard(i, _templates[i].content, i == _selected,
                                                 [this, i] { setActiveTemplate(i); }));
    }
    // The stretch is one of the items taken out above, so it has to be added again; it takes the
    // spare width when there are few cards.
    _cardsLayout->addStretch(1);
}

void SmsTemplateSelectorPage::_scrollToSelected() {
    QScrollBar* bar = _cardsArea->horizontalScrollBar();
    // In a right-to-left area the value counts from the right end, where the first card is.
    const int target = cardOffset();
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(400);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    // The last cards often cannot reach the edge: with a maximum of 600, index 3 asks for 942 and
    // stops at 600.
    animation->setEndValue(std::clamp(target, bar->minimum(), bar->maximum()));
    // The animation deletes itself when it ends; the page as its parent deletes it if the page
    // closes earlier.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QString SmsTemplateSelectorPage::editedText() const {
    return _editor->storedText();
}
