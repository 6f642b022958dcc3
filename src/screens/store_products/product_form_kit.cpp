/*
 * Builds the shared pieces of the product forms: framed text fields, cards, a header, a scrolling
 * body, the style sheet and a submit button that can give way to a spinner. The parts are tied
 * together by object names and dynamic properties: the builders set them, styleSheet selects on
 * them, and highlightFocused reads them to find a field's box, caption and icon. A stock sheet is
 * made in two steps, stockSheetFrame first and finishStockSheet after the caller has added its own
 * fields, because the second step wires up the fields that exist by then.
 */
#include "screens/store_products/product_form_kit.h"

#include "components/number_entry.h"

#include "components/show_message.h"
#include "components/splash_screen.h"
#include "components/thousands_separator_input_formatter.h"
#include "components/suggestion_list.h"
#include "providers/connecting_state.h"
#include "screens/auth/auth_ports.h"
#include "screens/store_products/add_new_store_product_rules.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/amount_bounds.h"
#include "util/digits.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace productform {

namespace {
// This name also appears in the selectors of styleSheet; changing it in one place alone stops the
// focus colours from applying.
const char* const kFocusedProperty = "focused";
const char* const kPreviousText = "previousText";
}  // namespace

// The callbacks keep the raw `filtered` and `shown` pointers, so both lists must live as long as
// the suggestion list can call back. `shown` links the callbacks: the first fills it and returns
// its size, and the row builder and the pick handler then look rows up in it by index.
SuggestionList* categorySuggestions(QLineEdit* field, std::function<QVariantList()> categories,
                                    QStringList* filtered, QStringList* shown) {
    auto* list = new SuggestionList(
        field,
        [field, categories, filtered, shown](const QString&) {
            // The previous `filtered` is handed back in as input, so the result can depend on the
            // last call as well as on the typed text.
            const QString typed = field->text();
            const QVariantList cache = categories();
            *filtered = addproduct::filterCategories(cache, typed, *filtered);
            *shown = addproduct::shownCategories(cache, typed, *filtered);
            return int(shown->size());
        },
        [shown](int index) -> QWidget* {
            // value() gives an empty string for an index outside the list, where at() would not
            // tolerate it.
            auto* label = new QLabel(shown->value(index));
            label->setContentsMargins(6, 6, 6, 6);
            return label;
        },
        QStringLiteral("دسته بندی یافت نشد"));
    QObject::connect(list, &SuggestionList::picked, field, [field, list, shown](int index) {
        field->setText(shown->value(index));
        list->close();
    });
    return list;
}

// A widget with no connection state to be found counts as offline.
bool windowIsOnline(QWidget* context) {
    const ConnectingState* state = connectingStateOf(context);
    return state && state->online();
}

void keepDigitsInput(QLineEdit* field) {
    // A barcode: digits only, as long as the longest code a scanner reads.
    NumberEntry::attach(field, numberentry::code(kMostBarcodeDigits));
}

void keepMoneyInput(QLineEdit* field) {
    NumberEntry::attach(field, numberentry::toman());
}

// For text set by the program. The field and its remembered text both get the same filtered
// string. setText emits textChanged before the property is updated, so a handler of that signal
// still sees the old remembered text.
void setMoneyText(QLineEdit* field, const QString& text) {
    const QString kept = addproduct::filterMoney(text, QString());
    field->setText(kept);
    field->setProperty(kPreviousText, kept);
}

QToolButton* iconButton(const QString& icon, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    button->setMinimumSize(40, 40);
    // The icon is drawn inside the theme callback because its colour is baked into the pixels; a
    // style sheet could not recolour it afterwards.
    AppTheme::whenApplied(button, [button, icon](const ThemeColors& colours) {
        button->setIcon(materialIcon(icon, IconStyle::Outlined, 24, colours.icon));
    });
    return button;
}

// `accent` picks the primary colour in place of the ordinary icon colour.
QLabel* iconLabel(const QString& icon, int size, QWidget* parent, bool accent) {
    auto* label = new QLabel(parent);
    AppTheme::whenApplied(label, [label, icon, size, accent](const ThemeColors& colours) {
        label->setPixmap(materialPixmap(icon, IconStyle::Outlined, size,
                                        accent ? colours.primary : colours.icon));
    });
    return label;
}

// The sheet must not have a layout yet, since a widget takes only one. Callers put fields into
// `column`, which scrolls; what they add to `outer` comes below the scroll area and stays in view,
// because the scroll area's stretch of 1 takes the spare height.
FormFrame formFrame(QWidget* sheet) {
    FormFrame frame;
    frame.outer = new QVBoxLayout(sheet);
    frame.outer->setContentsMargins(0, 0, 0, 0);
    frame.outer->setSpacing(0);
    auto* scroll = new QScrollArea(sheet);
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the body follow the width of the viewport; with the horizontal bar off, content would
    // otherwise be cut at the side.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget below takes ownership.
    frame.body = new QWidget;
    frame.body->setObjectName(QStringLiteral("formBody"));
    frame.column = new QVBoxLayout(frame.body);
    frame.column->setContentsMargins(16, 12, 16, 12);
    frame.column->setSpacing(12);
    scroll->setWidget(frame.body);
    frame.outer->addWidget(scroll, 1);
    return frame;
}

// The combo box ends up as a child of the returned holder, so the caller lays out the holder and
// not the box.
QWidget* unitField(QComboBox* box, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = new QLabel(QStringLiteral("واحد فروش"), holder);
    caption->setObjectName(QStringLiteral("fieldLabel"));
    box->setMinimumHeight(44);
    column->addWidget(caption);
    column->addWidget(box);
    return holder;
}

QFrame* card(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("formCard"));
    return frame;
}

QLabel* cardTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("cardTitle"));
    return label;
}

// Wraps an existing field in a box with an icon, an optional caption above and an optional `end`
// widget after it. The holder is created under the field's current parent, so the field needs its
// right parent before the call; it is then moved into the box. The caller adds the returned holder
// to a layout.
QWidget* cleanField(QLineEdit* field, const QString& icon, const QString& label, QWidget* end) {
    auto* holder = new QWidget(field->parentWidget());
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (!label.isEmpty()) {
        auto* caption = new QLabel(label, holder);
        caption->setObjectName(QStringLiteral("fieldLabel"));
        column->addWidget(caption);
        // Stored as QObject* because highlightFocused reads it back as exactly that type. Without
        // a caption the property stays unset and reads as null, which is skipped there.
        field->setProperty("captionLabel", QVariant::fromValue<QObject*>(caption));
    }
    auto* box = new QFrame(holder);
    box->setObjectName(QStringLiteral("fieldBox"));
    box->setMinimumHeight(44);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(10, 0, 6, 0);
    line->setSpacing(6);
    // The label has no picture yet; highlightFocused draws it from "iconName", so a form must run
    // that once before its icons appear.
    auto* mark = new QLabel(box);
    mark->setObjectName(QStringLiteral("fieldIcon"));
    mark->setProperty("iconName", icon);
    line->addWidget(mark);
    field->setParent(box);
    field->setFrame(false);
    // A name given earlier, such as "amountField", is kept so that lookups by name still work.
    field->setObjectName(field->objectName().isEmpty() ? QStringLiteral("cleanField")
                                                       : field->objectName());
    line->addWidget(field, 1);
    if (end) {
        end->setParent(box);
        line->addWidget(end);
    }
    column->addWidget(box);
    field->setProperty("fieldBox", QVariant::fromValue<QObject*>(box));
    field->setProperty("fieldIcon", QVariant::fromValue<QObject*>(mark));
    return holder;
}

// Brings every framed field under `root` in line with its present focus. It works from hasFocus()
// and not from an event, so it can be called at any time, including after a theme change.
void highlightFocused(QWidget* root) {
    const ThemeColors& c = AppTheme::current().colors;
    for (QLineEdit* field : root->findChildren<QLineEdit*>()) {
        auto* box = qobject_cast<QWidget*>(field->property("fieldBox").value<QObject*>());
        // A line edit that did not go through cleanField has no box and is left alone.
        if (!box) {
            continue;
        }
        const bool focused = field->hasFocus();
        for (QObject* part :
             {static_cast<QObject*>(box), field->property("captionLabel").value<QObject*>()}) {
            auto* widget = qobject_cast<QWidget*>(part);
            // A property never set reads as false, so an unfocused field costs nothing on the
            // first pass. Only a real change goes on to the restyling.
            if (widget && widget->property(kFocusedProperty).toBool() != focused) {
                widget->setProperty(kFocusedProperty, focused);
                // Qt does not re-evaluate property selectors when a dynamic property changes;
                // unpolish and polish make the style sheet rules apply again.
                widget->style()->unpolish(widget);
                widget->style()->polish(widget);
            }
        }
        if (auto* mark = qobject_cast<QLabel*>(field->property("fieldIcon").value<QObject*>())) {
            // Redrawn even when the focus is unchanged, since the theme colours may be what
            // changed.
            mark->setPixmap(materialPixmap(mark->property("iconName").toString(),
                                           IconStyle::Outlined, 22, focused ? c.primary : c.icon));
        }
    }
}

QWidget* sheetHeader(const QString& title, const QString& subtitle, std::function<void()> onBack,
                     QWidget* parent) {
    auto* header = new QFrame(parent);
    header->setObjectName(QStringLiteral("headerCard"));
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(10, 8, 10, 8);
    // In these right-to-left sheets the way back points to the right, hence the forward arrow.
    auto* back = iconButton(QStringLiteral("arrow_forward"), QStringLiteral("بازگشت"), header);
    back->setObjectName(QStringLiteral("backButton"));
    // The header is the connection's context, so the callback goes away with it. An empty `onBack`
    // leaves a button that does nothing.
    QObject::connect(back, &QToolButton::clicked, header, [onBack = std::move(onBack)] {
        if (onBack) {
            onBack();
        }
    });
    line->addWidget(back);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* heading = new QLabel(title, header);
    heading->setObjectName(QStringLiteral("headerTitle"));
    titles->addWidget(heading);
    if (!subtitle.isEmpty()) {
        auto* second = new QLabel(header);
        second->setObjectName(QStringLiteral("headerSubtitle"));
        // Keeps a product name that contains markup from being rendered as rich text.
        second->setTextFormat(Qt::PlainText);
        // A Latin name still starts at the right, under the title.
        second->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        // The small minimum and the Ignored policy stop a long name from widening the sheet. The
        // text is shortened once, to 520 pixels in the label's font at this moment, and is not cut
        // again on resize; the tooltip holds the full name.
        second->setMinimumWidth(10);
        second->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        second->setText(second->fontMetrics().elidedText(subtitle, Qt::ElideRight, 520));
        second->setToolTip(subtitle);
        titles->addWidget(second);
    }
    line->addLayout(titles, 1);
    return header;
}

// The arguments fill %1 to %9 by position, so their order must follow the numbers: %3 is the
// divider used for borders, %6 the primary colour used for focus. The selectors match the object
// names set by the builders above, so a renamed widget loses its style without any error.
QString styleSheet(const ThemeColors& c) {
    return QStringLiteral(
               "QWidget#formBody, QScrollArea#formScroll { background: %1; }"
               "QFrame#formCard, QFrame#headerCard { background: %2; border: 1px solid %3;"
               " border-radius: 14px; }"
               "QLabel#cardTitle { color: %4; font-weight: bold; }"
               "QLabel#headerTitle { color: %4; font-weight: bold; font-size: 16px; }"
               "QLabel#headerSubtitle, QLabel#muted { color: %5; }"
               "QLabel#fieldLabel { color: %5; }"
               "QLabel#fieldLabel[focused=\"true\"] { color: %6; }"
               "QFrame#fieldBox { background: %7; border: 1px solid %3; border-radius: 10px; }"
               "QFrame#fieldBox[focused=\"true\"] { background: %2; border: 1.5px solid %6; }"
               "QFrame#fieldBox QLineEdit { background: transparent; border: none; color: %8; }"
               "QFrame#submitBar { background: %2; border-top: 1px solid %3; }"
               "QFrame#closeBadge { background: %9; border-radius: 10px; }"
               "QLabel#propertyKey { color: %5; } QLabel#propertyValue { color: %8; }")
        .arg(cssColor(c.pageBackground), cssColor(c.surface), cssColor(c.divider),
             cssColor(c.title), cssColor(c.bodyMedium), cssColor(c.primary), cssColor(c.inputFill),
             cssColor(c.bodyLarge), cssColor(c.danger));
}

namespace {

// Redraws a form's field highlight whenever one of its fields gains or loses the focus.
class FocusHighlighter : public QObject {
public:
    // Parented to the form, so it is deleted with it and `_form` needs no separate guard.
    explicit FocusHighlighter(QWidget* form) : QObject(form), _form(form) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            highlightFocused(_form);
        }
        // False lets the event travel on; true would keep the field from handling its own focus
        // change.
        return false;
    }

private:
    QWidget* _form;
};

}  // namespace

// First half of a stock sheet: header, card and amount field. The caller may add more to `fields`
// or `column` and then calls finishStockSheet with the same sheet and frame, which supplies the
// style, the focus watching and the submit button.
StockSheetFrame stockSheetFrame(QWidget* sheet, const QString& title, const QString& name,
                                std::function<void()> onBack, const QString& amountHint,
                                const QString& amountIcon, const QString& amountCaption) {
    StockSheetFrame frame;
    // The sheet's first child, so it is gone before the fields lose their focus on the way out.
    frame.focusWatcher = new FocusHighlighter(sheet);
    sheet->setLayoutDirection(Qt::RightToLeft);
    frame.column = new QVBoxLayout(sheet);
    frame.column->setContentsMargins(16, 12, 16, 12);
    frame.column->setSpacing(10);
    frame.column->addWidget(sheetHeader(title, name, std::move(onBack), sheet));
    frame.box = card(sheet);
    frame.fields = new QVBoxLayout(frame.box);
    frame.fields->setContentsMargins(16, 12, 16, 12);
    frame.fields->setSpacing(8);
    // Created inside the card because cleanField builds its holder under the field's parent.
    frame.amount = new QLineEdit(frame.box);
    frame.amount->setObjectName(QStringLiteral("amountField"));
    frame.amount->setPlaceholderText(amountHint);
    // A count of pieces added or taken: bounded, refused beside the field when it does not read.
    NumberEntry::attach(frame.amount, numberentry::count());
    frame.fields->addWidget(cleanField(frame.amount, amountIcon, amountCaption));
    frame.column->addWidget(frame.box);
    return frame;
}

// Call this last: the search below reaches only the fields that exist now, and one added later
// would get neither the alignment nor the focus watcher.
BusyButton* finishStockSheet(QWidget* sheet, const StockSheetFrame& frame,
                             const QString& submitLabel) {
    // Takes up the spare height, so the button sits at the bottom of the sheet.
    frame.column->addStretch(1);
    auto* button = new BusyButton(submitLabel, sheet);
    button->button()->setObjectName(QStringLiteral("submitButton"));
    frame.column->addWidget(button);
    AppTheme::whenApplied(sheet, [sheet](const ThemeColors& colours) {
        sheet->setStyleSheet(styleSheet(colours));
        // The style sheet does not cover the icon pixmaps, so they are redrawn here in the new
        // colours.
        highlightFocused(sheet);
    });
    for (QLineEdit* field : sheet->findChildren<QLineEdit*>()) {
        // AlignAbsolute is needed because in a right-to-left layout Qt would mirror a plain
        // AlignRight to the left.
        field->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        field->installEventFilter(frame.focusWatcher);
    }
    // The amount is what the user came for: the caret waits there.
    QTimer::singleShot(0, frame.amount, [amount = frame.amount] { amount->setFocus(); });
    return button;
}

}  // namespace productform

// A two-page stack: page 0 is the button, page 1 a centred spinner. The first page added becomes
// the current one, so it starts as a button, and the order of the addWidget calls matters.
BusyButton::BusyButton(const QString& label, QWidget* parent) : QStackedWidget(parent) {
    _button = new QPushButton(label, this);
    _button->setMinimumHeight(46);
    _button->setCursor(Qt::PointingHandCursor);
    auto* waiting = new QWidget(this);
    auto* line = new QHBoxLayout(waiting);
    line->setContentsMargins(0, 0, 0, 0);
    line->addStretch(1);
    line->addWidget(new LoadingSpinner(waiting, 32));
    line->addStretch(1);
    addWidget(_button);
    addWidget(waiting);
    // One fixed height for both pages, so the form does not shift when they are swapped; it leaves
    // room for the button's minimum of 46.
    setFixedHeight(48);
}
