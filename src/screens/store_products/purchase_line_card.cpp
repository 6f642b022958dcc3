/*
 * Builds the widgets of one purchase line and returns pointers to those the screen needs later. No
 * signals are connected here, and the position and stock labels and the quantity box get no text,
 * so the screen has to fill and wire them. The look comes from the object names and properties the
 * purchaseui helpers set, which take effect under a screen dressed by purchaseui::styleScreen.
 */
#include "screens/store_products/purchase_line_card.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/number_entry.h"
#include "screens/store_products/purchase_ports.h"
#include "util/money_text.h"

PurchaseLineCard buildPurchaseLineCard(const ProductCheckModel& line) {
    PurchaseLineCard w;
    // Made without a parent, so the caller has to put it in a layout or delete it. The other
    // widgets end up as its children, and the returned pointers are valid as long as the card
    // lives.
    QFrame* card = purchaseui::card(nullptr);
    w.card = card;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 10, 14, 10);
    auto* top = new QHBoxLayout;
    w.position = new QLabel(card);
    w.position->setMinimumWidth(26);
    w.position->setAlignment(Qt::AlignCenter);
    auto* nameBox = new QVBoxLayout;
    auto* name = purchaseui::boldLabel(QString(), card);
    // Measured with the label's own font, so a name wider than 320 pixels is cut with an ellipsis;
    // the tooltip keeps it whole.
    name->setText(name->fontMetrics().elidedText(line.productName, Qt::ElideLeft, 320));
    name->setToolTip(line.productName);
    nameBox->addWidget(name);
    auto* chips = new QHBoxLayout;
    w.stock = purchaseui::mutedLabel(QString(), card);
    chips->addWidget(w.stock);
    if (!line.kID.isEmpty()) {
        auto* kid = purchaseui::mutedLabel(line.kID, card);
        kid->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        chips->addWidget(kid);
    }
    chips->addStretch(1);
    nameBox->addLayout(chips);
    top->addWidget(w.position);
    top->addLayout(nameBox, 1);

    // Stepper: minus, box, plus, separator, delete (right to left).
    w.minus = purchaseui::iconButton(QStringLiteral("remove"), QStringLiteral("کم کردن"), card);
    w.quantity = new QLineEdit(card);
    w.quantity->setObjectName(QStringLiteral("quantityBox"));
    w.quantity->setFixedWidth(70);
    w.quantity->setAlignment(Qt::AlignCenter);
    // A local rule, settled before attach receives it. A unit of "عدد", an empty one or one of
    // blanks gives 0 decimals; another unit keeps the decimals of the weight rule.
    numberentry::Rule quantity = numberentry::weight();
    // A product sold by the piece is bought in whole pieces; one with no stored unit is shown
    // as sold by the piece ("عدد"), so it is bought as one too.
    if (line.productUnit == QStringLiteral("عدد") || line.productUnit.trimmed().isEmpty()) {
        quantity.decimals = 0;
    }
    NumberEntry::attach(w.quantity, quantity);
    w.plus = purchaseui::iconButton(QStringLiteral("add"), QStringLiteral("افزودن"), card);
    auto* separator = new QFrame(card);
    separator->setFixedWidth(1);
    // Matches the QFrame[rule="true"] selector in styleScreen, which paints this one-pixel frame
    // in the divider colour.
    separator->setProperty("rule", true);
    w.remove = purchaseui::iconButton(QStringLiteral("delete"), QStringLiteral("حذف"), card, true);
    for (QWidget* part :
         std::initializer_list<QWidget*>{w.minus, w.quantity, w.plus, separator, w.remove})
        top->addWidget(part);
    column->addLayout(top);

    auto* prices = new QHBoxLayout;
    // Builds one price column and hands its field back through `out`, so the same code fills both
    // w.buy and w.sale. It captures locals by reference and so must not be kept beyond this
    // function.
    auto priceInput = [&](const QString& label, qint64 value, qint64 previous, QLineEdit** out) {
        auto* box = new QVBoxLayout;
        box->addWidget(purchaseui::mutedLabel(label, card));
        auto* row = new QHBoxLayout;
        QLineEdit* field = purchaseui::moneyField(QString(), card);
        // A price below 1 leaves the box empty, so the user types into a blank field instead of
        // after a zero. The previous price below is written whatever its value.
        field->setText(purchaseui::moneyStart(value));
        field->setMinimumHeight(38);
        row->addWidget(field, 1);
        row->addWidget(purchaseui::mutedLabel(QStringLiteral("تومان"), card));
        box->addLayout(row);
        box->addWidget(purchaseui::mutedLabel(
            QStringLiteral("قبلی: ") + moneytext::groupDigits(previous), card));
        prices->addLayout(box, 1);
        *out = field;
    };
    priceInput(QStringLiteral("قیمت خرید واحد"), line.productionPrice, line.pastProductionPrice,
               &w.buy);
    priceInput(QStringLiteral("قیمت فروش جدید"), line.salePrice, line.pastSalePrice, &w.sale);
    // The two boxes come from the same helper, and these names tell them apart.
    w.buy->setObjectName(QStringLiteral("buyPriceBox"));
    w.sale->setObjectName(QStringLiteral("salePriceBox"));
    column->addLayout(prices);
    return w;
}
