#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

#include "models/store_main_invoice.h"
#include "screens/invoice/detail/invoice_detail_data.h"

class DB;
class QToolButton;
class QWidget;

// What the invoice detail's read-only cards show, as the sheet has read it.
struct InvoiceDetailShown {
    InvoiceDetailInput input;
    std::optional<StoreMainInvoice> invoice;
    QList<StoreOrder> orders;
    QList<QPair<QString, QString>> form;
    QString name;
    QString userPhone;
    QString address;
    QString date;
    QString defaultText;  // the shop's own text printed on its invoices
    qint64 turn = 0;
    qint64 total = 0;
    qint64 clubOff = 0;
    qint64 payable = 0;
    double totalCount = 0.0;
};

namespace invoicedetail {

// A round, flat icon button of the header bar (back, print, edit, the menu).
QToolButton* frostedAction(const QString& icon, const QString& tooltip, QWidget* parent);
// The invoice's number, date, time, database id and buyer.
QWidget* detailInfoCard(const InvoiceDetailShown& shown);
// Total, discounts, what was paid, the payable amount and the payable in words.
QWidget* detailSummaryCard(const InvoiceDetailShown& shown);
// The lines with their pictures (a table that scrolls sideways) and the payment forms.
QWidget* detailLinesCard(DB& db, const InvoiceDetailShown& shown);

}  // namespace invoicedetail
