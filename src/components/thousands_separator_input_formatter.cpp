/*
 * Regroups a line edit's text with commas after each user edit and turns back edits that give no
 * acceptable number. formatEditUpdate() returns the regrouped text or the last accepted value, and
 * that result is written to the field and kept for the next edit. attach() takes the field's
 * starting text unchecked as the first value to fall back to.
 */
#include "components/thousands_separator_input_formatter.h"

#include "components/show_message.h"
#include "util/amount_bounds.h"
#include "util/digits.h"

#include <QLineEdit>

#include <algorithm>

QString ThousandsSeparatorInputFormatter::formatNumber(qint64 number) {
    const QString digits = QString::number(number < 0 ? -number : number);
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    // From the last digit to the first, a separator after every third unless it was the first.
    for (int i = digits.size() - 1, written = 1; i >= 0; --i, ++written) {
        grouped += digits.at(i);
        // 1234567 is built as 765,432,1 and then reversed. The test on i keeps 123 from becoming
        // ",123".
        if (written % 3 == 0 && i != 0) {
            grouped += QLatin1Char(',');
        }
    }
    std::reverse(grouped.begin(), grouped.end());
    return number < 0 ? QLatin1Char('-') + grouped : grouped;
}

TextEditingValue ThousandsSeparatorInputFormatter::formatEditUpdate(
    const TextEditingValue& oldValue, const TextEditingValue& newValue) {
    QString bare = asciiDigits(newValue.text);
    bare.remove(QLatin1Char(','));
    // Emptying the field is accepted, though an empty string would fail the parse below.
    if (bare.isEmpty()) {
        return {QString(), 0};
    }
    bool ok = false;
    const qint64 number = bare.toLongLong(&ok);
    // A failed parse covers letters, a lone minus sign and figures too long for 64 bits. Leading
    // zeros are accepted and vanish: 0012 becomes 12.
    if (!ok || number > amountbounds::kMaxToman || number < -amountbounds::kMaxToman) {
        return oldValue;
    }
    const QString text = formatNumber(number);
    return {text, int(text.size())};
}

ThousandsSeparatorInputFormatter* ThousandsSeparatorInputFormatter::attach(QLineEdit* edit) {
    auto* formatter = new ThousandsSeparatorInputFormatter(edit);
    formatter->_edit = edit;
    formatter->_last = {edit->text(), edit->cursorPosition()};
    connect(edit, &QLineEdit::textEdited, formatter,
            &ThousandsSeparatorInputFormatter::_onTextEdited);
    return formatter;
}

bool ThousandsSeparatorInputFormatter::isBeyondBound(const QString& text) {
    QString bare = asciiDigits(text);
    bare.remove(QLatin1Char(','));
    if (bare.startsWith(QLatin1Char('-'))) {
        bare.remove(0, 1);
    }
    // The parse above fails alike for letters and for overlong figures; requiring digits only
    // tells them apart, so "12a" brings no message. all_of() is true for no characters, hence the
    // separate test for empty.
    return !bare.isEmpty() && std::all_of(bare.cbegin(), bare.cend(), [](QChar c) {
        return c >= u'0' && c <= u'9';
    }) && !amountbounds::boundedToman(bare);
}

void ThousandsSeparatorInputFormatter::_onTextEdited(const QString& text) {
    const TextEditingValue kept = formatEditUpdate(_last, {text, _edit->cursorPosition()});
    if (isBeyondBound(text)) {
        // A figure this large is a slip or a wrong paste: keep the old amount and say why.
        showError(_edit, amountbounds::tomanBeyondMessage(), 3);
    }
    // setText() does not send textEdited, so writing back does not call this slot again.
    if (kept.text != text) {
        _edit->setText(kept.text);
    }
    _edit->setCursorPosition(kept.caret);
    _last = kept;
}
