#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "components/invoice_pdf_helper.h"
#include "screens/invoice/detail/invoice_detail_sections.h"

class QWidget;

namespace invoicedetail {

// The printed sheet of a stored sale: its lines and sums, the shop's name, address and logo,
// made out to `userName` (the buyer's, or the one typed for this print).
InvoicePdfArgs reprintArgs(const InvoiceDetailShown& shown, const QString& userName,
                           const QString& factorId, const QString& paperSize);

// The shown sale with what was paid and what is left as `stored` (its row read at the reprint)
// has them: payments made since the sheet was opened count. A settled credit sale is paid in full
// with nothing left; without a row the shown figures stand.
InvoiceDetailShown asStoredNow(InvoiceDetailShown shown,
                               const std::optional<StoreMainInvoice>& stored);

// Asks for the name to print the invoice with (offering `name`); `print` gets the typed name
// once the print button is pressed.
void askCustomerNameToPrint(QWidget* parent, const QString& name,
                            std::function<void(const QString& typed)> print);

}  // namespace invoicedetail
