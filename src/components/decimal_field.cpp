#include "components/decimal_field.h"

#include "components/number_entry.h"
#include "util/json_number.h"
#include "util/number_entry_rule.h"

#include <cmath>

DecimalField::DecimalField(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignCenter);
    numberentry::Rule rule = numberentry::weight();
    rule.min = 0;  // 0 is on the way to 0.5; the forms check the amount they need
    // A formula's amount of a raw material may be a fraction of a gram: kept to the millionth,
    // as quantities are.
    rule.decimals = 6;
    NumberEntry::attach(this, rule);
    connect(this, &QLineEdit::textChanged, this, [this] { emit valueChanged(value()); });
}

void DecimalField::setValue(double amount) {
    setText(startingText(amount));
}

double DecimalField::readDecimal(const QString& text) {
    return numberentry::readQuantity(text).value_or(0.0);
}

QString DecimalField::startingText(double amount) {
    if (!(amount > 0) || !std::isfinite(amount)) {
        return {};
    }
    if (std::trunc(amount) == amount && amount < 1e15) {
        return QString::number(qint64(amount));
    }
    return jsonnum::realText(amount);
}
