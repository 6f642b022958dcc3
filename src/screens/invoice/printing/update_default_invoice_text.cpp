/*
 * Builds a small right-to-left form with one text field and a save button, filled from the
 * settings store when it is constructed. Saving writes the field's text back through the same
 * store, and only a successful write goes on to the success message and the closing of the
 * enclosing sheet.
 */
#include "screens/invoice/printing/update_default_invoice_text.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "db/db.h"
#include "db/settings_store.h"

UpdateDefaultInvoiceText::UpdateDefaultInvoiceText(DB& db, QWidget* parent)
    : QWidget(parent), _db(db) {
    setObjectName(QStringLiteral("UpdateDefaultInvoiceText"));
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(14);
    auto* title = new QLabel(QStringLiteral("پیکربندی چاپ فاکتور"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(18);
    title->setFont(titleFont);
    column->addWidget(title);
    auto* caption = new QLabel(QStringLiteral("متن پایان فاکتور"), this);
    column->addWidget(caption);
    _input = new QLineEdit(this);
    _input->setObjectName(QStringLiteral("defaultInvoiceText"));
    _input->setPlaceholderText(QStringLiteral("مثال: از خرید شما سپاسگزاریم"));
    caption->setBuddy(_input);
    column->addWidget(_input);
    column->addStretch(1);
    _button = new QPushButton(QStringLiteral("ویرایش اطلاعات"), this);
    _button->setObjectName(QStringLiteral("saveDefaultInvoiceText"));
    _button->setMinimumHeight(50);
    connect(_button, &QPushButton::clicked, this, &UpdateDefaultInvoiceText::save);
    column->addWidget(_button);

    // With no stored value the field starts empty, which leaves the placeholder example visible.
    _input->setText(SettingsStore(_db).getDefaultInvoiceText().value_or(QString()));
}

void UpdateDefaultInvoiceText::save() {
    // A failed write is only logged, and the early return leaves the typed text in place for
    // another try.
    if (!SettingsStore(_db).updateDefaultInvoiceText(_input->text())) {
        qWarning().noquote() << "Default invoice text not saved:" << _db.lastError();
        return;
    }
    showSuccess(this, QStringLiteral("مقدار پیش فرض فاکتور ویرایش شد"), 2);
    // Closing comes last, so nothing here uses the widget once its sheet has been told to close.
    CustomModalBottomSheet::closeEnclosing(this);
}
