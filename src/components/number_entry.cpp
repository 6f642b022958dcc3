#include "components/number_entry.h"

#include "components/show_message.h"

#include <QLineEdit>
#include <QToolTip>

#include <cmath>

using numberentry::Verdict;

NumberEntry::NumberEntry(QLineEdit* field, const numberentry::Rule& rule)
    : QValidator(field), _field(field), _rule(rule) {}

NumberEntry* NumberEntry::attach(QLineEdit* field, const numberentry::Rule& rule) {
    if (NumberEntry* existing = of(field)) {
        existing->setRule(rule);
        return existing;
    }
    auto* entry = new NumberEntry(field, rule);
    field->setValidator(entry);
    // A refused edit leaves the text untouched, so any change of it is either an edit that was
    // taken or the form setting the text: both end the refusal. textEdited comes first, so the
    // form's own handlers of it already read the edit as taken.
    const auto taken = [entry] { entry->_refused.reset(); };
    QObject::connect(field, &QLineEdit::textEdited, entry, taken);
    QObject::connect(field, &QLineEdit::textChanged, entry, taken);
    field->setInputMethodHints(rule.decimals > 0 ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
    // Numbers read left to right inside the right-to-left forms.
    field->setLayoutDirection(Qt::LeftToRight);
    return entry;
}

NumberEntry* NumberEntry::of(const QLineEdit* field) {
    return field ? qobject_cast<NumberEntry*>(const_cast<QValidator*>(field->validator()))
                 : nullptr;
}

bool NumberEntry::isRefused(const QLineEdit* field) {
    const NumberEntry* entry = of(field);
    return entry && entry->_refused.has_value();
}

bool NumberEntry::anyRefused(QWidget* form) {
    if (!form) {
        return false;
    }
    for (QLineEdit* field : form->findChildren<QLineEdit*>()) {
        if (const NumberEntry* entry = of(field); entry && entry->_refused) {
            refuse(field, *entry->_refused);
            return true;
        }
    }
    return false;
}

std::optional<double> NumberEntry::value(const QLineEdit* field) {
    const NumberEntry* entry = of(field);
    if (!entry || entry->_refused) {
        return std::nullopt;
    }
    const numberentry::Reading r = numberentry::read(field->text(), entry->_rule);
    if (r.verdict != Verdict::Valid) {
        return std::nullopt;
    }
    return r.value;
}

void NumberEntry::refuse(QLineEdit* field, Verdict verdict) {
    const NumberEntry* entry = of(field);
    const QString text = numberentry::refusal(verdict, entry ? entry->_rule : numberentry::Rule{});
    showError(field, text, 3);
    // Beside the field as well: the card at the top of the window says it for the whole screen.
    if (field->isVisible()) {
        QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), text, field);
    }
    field->setFocus();
}

std::optional<double> NumberEntry::require(QLineEdit* field, std::optional<double> emptyAs) {
    const NumberEntry* entry = of(field);
    if (!entry) {
        return std::nullopt;
    }
    if (entry->_refused) {
        refuse(field, *entry->_refused);
        return std::nullopt;
    }
    const numberentry::Reading r = numberentry::read(field->text(), entry->_rule);
    if (r.verdict == Verdict::Empty && emptyAs) {
        return emptyAs;
    }
    if (r.verdict != Verdict::Valid) {
        refuse(field, r.verdict);
        return std::nullopt;
    }
    return r.value;
}

std::optional<qint64> NumberEntry::requireWhole(QLineEdit* field, std::optional<qint64> emptyAs) {
    const std::optional<double> v =
        require(field, emptyAs ? std::optional<double>(double(*emptyAs)) : std::nullopt);
    if (!v) {
        return std::nullopt;
    }
    return qint64(std::llround(*v));
}

std::optional<QString> NumberEntry::requireCode(QLineEdit* field, bool optional) {
    const NumberEntry* entry = of(field);
    if (!entry) {
        return std::nullopt;
    }
    if (entry->_refused) {
        refuse(field, *entry->_refused);
        return std::nullopt;
    }
    const numberentry::Reading r = numberentry::read(field->text(), entry->_rule);
    if (r.verdict == Verdict::Empty && optional) {
        return QString();
    }
    if (r.verdict != Verdict::Valid) {
        refuse(field, r.verdict);
        return std::nullopt;
    }
    return r.bare;
}

QString NumberEntry::textFor(double value, const numberentry::Rule& rule) {
    if (!std::isfinite(value)) {
        return {};
    }
    QString bare = QString::number(value, 'f', rule.decimals);
    if (bare.contains(QLatin1Char('.'))) {
        while (bare.endsWith(QLatin1Char('0'))) {
            bare.chop(1);
        }
        if (bare.endsWith(QLatin1Char('.'))) {
            bare.chop(1);
        }
    }
    return rule.grouped ? numberentry::grouped(bare) : bare;
}

QValidator::State NumberEntry::validate(QString& input, int& pos) const {
    const numberentry::Reading r = numberentry::read(input, _rule);
    if (!numberentry::mayStand(r.verdict)) {
        // Said as the key or paste is refused; the text before it stays, marked as refused.
        _refused = r.verdict;
        if (_field) {
            showError(_field, numberentry::refusal(r.verdict, _rule), 3);
        }
        return Invalid;
    }
    // Written the way the field shows it; the caret stays after the same digits.
    int digitsBefore = 0;
    for (int i = 0; i < pos && i < input.size(); ++i) {
        if (!numberentry::normalized(QString(input.at(i)), _rule).isEmpty()) {
            ++digitsBefore;
        }
    }
    const QString shown = _rule.grouped && !_rule.code ? numberentry::grouped(r.bare) : r.bare;
    if (shown != input) {
        input = shown;
        int p = 0;
        for (int seen = 0; p < input.size() && seen < digitsBefore; ++p) {
            if (input.at(p) != u',') {
                ++seen;
            }
        }
        pos = p;
    }
    return r.verdict == Verdict::Valid ? Acceptable : Intermediate;
}
