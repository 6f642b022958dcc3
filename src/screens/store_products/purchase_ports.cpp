/*
 * Fills in the outside calls a purchase screen relies on and offers the small widgets its parts
 * are built from. completed returns a copy in which empty ports get working versions, with
 * confirmSheet as the one that asks a yes or no question. The widget helpers mark their results
 * with object names and properties, and styleScreen, applied to a screen around them, turns those
 * marks into colours and borders. moneyStart and moneyValue are the two directions between a
 * stored price and the text of a money field.
 */
#include "screens/store_products/purchase_ports.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/jalali_date_picker.h"
#include "components/thousands_separator_input_formatter.h"
#include "constants.h"
#include "platform/clock.h"
#include "providers/connecting_state.h"
#include "route/navigator.h"
#include "providers/access_gate.h"
#include "screens/auth/auth_ports.h"
#include "screens/store_products/add_new_store_product.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "components/number_entry.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The add-product form's height as a share of the window, as the product list opens it.
constexpr qreal kAddProductHeightShare = 0.92;

// Both buttons only close the sheet; the answer is read from the value it closes with. The confirm
// button sends true, and a close without a value counts as a no.
void confirmSheet(QWidget* context, const QString& icon, const QString& title, const QString& text,
                  const QString& confirmText, std::function<void(bool)> done) {
    auto* view = new QWidget;
    view->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(24, 16, 24, 16);
    auto* head = new QLabel(view);
    auto* titleLabel = new QLabel(title, view);
    titleLabel->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    auto* body = new QLabel(text, view);
    body->setWordWrap(true);
    auto* row = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("انصراف"), view);
    cancel->setProperty("variant", QStringLiteral("outlined"));
    auto* ok = new QPushButton(confirmText, view);
    ok->setObjectName(QStringLiteral("confirmButton"));
    row->addWidget(cancel, 1);
    row->addWidget(ok, 1);
    column->addWidget(head, 0, Qt::AlignHCenter);
    column->addWidget(titleLabel, 0, Qt::AlignHCenter);
    column->addWidget(body);
    column->addStretch(1);
    column->addLayout(row);
    // The colour is painted into the pixmap and cannot come from a style sheet, so the icon is
    // drawn when the theme hands over its colours.
    AppTheme::whenApplied(head, [head, icon](const ThemeColors& c) {
        head->setPixmap(materialIcon(icon, IconStyle::Round, 36, c.primary).pixmap(36, 36));
    });
    QObject::connect(cancel, &QPushButton::clicked, view,
                     [view] { CustomModalBottomSheet::closeEnclosing(view); });
    QObject::connect(ok, &QPushButton::clicked, view,
                     [view] { CustomModalBottomSheet::closeEnclosing(view, true); });
    BottomSheetOptions options;
    options.height = 260;
    customModalBottomSheet(
        context, view,
        [done = std::move(done)](const QVariant& result) {
            // Checks for an empty callback first, since calling one throws.
            if (done)
                done(result.isValid() && result.toBool());
        },
        options);
}

}  // namespace

// Works on a copy, so the original ports stay as they were. The bus is not filled here: it may
// remain null in the copy, and busRef picks the fallback at each call.
PurchasePorts PurchasePorts::completed(DB& db) const {
    PurchasePorts p = *this;
    if (!p.isOnline)
        p.isOnline = [](QWidget* w) {
            const ConnectingState* state = connectingStateOf(w);
            // A widget with no connection state counts as offline.
            return state && state->online();
        };
    if (!p.products)
        p.products = [](QWidget* w) -> NotifierStoreProducts* {
            const RootHolderLookup& lookup = rootHolderLookup();
            // The lookup is itself a hook that may be unset, so users of this port must be ready
            // for nullptr.
            return lookup.products ? lookup.products(w ? w->window() : nullptr) : nullptr;
        };
    if (!p.storeType)
        p.storeType = [] { return constants::user().status.value_or(QString()); };
    if (!p.openAddProduct)
        // The add form through its one opener, which checks the device's add-product right.
        p.openAddProduct = [&db](QWidget* c, std::function<void(const QVariant&)> done) {
            // When the right is refused, `done` is not called, so the caller must not depend on an
            // answer.
            if (!accessgate::allow(c, GatedAction::PurchaseNewProduct)) {
                return;
            }
            openAddStoreProduct(db, c, kAddProductHeightShare, std::move(done));
        };
    if (!p.pickDate)
        p.pickDate = [](QWidget* c, std::function<void(std::optional<QDate>)> done) {
            // Opens on today's date, with the choice limited to Jalali 1385/8/1 through 1450/9/1.
            showJalaliDatePicker(c, Clock::system().now().date(),
                                 JalaliDatePicker::fromJalali(1385, 8, 1),
                                 JalaliDatePicker::fromJalali(1450, 9, 1), std::move(done));
        };
    if (!p.confirm)
        p.confirm = confirmSheet;
    if (!p.close)
        p.close = [](QWidget* screen, const QVariant& value) {
            // An enclosing sheet is tried first and receives the value. Only when there is none
            // does the navigator go back, and then the value is not passed on.
            if (CustomModalBottomSheet::closeEnclosing(screen, value))
                return;
            if (Navigator* navigator = Navigator::of(screen))
                navigator->requestBack();
        };
    return p;
}

SafeBackgroundService& PurchasePorts::busRef() const {
    return bus ? *bus : constants::newService();
}

namespace purchaseui {

// The sheet is set on the screen and so reaches its descendants, which are picked out by the name
// "purchaseCard" and the properties "muted", "bold" and "rule". Renaming one of these here or in a
// helper leaves the widgets plain. HexArgb keeps the alpha of the theme's colours, which the
// default colour name drops.
void styleScreen(QWidget* screen) {
    AppTheme::whenApplied(screen, [screen](const ThemeColors& c) {
        screen->setStyleSheet(
            QStringLiteral("QFrame#purchaseCard { background: %1; border: 1px solid %2; "
                           "border-radius: 14px; }"
                           "QLabel[muted=\"true\"] { color: %3; }"
                           "QLabel[bold=\"true\"] { font-weight: bold; }"
                           "QFrame[rule=\"true\"] { background: %2; border: none; }")
                .arg(c.surface.name(QColor::HexArgb), c.divider.name(QColor::HexArgb),
                     c.bodyMedium.name(QColor::HexArgb)));
    });
}

QFrame* card(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("purchaseCard"));
    return frame;
}

QLabel* mutedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Set at creation because Qt matches property selectors when it polishes a widget; changing
    // the property later needs a repolish to show.
    label->setProperty("muted", true);
    return label;
}

QLabel* boldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("bold", true);
    return label;
}

QToolButton* iconButton(const QString& icon, const QString& tip, QWidget* parent, bool danger) {
    auto* button = new QToolButton(parent);
    button->setToolTip(tip);
    button->setMinimumSize(34, 34);
    button->setAutoRaise(true);
    // `danger` picks the warning colour in place of the primary one, as for the delete button of a
    // purchase line.
    AppTheme::whenApplied(button, [button, icon, danger](const ThemeColors& c) {
        button->setIcon(materialIcon(icon, IconStyle::Round, 22, danger ? c.danger : c.primary));
    });
    return button;
}

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    return label;
}

QLineEdit* moneyField(const QString& hint, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    NumberEntry::attach(field, numberentry::toman());
    return field;
}

// Looks through the line edits at any depth of `form` for one with a held message, shows that
// message at the field and stops, so one message appears per call. Fields inside `switchedOff` are
// skipped; with nullptr none are. A field passed as `switchedOff` itself is still checked, as a
// widget is not its own ancestor.
bool anyHeldOutside(QWidget* form, const QWidget* switchedOff) {
    for (QLineEdit* field : form->findChildren<QLineEdit*>()) {
        if (switchedOff && switchedOff->isAncestorOf(field))
            continue;
        if (const std::optional<QString> held = NumberEntry::heldMessage(field)) {
            NumberEntry::say(field, *held);
            return true;
        }
    }
    return false;
}

// "1,250,000" loses its commas and becomes 1250000. Empty text or text that is no number gives 0,
// so a caller cannot tell a blank field from a typed zero.
qint64 moneyValue(const QLineEdit* field) {
    QString t = field->text();
    t.remove(QLatin1Char(','));
    return t.toLongLong();
}

// Zero and negative prices become empty text, which lets the field's hint show; moneyValue reads
// that back as 0.
QString moneyStart(qint64 price) {
    return price < 1 ? QString() : ThousandsSeparatorInputFormatter::formatNumber(price);
}

void openSheet(QWidget* context, QWidget* view, double heightFactor,
               std::function<void(const QVariant&)> closed) {
    BottomSheetOptions options;
    // The height is taken once, on opening: a window 900 high and a factor of 0.5 give 450.
    // Without a context the options keep their default.
    if (context && context->window())
        options.height = context->window()->height() * heightFactor;
    customModalBottomSheet(
        context, view,
        [closed = std::move(closed)](const QVariant& value) {
            if (closed)
                closed(value);
        },
        options);
}

namespace {

// Turns a left-button release inside a widget into a call, for widgets that have no click signal.
// Letting go outside cancels: on a widget 100 wide, a release at x = 120 does nothing. Being a
// child of the widget, the filter is destroyed with it.
class TapFilter : public QObject {
public:
    TapFilter(QWidget* widget, std::function<void()> tapped)
        : QObject(widget), _widget(widget), _tapped(std::move(tapped)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _widget && event->type() == QEvent::MouseButtonRelease) {
            // The cast is valid because the event type was checked just above.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton &&
                _widget->rect().contains(mouse->position().toPoint()) && _tapped)
                _tapped();
        }
        // Lets the event go on, so the widget still handles the release itself.
        return false;
    }

private:
    QWidget* _widget;
    std::function<void()> _tapped;
};

}  // namespace

// Each call adds another filter, so calling this twice on one widget runs both callbacks on a tap.
void onTap(QWidget* widget, std::function<void()> tapped) {
    widget->installEventFilter(new TapFilter(widget, std::move(tapped)));
}

TapCard::TapCard(std::function<void()> tapped, QWidget* parent)
    : QFrame(parent), _tapped(std::move(tapped)) {
    setCursor(Qt::PointingHandCursor);
    // The same name card() sets, so styleScreen's QFrame#purchaseCard rule dresses this subclass
    // as well.
    setObjectName(QStringLiteral("purchaseCard"));
}

void TapCard::mouseReleaseEvent(QMouseEvent* event) {
    // The callback runs before the base handler, so it must not delete the card directly;
    // deleteLater keeps the card alive until the event is finished.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        _tapped)
        _tapped();
    QFrame::mouseReleaseEvent(event);
}

}  // namespace purchaseui
