#include "components/decimal_field.h"

#include "components/show_message.h"
#include "util/amount_bounds.h"
#include "util/json_number.h"
#include "util/digits.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

DecimalField::DecimalField(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignCenter);
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Numbers read left to right inside the right-to-left form.
    setLayoutDirection(Qt::LeftToRight);
    connect(this, &QLineEdit::textEdited, this, &DecimalField::_onTextEdited);
    // The last text within the bound, whoever set it: a refused edit goes back to it.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (isWithinBound(text)) {
            _withinBound = text;
        }
    });
}

bool DecimalField::isWithinBound(const QString& text) {
    return std::abs(readDecimal(text)) <= amountbounds::kMaxQuantity;
}

void DecimalField::setValue(double amount) {
    setText(startingText(amount));
    emit valueChanged(value());
}

QString DecimalField::keepDecimalPrefix(const QString& text) {
    static const QRegularExpression prefix(QStringLiteral("^-?[0-9]*\\.?[0-9]*"));
    return prefix.match(text).captured(0);
}

double DecimalField::readDecimal(const QString& text) {
    const QString kept = keepDecimalPrefix(text);
    if (!kept.contains(QRegularExpression(QStringLiteral("[0-9]")))) {
        return 0.0;  // "", "-", "." and "-."
    }
    if (const std::optional<double> real = jsonnum::readReal(QVariant(kept))) {
        return *real;
    }
    // Digits without end: no finite real holds them.
    return kept.startsWith(QLatin1Char('-')) ? -std::numeric_limits<double>::infinity()
                                             : std::numeric_limits<double>::infinity();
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

void DecimalField::_onTextEdited(const QString& text) {
    QString kept = keepDecimalPrefix(asciiDigits(text));
    if (!isWithinBound(kept)) {
        // A slip or a wrong paste: keep the amount there was and say why.
        kept = _withinBound;
        showError(this, amountbounds::quantityBeyondMessage(), 3);
    }
    if (kept != text) {
        const int caret = std::min(cursorPosition(), int(kept.size()));
        setText(kept);
        setCursorPosition(caret);
    }
    emit valueChanged(value());
}
