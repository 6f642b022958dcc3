#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "models/store_main_invoice.h"
#include "platform/print_service.h"

// The purchase, sale and profit report as an A4 PDF: per invoice its lines at purchase and sale
// price and their totals, then the grand total. Texts are drawn as they are, joined by Qt.
class WorkProgress;

namespace taxreportpdf {

struct Input {
    QString storeName;  // empty when the account has none
    QString fromField;  // the range fields, Gregorian "2024-3-5"
    QString toField;
    QList<StoreMainInvoice> invoices;
};

// The document, drawn invoice by invoice as it is painted; invalid (and `error` set) when a range
// field is no date. `progress` (optional) counts the invoices drawn and stops the painting, which
// then fails, when it is cancelled. `pageCount`, when asked, places the pages once beforehand.
// With `ownWriter` (the default) its PDF bytes come from PdfPageWriter rather than from painting
// through Qt's writer: the same pages several times faster, read back as Qt's. A CUPS
// queue or a file chosen in the print dialog gets those bytes too (printroute).
PrintDocument document(const Input& input, QString* error = nullptr, int* pageCount = nullptr,
                       std::shared_ptr<WorkProgress> progress = nullptr, bool ownWriter = true);

}  // namespace taxreportpdf
