/*
 * Asks for one number in a modal dialog and hands its text to a callback. ask() creates, places
 * and opens the dialog; the constructor gives the input a widened typing rule and keeps the
 * caller's own in _rule. The confirm button and Enter share one check, which accepts only an entry
 * that reads and lies within that rule. eventFilter() sees keys before the input does, which lets
 * it time them and stop the Enter of a scanned code before it counts as a confirmation.
 */
#include "screens/invoice/counter/line_edit_dialog.h"

#include "util/amount_bounds.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/number_entry.h"
#include "platform/clock.h"
#include "screens/invoice/counter/counter_key_handler.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

LineEditDialog::LineEditDialog(const Options& options, QWidget* parent) : QDialog(parent) {
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    setWindowTitle(options.title);
    setMinimumWidth(380);
    const ThemeColors& c = AppTheme::current().colors;

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(materialPixmap(options.icon, IconStyle::Round, 24, c.primary));
    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    // Cut to 320 pixels so that a long title cannot widen the dialog; the tooltip keeps the full
    // text.
    title->setText(title->fontMetrics().elidedText(options.title, Qt::ElideRight, 320));
    title->setToolTip(options.title);
    head->addWidget(icon);
    head->addWidget(title, 1);
    layout->addLayout(head);

    if (!options.note.isEmpty()) {
        auto* note = new QLabel(options.note, this);
        note->setObjectName(QStringLiteral("dialogNote"));
        layout->addWidget(note);
    }

    _input = new QLineEdit(this);
    _input->setObjectName(QStringLiteral("dialogInput"));
    _input->setPlaceholderText(options.label);
    _input->setToolTip(options.label);
    _input->setLayoutDirection(Qt::LeftToRight);
    _input->setAlignment(Qt::AlignCenter);
    _input->setText(options.value);
    _input->selectAll();
    // A figure beyond the dialog's bound stays as typed and is refused at the confirm, so the
    // field never shows a figure cut short of what was typed beside a message naming the bound
    // (15 beside "at most 100").
    numberentry::Rule typing = options.rule;
    // The bound is only ever raised: a rule whose max already exceeds kMaxQuantity keeps it. Rules
    // with `code` set stay as they are, and the bound check at the confirm passes over them too.
    if (!typing.code) {
        typing.max = std::max(typing.max, double(amountbounds::kMaxQuantity));
    }
    NumberEntry::attach(_input, typing);
    // The caller's tighter bound is kept for the check at the confirm and for the burst length in
    // eventFilter().
    _rule = options.rule;
    // Qt runs the filter installed last first, so this one comes ahead of any that attach() put on
    // the input.
    _input->installEventFilter(this);

    if (!options.quickChoices.isEmpty()) {
        auto* quick = new QHBoxLayout;
        for (int value : options.quickChoices) {
            auto* chip = new QPushButton(QString::number(value) + QLatin1Char('%'), this);
            chip->setProperty("variant", QStringLiteral("outlined"));
            chip->setObjectName(QStringLiteral("quick_%1").arg(value));
            connect(chip, &QPushButton::clicked, this, [this, value] {
                // The percent sign belongs to the chip alone: the choice 10 reads "10%" and puts
                // "10" in the field. No key press is involved, so the burst timing is not
                // affected.
                _input->setText(QString::number(value));
                _input->setFocus();
            });
            quick->addWidget(chip);
        }
        layout->addLayout(quick);
    }

    auto* field = new QHBoxLayout;
    auto* label = new QLabel(options.label, this);
    field->addWidget(label);
    field->addWidget(_input, 1);
    if (!options.suffix.isEmpty()) {
        field->addWidget(new QLabel(options.suffix, this));
    }
    layout->addLayout(field);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("انصراف"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("variant", QStringLiteral("text"));
    // With auto-default off, a focused cancel button does not take over as the default, and Enter
    // stays with the confirm button.
    cancel->setAutoDefault(false);
    auto* confirm = new QPushButton(options.confirmText, this);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setDefault(true);
    buttons->addWidget(confirm, 1);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // An entry that does not read under the rule is refused beside the field; the dialog stays.
    const auto acceptIfRead = [this] {
        const std::optional<double> value = NumberEntry::require(_input);
        if (!value) {
            return;
        }
        // With a bound of 100, a typed 150 reads under the wider typing rule and is refused here,
        // while exactly 100 passes.
        if (!_rule.code && *value > _rule.max) {
            const QString refusal = numberentry::refusal(numberentry::Verdict::Beyond, _rule);
            NumberEntry::hold(_input, refusal);
            NumberEntry::say(_input, refusal);
            return;
        }
        accept();
    };
    connect(confirm, &QPushButton::clicked, this, acceptIfRead);
    connect(_input, &QLineEdit::returnPressed, this, acceptIfRead);
    _input->setFocus();
}

// Returns true, swallowing the event, only for the Enter that ends a scanner's burst; other events
// go to the base class.
bool LineEditDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _input || event->type() != QEvent::KeyPress) {
        return QDialog::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const qint64 now = Clock::system().now().toMSecsSinceEpoch();
    // This runs before the Enter check, so keys typed before a long pause are not counted towards
    // a burst that ends now.
    if (!_keyTimes.isEmpty() && now - _keyTimes.last() > CounterKeyHandler::kPauseMs) {
        _keyTimes.clear();
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // More keys than the longest entry the input takes, at a scanner's pace: a code, not
        // an entry. What it left (a refused key held, a figure cut) goes with it.
        const QString widest = QString::number(qint64(_rule.max));
        // With a max of 100 the widest entry is "100", so a burst needs at least four keys, or
        // five when decimals are allowed and the point adds one. The pace must match as well, so
        // slow typing is not taken for a scan however long it is.
        const bool burst = _keyTimes.size() > widest.size() + (_rule.decimals > 0 ? 1 : 0) &&
                           CounterKeyHandler::countsAsScan(_keyTimes);
        // Cleared on each Enter, whatever the outcome, so the next key starts a new run with a
        // fresh copy of the text.
        _keyTimes.clear();
        if (burst) {
            _input->setText(_textBeforeKeys);
            NumberEntry::release(_input);
            _input->selectAll();
            // The input does not get this Enter, so returnPressed is not emitted and the restored
            // text is not confirmed.
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    // Only keys that print are timed; arrows and Backspace are not. The text is copied before the
    // run's first key reaches the input, so it still holds a selected value which that key would
    // replace.
    if (!key->text().isEmpty() && key->text().at(0).isPrint()) {
        if (_keyTimes.isEmpty()) {
            _textBeforeKeys = _input->text();
        }
        _keyTimes.append(now);
    }
    return QDialog::eventFilter(watched, event);
}

QString LineEditDialog::text() const {
    return _input->text();
}

// Returns as soon as the dialog is open. `apply` is copied into the handler, so the caller's
// function need not outlive the call, and it does not run on cancel.
void LineEditDialog::ask(QWidget* parent, const Options& options,
                         const std::function<void(const QString&)>& apply) {
    auto* dialog = new LineEditDialog(options, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, dialog, [dialog, apply] {
        // Closed first, then applied.
        const QString text = dialog->text();
        apply(text);
    });
    // The size has to be settled before the move, which centres by it. A 400 by 200 dialog over a
    // window centred at (800, 450) goes to (601, 351), as the centre of its rect is (199, 99).
    dialog->adjustSize();
    if (QWidget* window = parent ? parent->window() : nullptr) {
        dialog->move(window->mapToGlobal(window->rect().center()) - dialog->rect().center());
    }
    dialog->open();
}
