#include "screens/invoice/counter/line_edit_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/number_entry.h"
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
    NumberEntry::attach(_input, options.rule);

    if (!options.quickChoices.isEmpty()) {
        auto* quick = new QHBoxLayout;
        for (int value : options.quickChoices) {
            auto* chip = new QPushButton(QString::number(value) + QLatin1Char('%'), this);
            chip->setProperty("variant", QStringLiteral("outlined"));
            chip->setObjectName(QStringLiteral("quick_%1").arg(value));
            connect(chip, &QPushButton::clicked, this, [this, value] {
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
        if (NumberEntry::require(_input)) {
            accept();
        }
    };
    connect(confirm, &QPushButton::clicked, this, acceptIfRead);
    connect(_input, &QLineEdit::returnPressed, this, acceptIfRead);
    _input->setFocus();
}

QString LineEditDialog::text() const {
    return _input->text();
}

void LineEditDialog::ask(QWidget* parent, const Options& options,
                         const std::function<void(const QString&)>& apply) {
    auto* dialog = new LineEditDialog(options, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, dialog, [dialog, apply] {
        // Closed first, then applied.
        const QString text = dialog->text();
        apply(text);
    });
    dialog->adjustSize();
    if (QWidget* window = parent ? parent->window() : nullptr) {
        dialog->move(window->mapToGlobal(window->rect().center()) - dialog->rect().center());
    }
    dialog->open();
}
