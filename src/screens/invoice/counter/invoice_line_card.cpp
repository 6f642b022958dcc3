/*
 * Shows one row of the cart held by SearchedBarcodeState and turns clicks, typing and menu choices
 * into calls on that state. The card stores a row number and no pointer to the line; _line() looks
 * the line up each time it is needed, and a row outside the cart gives null. refresh() copies the
 * line's values into the labels and skips the work when nothing it recorded has changed. A card
 * can be reused: showLine() points it at another row, swaps the picture and forces a full refresh.
 * Answers from the edit dialogs go straight to the state, not through the card.
 */
#include "screens/invoice/counter/invoice_line_card.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "components/app_context_menu_region.h"
#include "components/network_image_with_loader.h"
#include "components/show_message.h"
#include "components/number_entry.h"
#include "screens/invoice/counter/line_edit_dialog.h"
#include "services/searched_barcode_state.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/json_number.h"
#include "util/money_text.h"

namespace {

// NoFocus leaves the keyboard focus where it was when the button is clicked, so pressing plus or
// minus does not end an edit in the quantity field.
QToolButton* roundButton(const QString& icon, const QString& name, const QColor& colour,
                         QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(materialIcon(icon, IconStyle::Round, 20, colour));
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

InvoiceLineCard::InvoiceLineCard(SearchedBarcodeState& state, int row, QWidget* parent)
    : QFrame(parent), _state(state), _row(row) {
    setObjectName(QStringLiteral("invoiceLineCard"));
    const ThemeColors& c = AppTheme::current().colors;
    // Its look comes from the panel's style sheet (one sheet for every card).
    const StoreProducts* line = _line();
    // The product id is kept beside the row because removal goes by id. It is 0 when the row has
    // no line.
    _productId = line ? line->id : 0;

    auto* outer = new QHBoxLayout(this);
    // Kept as a member so that _placePicture() can add the picture later.
    _outer = outer;
    outer->setContentsMargins(10, 8, 10, 8);

    auto* body = new QVBoxLayout;
    body->setSpacing(4);
    _name = new QLabel(this);
    _name->setObjectName(QStringLiteral("lineName"));
    QFont bold = _name->font();
    bold.setBold(true);
    _name->setFont(bold);
    // A label's minimum width normally follows its text; a fixed 80 lets a long name give way in a
    // narrow window.
    _name->setMinimumWidth(80);
    body->addWidget(_name);

    auto* stockRow = new QHBoxLayout;
    _stock = new QLabel(this);
    _stock->setObjectName(QStringLiteral("lineStock"));
    _badge = new QLabel(this);
    _badge->setObjectName(QStringLiteral("lineDiscountBadge"));
    _badge->setAutoFillBackground(true);
    QPalette badgePalette = _badge->palette();
    badgePalette.setColor(QPalette::Window, c.warning);
    badgePalette.setColor(QPalette::WindowText, Qt::white);
    _badge->setPalette(badgePalette);
    _badge->setContentsMargins(8, 1, 8, 1);
    _pastPriceLabel = new QLabel(QStringLiteral("قیمت قبلی"), this);
    _pastPrice = new QCheckBox(this);
    _pastPrice->setObjectName(QStringLiteral("linePastPrice"));
    _pastPrice->setFocusPolicy(Qt::NoFocus);
    // clicked comes from the user and not from setChecked(), so refresh() can set the box without
    // toggling the price again.
    connect(_pastPrice, &QCheckBox::clicked, this, [this] { _state.togglePastPrice(_row); });
    stockRow->addWidget(_stock);
    stockRow->addWidget(_badge);
    stockRow->addStretch(1);
    stockRow->addWidget(_pastPriceLabel);
    stockRow->addWidget(_pastPrice);
    body->addLayout(stockRow);

    auto* figures = new QHBoxLayout;
    _buy = new QLabel(this);
    _sell = new QLabel(this);
    _total = new QLabel(this);
    _buy->setObjectName(QStringLiteral("lineBuy"));
    _sell->setObjectName(QStringLiteral("lineSell"));
    _total->setObjectName(QStringLiteral("lineTotal"));
    _total->setFont(bold);
    QPalette totalPalette = _total->palette();
    totalPalette.setColor(QPalette::WindowText, c.primary);
    _total->setPalette(totalPalette);
    figures->addWidget(_buy);
    figures->addWidget(_sell);
    figures->addWidget(_total);
    figures->addStretch(1);
    body->addLayout(figures);

    _weight = new QLabel(this);
    _weight->setObjectName(QStringLiteral("lineWeight"));
    QPalette weightPalette = _weight->palette();
    weightPalette.setColor(QPalette::WindowText, c.success);
    _weight->setPalette(weightPalette);
    body->addWidget(_weight);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(2);
    auto* minus = roundButton(QStringLiteral("remove_circle_outline"), QStringLiteral("lineMinus"),
                              c.icon, this);
    _quantity = new QLineEdit(this);
    _quantity->setObjectName(QStringLiteral("lineQuantity"));
    _quantity->setFixedWidth(65);
    _quantity->setAlignment(Qt::AlignCenter);
    _quantity->setLayoutDirection(Qt::LeftToRight);
    auto* plus =
        roundButton(QStringLiteral("add_circle_outline"), QStringLiteral("linePlus"), c.icon, this);
    auto* remove =
        roundButton(QStringLiteral("delete_outline"), QStringLiteral("lineDelete"), c.danger, this);
    controls->addStretch(1);
    controls->addWidget(minus);
    controls->addWidget(_quantity);
    controls->addWidget(plus);
    controls->addWidget(remove);
    // The row is read at the time of the click, so the button acts on the line the card shows
    // then, even after showLine() moved it.
    connect(minus, &QToolButton::clicked, this, [this] { _state.decreaseQuantity(_row); });
    connect(plus, &QToolButton::clicked, this, [this] { _state.increaseQuantity(_row); });
    // Removal goes by the stored product id rather than by the row, unlike the two buttons above.
    connect(remove, &QToolButton::clicked, this, [this] { _state.removeLine(_productId); });
    // The number entry writes Persian digits as ASCII and refuses letters, signs and figures
    // beyond the largest quantity as they are typed; the rule follows the line's unit.
    // The hold is the line's (a count above the stock is counted as the stock, not as typed):
    // the card shows it and tells the line when the person's key was refused or their edit ended
    // it.
    NumberEntry* entry = NumberEntry::attach(_quantity, numberentry::count());
    // Passes a new or ended hold on to the line in the cart. refresh() later reads it back from
    // there, so it survives the card being reused for another row.
    connect(entry, &NumberEntry::holdChanged, this, [this](const std::optional<QString>& message) {
        _state.setQuantityHold(_row, message);
    });
    // textEdited leaves out setText(), so the text written by refresh() does not return to the
    // state as if typed.
    connect(_quantity, &QLineEdit::textEdited, this,
            [this](const QString& text) { _state.quantityTextEdited(_row, text); });
    // Fires on Enter and when the field loses focus. The line is looked up again after the state
    // has finished the edit, since the cart may have changed. The settled text is written here
    // because refresh() leaves a focused field alone, and Enter keeps the focus.
    connect(_quantity, &QLineEdit::editingFinished, this, [this] {
        _state.quantityEditFinished(_row);
        if (const StoreProducts* l = _line()) {
            _quantity->setText(l->quantityText);
        }
    });

    auto* right = new QWidget;
    right->setLayout(body);
    auto* controlsBox = new QWidget(this);
    controlsBox->setLayout(controls);
    outer->addWidget(controlsBox, 0, Qt::AlignVCenter);

    // A right click or long press on the card opens the line's menu.
    auto* region = new AppContextMenuRegion(
        right,
        [this]() {
            // The line is looked up when the menu entries are built, so the wording for weight or
            // count fits the line shown at that moment. Without a line the count wording is used.
            const StoreProducts* l = _line();
            const bool weighed = l && SearchedBarcodeState::isWeighed(*l);
            const QColor danger = AppTheme::current().colors.danger;
            return QList<ContextMenuItemOption>{
                {QStringLiteral("edit_qty"),
                 weighed ? QStringLiteral("تغییر وزن کالا") : QStringLiteral("تغییر تعداد کالا"),
                 materialIcon(QStringLiteral("edit")),
                 {}},
                {QStringLiteral("edit_off"),
                 QStringLiteral("تنظیم درصد تخفیف"),
                 materialIcon(QStringLiteral("percent")),
                 {}},
                {QStringLiteral("edit_price"),
                 QStringLiteral("تغییر قیمت فروش واحد"),
                 materialIcon(QStringLiteral("sell")),
                 {}},
                ContextMenuItemOption::divider(),
                {QStringLiteral("copy_barcode"),
                 QStringLiteral("کپی بارکد کالا"),
                 materialIcon(QStringLiteral("qr_code")),
                 {}},
                {QStringLiteral("copy_name"),
                 QStringLiteral("کپی نام کالا"),
                 materialIcon(QStringLiteral("content_copy")),
                 {}},
                ContextMenuItemOption::divider(),
                {QStringLiteral("remove_item"), QStringLiteral("حذف از فاکتور"),
                 materialIcon(QStringLiteral("delete_outline"), IconStyle::Outlined, 24, danger),
                 QStringLiteral("Del"), true},
            };
        },
        [this](const QVariant& value) { choose(value.toString()); });
    // The controls are already in the layout, so index 0 puts the text area before them, and its
    // stretch of 1 gives it the spare width.
    outer->insertWidget(0, region, 1);
    // Comes after the text area was inserted, because the picture also goes in at index 0 and has
    // to end up in front.
    _placePicture();
    refresh();
}

// Reuses the card for another row without building its widgets again. A row outside the cart drops
// the picture and sets the id to 0, but leaves the labels as they were, since refresh() returns
// early.
void InvoiceLineCard::showLine(int row) {
    _row = row;
    const StoreProducts* line = _line();
    _productId = line ? line->id : 0;
    _placePicture();
    // Shown does not record the name or the unit, so comparing with the previous line's values
    // could skip a needed update. A blank record starts the comparison afresh.
    _shown = Shown{};
    refresh();
}

void InvoiceLineCard::_placePicture() {
    const StoreProducts* line = _line();
    const QString image = line ? line->image : QString();
    // The same address keeps the present widget, so refreshing or reusing a card for the same
    // image does not build a new loader.
    if (image == _pictureUrl) {
        return;
    }
    // Deleting a widget also takes it out of its layout. The pointer is cleared right after,
    // because a line without an image creates no replacement.
    delete _picture;
    _picture = nullptr;
    _pictureUrl = image;
    if (!image.isEmpty()) {
        auto* picture = new NetworkImageWithLoader(ImageFit::Cover, image, this);
        picture->setFixedSize(50, 50);
        picture->setCornerRadius(10);
        _picture = picture;
        _outer->insertWidget(0, picture, 0, Qt::AlignTop);
    }
}

// The pointer leads into the state's list and holds until the cart changes, so callers fetch it
// anew and do not store it. In a cart of three lines, row 3 and row -1 both give null.
const StoreProducts* InvoiceLineCard::_line() const {
    const QList<StoreProducts>& cart = _state.cartItems();
    return _row >= 0 && _row < cart.size() ? &cart.at(_row) : nullptr;
}

QString InvoiceLineCard::weightText(double quantity) {
    return moneytext::weight(quantity);
}

// Safe to call often: the values are gathered first, and the labels are touched when at least one
// differs. A value newly shown on the card belongs in Shown too, or its changes can go unnoticed.
void InvoiceLineCard::refresh() {
    const StoreProducts* line = _line();
    if (!line) {
        return;
    }
    const Shown now{line->id,
                    line->pSaleCount,
                    line->pCount,
                    line->finalPrice,
                    line->price,
                    line->pastPrice,
                    line->off,
                    line->activePastPrice,
                    line->quantityText,
                    _state.usePastPrice(),
                    _state.invoiceFrozen()};
    if (now == _shown) {
        // The hold is not part of Shown, so it is brought up to date even when everything else is
        // unchanged.
        NumberEntry::holdAs(_quantity, line->quantityHold);
        return;
    }
    _shown = now;
    // Two limits apply: at most 45 characters, then an ellipsis if those are wider than 320
    // pixels. The tooltip keeps the full name.
    const QString name = line->name.size() > 45 ? line->name.left(45) : line->name;
    _name->setText(_name->fontMetrics().elidedText(name, Qt::ElideRight, 320));
    _name->setToolTip(line->name);
    _stock->setText(QStringLiteral("موجودی: ") + moneytext::quantity(line->pCount) +
                    QLatin1Char(' ') + line->unit);
    _badge->setVisible(line->off > 0);
    _badge->setText(QString::number(line->off) + QStringLiteral("% تخفیف"));
    // The old price needs both the setting in the state and a past price above zero; the box and
    // its label appear and vanish together.
    const bool pastShown = _state.usePastPrice() && line->pastPrice > 0;
    _pastPrice->setVisible(pastShown);
    _pastPriceLabel->setVisible(pastShown);
    _pastPrice->setChecked(line->activePastPrice == 1);
    _buy->setText(QStringLiteral("خرید واحد: ") +
                  moneytext::toman(double(_state.unitProductionPrice(*line))));
    _sell->setText(QStringLiteral("فروش واحد: ") +
                   moneytext::toman(double(_state.unitPrice(*line))));
    _total->setText(QStringLiteral("جمع کل: ") + moneytext::toman(line->finalPrice));
    const bool weighed = SearchedBarcodeState::isWeighed(*line);
    _weight->setVisible(weighed);
    if (weighed) {
        _weight->setText(weightText(line->pSaleCount) + QStringLiteral("   واحد وزن: کیلو"));
    }
    numberentry::Rule rule = numberentry::quantity(weighed);
    rule.min = 0;  // a cleared field on its way to a new count stands; the cart reads it
    NumberEntry::attach(_quantity, rule);
    // While the field has focus its text belongs to the person typing. Writing the cart's text
    // there could replace a half-typed figure; the editingFinished handler settles it afterwards.
    if (!_quantity->hasFocus() && _quantity->text() != line->quantityText) {
        _quantity->setText(line->quantityText);
    }
    const bool frozen = _state.invoiceFrozen();
    // Read-only stops typing but still lets the quantity be selected and copied.
    _quantity->setReadOnly(frozen);
    // The line's hold, whatever the card showed before (a rebuilt or reused card).
    NumberEntry::holdAs(_quantity, line->quantityHold);
}

// Handles the value of the chosen menu entry. The three edits open a dialog and finish in its
// callback, while copying and removing act at once. A value not listed does nothing.
void InvoiceLineCard::choose(const QString& value) {
    const StoreProducts* line = _line();
    if (!line) {
        return;
    }
    // A copy, because the pointer from _line() would dangle if the cart changed while the texts
    // below are still being used.
    const StoreProducts copy = *line;
    // Captured by value so that the callbacks do not need the card, which may show another line or
    // be gone when the answer comes. The answer applies to this row number.
    const int row = _row;
    // The dialogs belong to the window: their answer reaches the counter only while it lives.
    const QPointer<SearchedBarcodeState> state = &_state;
    QWidget* context = window();
    if (value == QLatin1String("edit_qty")) {
        const bool weighed = SearchedBarcodeState::isWeighed(copy);
        // The total in the note adds what this line already takes to pCount: 37 with 3 on the line
        // reads 40, the most the line could hold.
        LineEditDialog::Options o;
        o.icon = QStringLiteral("edit");
        o.title = QStringLiteral("ویرایش تعداد / وزن (") + copy.name + QLatin1Char(')');
        // Counted stock reads whole ("40"), as the bound message writes it.
        o.note = QStringLiteral("واحد: ") + copy.unit + QStringLiteral(" | موجودی کل: ") +
                 moneytext::quantity(copy.pCount + copy.pSaleCount);
        o.label = (weighed ? QStringLiteral("وزن (") : QStringLiteral("تعداد (")) + copy.unit +
                  QLatin1Char(')');
        // A weight keeps its fraction, such as 1.25; a count is cut to a whole number, so 3.0 is
        // offered as "3".
        o.value = weighed ? jsonnum::realText(copy.pSaleCount)
                          : QString::number(qint64(std::trunc(copy.pSaleCount)));
        o.confirmText = QStringLiteral("تایید و اعمال");
        // The rule is used unchanged here. The card's own field lowers the minimum to 0 to let an
        // emptied field stand, which this dialog does not do.
        o.rule = numberentry::quantity(weighed);
        LineEditDialog::ask(context, o, [state, row](const QString& text) {
            // An answer that arrives after the state was destroyed is dropped.
            if (state) {
                state->applyQuantityDialogText(row, text);
            }
        });
    } else if (value == QLatin1String("edit_off")) {
        LineEditDialog::Options o;
        o.icon = QStringLiteral("percent");
        o.title = QStringLiteral("درصد تخفیف کالا (") + copy.name + QLatin1Char(')');
        o.label = QStringLiteral("درصد تخفیف (۰ الی ۱۰۰)");
        o.suffix = QStringLiteral("%");
        o.value = QString::number(copy.off);
        o.confirmText = QStringLiteral("ثبت تخفیف");
        // Percentages offered as ready choices; 0 takes the discount off again.
        o.quickChoices = {0, 5, 10, 15, 20, 30, 50};
        o.rule = numberentry::percent();
        LineEditDialog::ask(context, o, [state, row](const QString& text) {
            if (state) {
                state->applyDiscountText(row, text);
            }
        });
    } else if (value == QLatin1String("edit_price")) {
        LineEditDialog::Options o;
        o.icon = QStringLiteral("sell");
        o.title = QStringLiteral("تغییر قیمت فروش واحد (") + copy.name + QLatin1Char(')');
        // The purchase price is shown for comparison while the field itself starts with the
        // present sale price.
        o.note = QStringLiteral("قیمت خرید: ") + moneytext::groupDigits(copy.productionPrice) +
                 QStringLiteral(" تومان");
        o.label = QStringLiteral("قیمت فروش (تومان)");
        o.value = QString::number(copy.price);
        o.confirmText = QStringLiteral("ثبت قیمت");
        o.rule = numberentry::toman(false);
        LineEditDialog::ask(context, o, [state, row](const QString& text) {
            if (state) {
                state->applyPriceText(row, text);
            }
        });
    } else if (value == QLatin1String("copy_barcode")) {
        // Without a barcode the clipboard is left untouched, so an earlier copy is not replaced by
        // empty text.
        if (copy.kID.isEmpty()) {
            showError(this, QStringLiteral("کالا بارکد ندارد"), 2);
        } else {
            QApplication::clipboard()->setText(copy.kID);
            showSuccess(this, QStringLiteral("بارکد کپی شد: ") + copy.kID, 2);
        }
    } else if (value == QLatin1String("copy_name")) {
        // Copies the full name, not the shortened one on the label.
        QApplication::clipboard()->setText(copy.name);
        showSuccess(this, QStringLiteral("نام کالا کپی شد"), 2);
    } else if (value == QLatin1String("remove_item")) {
        // Uses the id of the line copied above and asks no question first.
        _state.removeLine(copy.id);
    }
}
