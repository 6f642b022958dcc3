/*
 * Prepares the reprint of a stored sale. `asStoredNow` brings the paid and remaining amounts up to
 * date with the database row, `reprintArgs` copies the result into the arguments of the printed
 * sheet, and `askCustomerNameToPrint` obtains a different buyer name when one is wanted.
 * `reprintArgs` copies amounts without working them out again, so the refresh has to come before
 * it.
 */
#include "screens/invoice/detail/invoice_detail_print.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "constants.h"
#include "screens/invoice/detail/invoice_cards.h"
#include "screens/invoice/detail/invoice_detail_data.h"
#include "theme/material_icon.h"

namespace invoicedetail {

// The sale's data comes from `shown`, the shop's from the signed-in user in `constants`. `debt`
// and `remindPrice` are read from separate fields of `shown`, so whoever changes one has to change
// the other first.
InvoicePdfArgs reprintArgs(const InvoiceDetailShown& shown, const QString& userName,
                           const QString& factorId, const QString& paperSize) {
    const userModel& user = constants::user();
    InvoicePdfArgs args;
    args.clubOff = shown.input.clubOff;
    args.defaultText = shown.defaultText;
    args.deptPricing = shown.input.debtPricing;
    args.factorId = factorId;
    args.debt = shown.input.debt;
    args.invoiceOff = shown.input.off;
    args.finalPrice = shown.total;
    args.remindPrice = shown.payable;
    args.paperSize = paperSize;
    // Lines go over as maps, so the key names are part of the agreement with the printing side.
    // The production price is left out.
    for (const StoreOrder& order : shown.orders) {
        args.orders.append(QVariantMap{{QStringLiteral("name"), order.name},
                                       {QStringLiteral("price"), order.price},
                                       {QStringLiteral("count"), order.count},
                                       {QStringLiteral("off"), order.off}});
    }
    args.address = user.address;
    args.storeName = user.name.value_or(QString());
    args.phone = user.userName;
    args.logoUrl = constants::storeLogo();
    args.turn = shown.turn;
    args.userName = userName;
    args.userPhone = shown.userPhone;
    // A reprint dates the sheet as every printed invoice does ("1405/9/25"), not as the sheet
    // shows it.
    args.date = QString(shown.date).replace(QLatin1Char('-'), QLatin1Char('/'));
    args.time = shown.input.time;
    return args;
}

// Works on its own copy, so the sheet on screen keeps its figures. A sale that was not opened as a
// credit sale comes back unchanged, whatever the row says.
InvoiceDetailShown asStoredNow(InvoiceDetailShown shown,
                               const std::optional<StoreMainInvoice>& stored) {
    if (!stored || !shown.input.debtPricing) {
        return shown;
    }
    InvoiceDetailInput& input = shown.input;
    if (stored->hasDebt) {
        input.debt = stored->debt;
    } else {
        // Settled: the whole of the sale came in, at its net.
        input.debt = payable(shown.total, input.off, shown.clubOff, false, 0);
    }
    // Has to follow the update of `input.debt`. Credit is passed as true because other sales have
    // already returned. In the same example, a sale still open with 30,000 paid leaves 55,000.
    shown.payable = payable(shown.total, input.off, shown.clubOff, true, input.debt);
    return shown;
}

// Returns as soon as the dialog is open; `print` is copied and runs later, so what it captures
// must still be alive by then. Cancelling drops it uncalled.
void askCustomerNameToPrint(QWidget* parent, const QString& name,
                            std::function<void(const QString& typed)> print) {
    auto* dialog = new QDialog(parent);
    // The dialog outlives this function, so it deletes itself once it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("customerNamePrintDialog"));
    dialog->setLayoutDirection(Qt::RightToLeft);
    dialog->setWindowTitle(QStringLiteral("چاپ با نام مشتری"));
    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QHBoxLayout;
    auto* icon = new QLabel(dialog);
    icon->setPixmap(materialPixmap(QStringLiteral("person"), IconStyle::Round, 24));
    title->addWidget(icon);
    title->addWidget(invoiceLabel(QStringLiteral("چاپ با نام مشتری"), dialog, 2, true), 1);
    layout->addLayout(title);
    layout->addWidget(
        invoiceLabel(QStringLiteral("نام مشتری را جهت درج در فاکتور وارد کنید:"), dialog));
    auto* field = new QLineEdit(name, dialog);
    field->setObjectName(QStringLiteral("customerNameField"));
    field->setPlaceholderText(QStringLiteral("مثال: علی رضایی"));
    layout->addWidget(field);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("انصراف"), dialog);
    cancel->setProperty("variant", "text");
    auto* printButton = new QPushButton(materialIcon(QStringLiteral("print"), IconStyle::Round, 20),
                                        QStringLiteral("چاپ فاکتور"), dialog);
    printButton->setObjectName(QStringLiteral("printWithNameButton"));
    buttons->addWidget(printButton);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(printButton, &QPushButton::clicked, dialog, [dialog, field, print] {
        // Taken before `accept` closes a dialog that is set to delete itself. A blank field gives
        // an empty name, which is passed on like any other.
        const QString typed = field->text().trimmed();
        dialog->accept();
        // Calling an empty `std::function` would throw.
        if (print) {
            print(typed);
        }
    });
    dialog->open();
    field->setFocus();
}

}  // namespace invoicedetail
