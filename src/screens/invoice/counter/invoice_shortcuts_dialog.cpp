/*
 * Turns a static table into a help dialog: rows() holds the entries, and the constructor makes one
 * line of icon, description and key chip for each. The table is display text only and binds no
 * key, so a shortcut changed where it is handled needs its row changed here too. Colours are read
 * from the current theme while the dialog is being built, so each new dialog takes the look in
 * force at that moment.
 */
#include "screens/invoice/counter/invoice_shortcuts_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

// The table is built on the first call and shared by later ones, so the returned reference stays
// valid after the call. The order of the entries is the order of the lines on screen.
const QList<InvoiceShortcutsDialog::Row>& InvoiceShortcutsDialog::rows() {
    static const QList<Row> table{
        {QStringLiteral("help"), QStringLiteral("نمایش راهنمای کلیدهای میانبر (این پنجره)"),
         QStringLiteral("F1")},
        {QStringLiteral("pause_circle"),
         QStringLiteral("تعلیق فاکتور جاری (پارک کردن برای مشتری بعدی)"), QStringLiteral("F8")},
        {QStringLiteral("history"), QStringLiteral("مشاهده و بازیابی فاکتورهای معلق"),
         QStringLiteral("Ctrl+H")},
        {QStringLiteral("add_box"), QStringLiteral("افزودن تب فاکتور جدید همزمان"),
         QStringLiteral("Ctrl+T")},
        {QStringLiteral("close"), QStringLiteral("بستن تب فاکتور جاری"), QStringLiteral("Ctrl+W")},
        {QStringLiteral("print"), QStringLiteral("ثبت و چاپ نهایی فاکتور فروش"),
         QStringLiteral("F9 / Ctrl+A")},
        {QStringLiteral("credit_card"), QStringLiteral("ارسال مبلغ به دستگاه کارتخوان پوز"),
         QStringLiteral("F10 / Ctrl+S")},
        {QStringLiteral("person_search"), QStringLiteral("انتخاب و جستجوی شماره همراه مشتری"),
         QStringLiteral("F4 / Ctrl+U")},
        {QStringLiteral("search"), QStringLiteral("جستجوی کالا بر اساس نام یا بارکد"),
         QStringLiteral("F6 / Ctrl+F")},
        {QStringLiteral("cancel"), QStringLiteral("بستن منوها و لغو فوکوس جستجو"),
         QStringLiteral("Esc")},
        {QStringLiteral("qr_code_scanner"),
         QStringLiteral("افزودن فوری کالا به فاکتور با بارکدخوان"),
         QStringLiteral("بارکد + Enter")},
    };
    return table;
}

InvoiceShortcutsDialog::InvoiceShortcutsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("invoiceShortcutsDialog"));
    setLayoutDirection(Qt::RightToLeft);
    // Only the width is fixed. The height is left to the layout, so a row added to the table makes
    // the dialog taller.
    setFixedWidth(480);
    const ThemeColors& c = AppTheme::current().colors;
    // The selector names QDialog, which keeps this background off the labels and the button
    // inside.
    setStyleSheet(QStringLiteral("QDialog { background: %1; color: %2; }")
                      .arg(cssColor(c.dialogBackground), cssColor(c.bodyLarge)));
    setWindowTitle(QStringLiteral("کلیدهای میانبر فاکتور فروش"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    auto* keyboard = new QLabel(this);
    keyboard->setPixmap(
        materialPixmap(QStringLiteral("keyboard"), IconStyle::Round, 26, c.primary));
    auto* title = new QLabel(QStringLiteral("کلیدهای میانبر فاکتور فروش"), this);
    title->setStyleSheet(
        QStringLiteral("font-weight: bold; font-size: 16px; color: %1;").arg(cssColor(c.title)));
    titleRow->addWidget(keyboard);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    for (const Row& row : rows()) {
        auto* line = new QHBoxLayout;
        auto* icon = new QLabel(this);
        icon->setPixmap(materialPixmap(row.icon, IconStyle::Outlined, 18, c.mutedIcon));
        auto* text = new QLabel(row.description, this);
        text->setObjectName(QStringLiteral("shortcutDescription"));
        auto* chip = new QLabel(row.key, this);
        chip->setObjectName(QStringLiteral("shortcutKey"));
        // Without this the chip would inherit the dialog's right-to-left direction, while its text
        // is mostly Latin key names.
        chip->setLayoutDirection(Qt::LeftToRight);
        // The font family is asked for per row because the key texts differ: most are Latin, and
        // the barcode row mixes Persian with "Enter".
        chip->setStyleSheet(QStringLiteral("border: 1px solid %1; border-radius: 6px; padding: "
                                           "2px 8px; font-family: '%2'; font-weight: bold;")
                                .arg(cssColor(c.divider), AppFonts::keyFamily(row.key)));
        line->addWidget(icon);
        // The description takes all the spare width, which pushes the icon and the key chip to
        // opposite edges and lines the chips up from row to row.
        line->addWidget(text, 1);
        line->addWidget(chip);
        column->addLayout(line);
    }
    auto* ok = new QPushButton(QStringLiteral("متوجه شدم"), this);
    ok->setObjectName(QStringLiteral("shortcutsOk"));
    ok->setMinimumHeight(38);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(ok);
}
