/*
 * Builds the widgets of one cart line once, in the constructor, and from then on only refills
 * them: refresh() reads the line again from the cart by its row and rewrites texts, visibility and
 * the previous-price box. The card keeps a reference to the cart and a row index, not a copy of
 * the line, so the cart has to outlive it and the index is checked at each refresh. Buttons, box
 * and quantity field emit signals that carry the row; nothing here changes the cart. A value
 * therefore goes out by signal, into the cart elsewhere, and comes back through refresh().
 */
#include "screens/invoice/table_orders/table_cart_line_card.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "components/network_image_with_loader.h"
#include "screens/invoice/counter/invoice_line_card.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/money_text.h"
#include "components/number_entry.h"

namespace {

// The object name also picks the colour: "lineDelete" gets the danger colour, other names the
// plain icon colour. Without a focus policy, a press leaves the keyboard focus where it was, for
// instance in the quantity field.
QToolButton* iconButton(const QString& icon, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    AppTheme::whenApplied(button, [button, icon, name](const ThemeColors& c) {
        const QColor colour = name == QLatin1String("lineDelete") ? c.danger : c.icon;
        button->setIcon(materialIcon(icon, IconStyle::Round, 20, colour));
    });
    return button;
}

// A name of 45 characters stays whole; one of 46 becomes its first 45 and an ellipsis.
QString cutName(const QString& name) {
    return name.size() > 45 ? name.left(45) + QStringLiteral("…") : name;
}

}  // namespace

TableCartLineCard::TableCartLineCard(const TableCart& cart, CartRules rules, int row,
                                     QWidget* parent)
    : QFrame(parent), _cart(cart), _rules(rules), _row(row) {
    setObjectName(QStringLiteral("tableCartLine"));
    const bool checkout = rules == CartRules::Checkout;
    // The row must exist when the card is made, since at() takes no index outside the list. Only
    // refresh() tolerates a row that has gone.
    const StoreProducts& line = cart.lines().at(row);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(10, 8, 10, 8);
    // The picture is set here once; refresh() does not touch it.
    if (checkout && !line.image.isEmpty()) {
        auto* picture = new NetworkImageWithLoader(ImageFit::Cover, line.image, this);
        picture->setFixedSize(50, 50);
        picture->setCornerRadius(10);
        outer->addWidget(picture, 0, Qt::AlignTop);
    }
    auto* body = new QVBoxLayout;
    body->setSpacing(4);
    outer->addLayout(body, 1);

    auto* top = new QHBoxLayout;
    _badge = new QLabel(this);
    _badge->setObjectName(QStringLiteral("lineDiscountBadge"));
    _name = new QLabel(cutName(line.name), this);
    _name->setObjectName(QStringLiteral("lineName"));
    top->addWidget(_badge);
    top->addWidget(_name, 1);
    // Outside the checkout _newBadge stays null, which is how refresh() knows to skip it. The same
    // holds for _added below.
    if (checkout) {
        _newBadge = new QLabel(QStringLiteral("سفارش جدید"), this);
        _newBadge->setObjectName(QStringLiteral("lineNewBadge"));
        top->addWidget(_newBadge);
    }
    body->addLayout(top);

    auto* stockRow = new QHBoxLayout;
    _stock = new QLabel(this);
    _stock->setObjectName(QStringLiteral("lineStock"));
    _pastPriceLabel = new QLabel(QStringLiteral("قیمت قبلی"), this);
    _pastPrice = new QCheckBox(this);
    _pastPrice->setObjectName(QStringLiteral("linePastPrice"));
    _pastPrice->setFocusPolicy(Qt::NoFocus);
    // clicked comes only from the person's press. The setChecked() in refresh() does not emit it,
    // so redrawing the box never reports a change back to the sheet.
    connect(_pastPrice, &QCheckBox::clicked, this, [this] { emit pastPriceClicked(_row); });
    stockRow->addWidget(_stock, 1);
    stockRow->addWidget(_pastPriceLabel);
    stockRow->addWidget(_pastPrice);
    body->addLayout(stockRow);

    if (checkout) {
        _added = new QLabel(this);
        _added->setObjectName(QStringLiteral("lineAdded"));
        body->addWidget(_added);
    }

    auto* figures = new QHBoxLayout;
    _buy = new QLabel(this);
    _sell = new QLabel(this);
    _total = new QLabel(this);
    _buy->setObjectName(QStringLiteral("lineBuy"));
    _sell->setObjectName(QStringLiteral("lineSell"));
    _total->setObjectName(QStringLiteral("lineTotal"));
    figures->addWidget(_buy);
    figures->addWidget(_sell);
    figures->addWidget(_total);
    figures->addStretch(1);
    body->addLayout(figures);

    auto* weightRow = new QHBoxLayout;
    _weight = new QLabel(this);
    _weight->setObjectName(QStringLiteral("lineWeight"));
    _weightNote = new QLabel(QStringLiteral("واحد وزن: کیلو"), this);
    weightRow->addWidget(_weight);
    weightRow->addWidget(_weightNote);
    weightRow->addStretch(1);
    body->addLayout(weightRow);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(2);
    auto* minus =
        iconButton(QStringLiteral("remove_circle_outline"), QStringLiteral("lineMinus"), this);
    _quantity = new QLineEdit(line.quantityText, this);
    _quantity->setObjectName(QStringLiteral("lineQuantity"));
    _quantity->setFixedSize(65, 32);
    _quantity->setAlignment(Qt::AlignCenter);
    // A count, or a weight in kilos to the gram. Beyond what a table order holds stays as typed
    // and the cart holds it with the line's bound (never 999 shown beside "at most 1,000").
    NumberEntry* entry =
        NumberEntry::attach(_quantity, numberentry::quantity(TableCart::isWeighed(line)));
    // The hold goes out with the row, and refresh() hands the line's stored hold back to the field
    // through holdAs(), so a card built anew for the same line shows it too.
    connect(entry, &NumberEntry::holdChanged, this, [this](const std::optional<QString>& message) {
        emit quantityHoldChanged(_row, message);
    });
    auto* plus = iconButton(QStringLiteral("add_circle_outline"), QStringLiteral("linePlus"), this);
    auto* remove = iconButton(QStringLiteral("delete_outline"), QStringLiteral("lineDelete"), this);
    controls->addWidget(minus);
    controls->addWidget(_quantity);
    controls->addWidget(plus);
    controls->addStretch(1);
    controls->addWidget(remove);
    body->addLayout(controls);

    connect(minus, &QToolButton::clicked, this, [this] { emit minusClicked(_row); });
    connect(plus, &QToolButton::clicked, this, [this] { emit plusClicked(_row); });
    connect(remove, &QToolButton::clicked, this, [this] { emit deleteClicked(_row); });
    // textEdited, unlike textChanged, stays silent on setText(), so the text refresh() writes is
    // not taken for typing.
    connect(_quantity, &QLineEdit::textEdited, this,
            [this](const QString& text) { emit quantityTyped(_row, text); });

    // The rules match by object name, so a renamed widget loses its look. %4 serves both the
    // weight text and the new-order badge, and %6 is the text colour of both badges.
    AppTheme::whenApplied(this, [this](const ThemeColors& c) {
        setStyleSheet(
            QStringLiteral("#tableCartLine { background: %1; border: 1px solid %2; border-radius: "
                           "12px; }"
                           "#lineName, #lineTotal { font-weight: bold; }"
                           "#lineTotal { color: %3; }"
                           "#lineWeight { color: %4; }"
                           "#lineDiscountBadge { background: %5; color: %6; border-radius: 6px;"
                           " padding: 1px 6px; }"
                           "#lineNewBadge { background: %4; color: %6; border-radius: 6px;"
                           " padding: 1px 6px; }")
                .arg(cssColor(c.surface), cssColor(c.divider), cssColor(c.primary),
                     cssColor(c.success), cssColor(c.danger), cssColor(c.onPrimary)));
    });
    // Comes last because it writes to nearly every label made above, mostly without null checks.
    refresh();
}

// Does nothing when the row has left the cart, as after a deletion that shortened the list before
// this card was removed.
void TableCartLineCard::refresh() {
    if (_row < 0 || _row >= _cart.lines().size()) {
        return;
    }
    const StoreProducts& line = _cart.lines().at(_row);
    const bool checkout = _rules == CartRules::Checkout;
    _badge->setText(QString::number(line.off) + QStringLiteral("% تخفیف"));
    _badge->setVisible(line.off > 0);
    // A missing isNew counts as 0; only exactly 1 shows the badge.
    if (_newBadge) {
        _newBadge->setVisible(line.isNew.value_or(0) == 1);
    }
    _stock->setText((checkout ? QStringLiteral("موجودی: ") : QStringLiteral("موجودی انبار: ")) +
                    moneytext::quantity(line.pCount) + QLatin1Char(' ') + line.unit);
    // The box is offered only if the cart uses previous prices and this line has one above zero.
    // Its check mark follows the line even while hidden.
    const bool pastOffered = _cart.usePastPrice() && line.pastPrice > 0;
    _pastPriceLabel->setVisible(pastOffered);
    _pastPrice->setVisible(pastOffered);
    _pastPrice->setChecked(line.activePastPrice == 1);
    if (_added) {
        const qint64 added = line.addedCount.value_or(0);
        _added->setText(QStringLiteral("تعداد اضافه شده: ") + QString::number(added) +
                        QLatin1Char(' ') + line.unit);
        // Tested against zero, not for being positive, so a reduced quantity such as -2 is shown
        // as well.
        _added->setVisible(added != 0);
    }
    const QString tomanSuffix = checkout ? QStringLiteral(" تومان") : QString();
    _buy->setText(QStringLiteral("خرید واحد: ") +
                  moneytext::groupDigits(_cart.unitProductionPrice(line)) + tomanSuffix);
    _sell->setText(QStringLiteral("فروش واحد: ") + moneytext::groupDigits(_cart.unitPrice(line)) +
                   tomanSuffix);
    _total->setText(QStringLiteral("جمع کل: ") + moneytext::toman(line.finalPrice));
    const bool weighed = TableCart::isWeighed(line);
    _weight->setVisible(weighed);
    _weightNote->setVisible(weighed);
    // A line that is not weighed keeps whatever text the label had, which is hidden just above.
    if (weighed) {
        _weight->setText(InvoiceLineCard::weightText(line.pSaleCount));
    }
    // Writing while the field has focus would replace a half-typed number and move the cursor. The
    // comparison avoids resetting a text that already matches.
    if (!_quantity->hasFocus() && _quantity->text() != line.quantityText) {
        _quantity->setText(line.quantityText);
    }
    // The line's hold, whatever card showed it before.
    NumberEntry::holdAs(_quantity, line.quantityHold);
}
