/*
 * Lets the user choose between a percentage and a fixed amount, type the figure and submit it. The
 * chosen kind in _type is what the two buttons, the field's rule and the icon follow: a click goes
 * through setIncreaseType, which swaps the rule, rewrites the figure where it fits both kinds and
 * then restyles. Submitting checks the field and closes the enclosing sheet with the kind and the
 * text; nothing is sent to the server from here.
 */
#include "screens/store_products/bulk_price_sheet.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "components/number_entry.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

BulkPriceSheet::BulkPriceSheet(int selectedCount, QWidget* parent) : QWidget(parent) {
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);

    auto* title = new QLabel(QStringLiteral("افزایش گروهی قیمت فروش"), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("اعمال افزایش قیمت روی ") +
                                     QString::number(selectedCount) +
                                     QStringLiteral(" کالای انتخاب شده"),
                                 this));

    auto* choices = new QHBoxLayout();
    _percentage = new QPushButton(QStringLiteral("درصدی (%)"), this);
    _fixed = new QPushButton(QStringLiteral("مبلغ ثابت (تومان)"), this);
    for (QPushButton* b : {_percentage, _fixed}) {
        // A checkable button toggles itself on a click, so a second click on the chosen one would
        // switch it off. The click handlers end in _restyle, which sets both from _type again and
        // leaves exactly one checked.
        b->setCheckable(true);
        b->setMinimumHeight(40);
        choices->addWidget(b);
    }
    connect(_percentage, &QPushButton::clicked, this,
            [this] { setIncreaseType(QStringLiteral("percentage")); });
    connect(_fixed, &QPushButton::clicked, this,
            [this] { setIncreaseType(QStringLiteral("amount")); });
    layout->addLayout(choices);

    layout->addWidget(new QLabel(QStringLiteral("مقدار افزایش"), this));
    auto* fieldRow = new QHBoxLayout();
    _icon = new QLabel(this);
    _amount = new QLineEdit(this);
    // The starting rule has to match the initial _type, which is "percentage".
    NumberEntry::attach(_amount, numberentry::priceChangePercent());
    _amount->setMinimumHeight(42);
    fieldRow->addWidget(_icon);
    fieldRow->addWidget(_amount, 1);
    layout->addLayout(fieldRow);
    layout->addStretch(1);
    _submit = new QPushButton(QStringLiteral("ثبت افزایش قیمت"), this);
    _submit->setMinimumHeight(46);
    connect(_submit, &QPushButton::clicked, this, &BulkPriceSheet::_submitPressed);
    connect(_amount, &QLineEdit::returnPressed, this, &BulkPriceSheet::_submitPressed);
    layout->addWidget(_submit);

    // Registered once the buttons and the icon exist, because _restyle uses them all.
    AppTheme::whenApplied(this, [this](const ThemeColors&) { _restyle(); });
}

numberentry::Rule BulkPriceSheet::ruleOf(const QString& increaseType) {
    return increaseType == QLatin1String("amount") ? numberentry::toman()
                                                   : numberentry::priceChangePercent();
}

void BulkPriceSheet::setIncreaseType(const QString& type) {
    // Anything other than "amount" becomes "percentage", the same fallback as in ruleOf, so the
    // kind and the rule cannot disagree.
    _type =
        type == QLatin1String("amount") ? QStringLiteral("amount") : QStringLiteral("percentage");
    // A figure that reads under the new kind is shown in its form; any other stays to be
    // refused on submit.
    const numberentry::Reading before =
        numberentry::read(_amount->text(), NumberEntry::of(_amount)->rule());
    // The old text was read above under the old rule; attaching the new rule first would lose the
    // meaning the figure was typed with.
    NumberEntry::attach(_amount, ruleOf(_type));
    // The bare figure is read again under the new rule, since a number valid for one kind need not
    // be valid for the other.
    if (before.verdict == numberentry::Verdict::Valid &&
        numberentry::read(before.bare, ruleOf(_type)).verdict == numberentry::Verdict::Valid) {
        _amount->setText(NumberEntry::textFor(before.value, ruleOf(_type)));
    }
    _restyle();
}

void BulkPriceSheet::_restyle() {
    const ThemeColors& c = AppTheme::current().colors;
    const bool amount = _type == QLatin1String("amount");
    _percentage->setChecked(!amount);
    _fixed->setChecked(amount);
    for (QPushButton* b : {_percentage, _fixed}) {
        // Setting an invalid QVariant removes the dynamic property, so the checked button loses
        // the outlined look.
        b->setProperty("variant",
                       b->isChecked() ? QVariant() : QVariant(QStringLiteral("outlined")));
        // Qt does not re-evaluate property selectors of a style sheet by itself when the property
        // changes; unpolish and polish make it do so.
        b->style()->unpolish(b);
        b->style()->polish(b);
    }
    _icon->setPixmap(materialPixmap(amount ? QStringLiteral("payments") : QStringLiteral("percent"),
                                    IconStyle::Outlined, 24, c.icon));
}

void BulkPriceSheet::_submitPressed() {
    // An empty field gets its own message and never reaches the rule check.
    if (_amount->text().trimmed().isEmpty()) {
        showError(this, QStringLiteral("لطفا مقدار افزایش را وارد کنید"), 3);
        return;
    }
    if (!NumberEntry::require(_amount)) {
        return;
    }
    // The text goes out as typed, so whoever receives it must read it under ruleOf() of the same
    // kind.
    CustomModalBottomSheet::closeEnclosing(this,
                                           QVariantMap{{QStringLiteral("increaseType"), _type},
                                                       {QStringLiteral("text"), _amount->text()}});
}
