/*
 * Builds a small right-to-left sheet that shows a sale's invoice id, turn, sequence id and two
 * amounts, and keeps a copy of its arguments in a list shared by the whole process. All of it
 * happens in the constructor: the arguments are recorded first, then the labels are laid out, and
 * the one button closes the enclosing bottom sheet with the value true.
 */
#include "screens/invoice/print_factor_stand_in.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/custom_modal_bottom_sheet.h"
#include "util/money_text.h"

// The list is a function-local static: it is created on first use, and each construction adds one
// entry, so equal arguments appear as often as they were opened.
QList<PrintFactorArgs>& PrintFactorStandIn::recorded() {
    static QList<PrintFactorArgs> list;
    return list;
}

PrintFactorStandIn::PrintFactorStandIn(const PrintFactorArgs& args, QWidget* parent)
    : QWidget(parent), _args(args) {
    recorded().append(args);
    setObjectName(QStringLiteral("PrintFactor"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    auto* note = new QLabel(
        QStringLiteral(
            "پیش‌نمایش چاپ فاکتور (چاپ هنوز فراهم نشده است)"),
        this);
    note->setObjectName(QStringLiteral("standInNote"));
    auto* id = new QLabel(QStringLiteral("شماره فاکتور: %1").arg(args.invoiceId), this);
    id->setObjectName(QStringLiteral("invoiceIdLabel"));
    id->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 18px;"));
    auto* numbers = new QLabel(
        QStringLiteral("نوبت: %1   شماره ترتیب: %2").arg(args.turn).arg(args.seqId), this);
    auto* total = new QLabel(QStringLiteral("جمع کل: ") + moneytext::toman(args.finalPrice) +
                                 QStringLiteral("   مانده: ") + moneytext::toman(args.remindPrice),
                             this);
    auto* close = new QPushButton(QStringLiteral("بستن"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this,
            [this] { CustomModalBottomSheet::closeEnclosing(this, true); });
    layout->addWidget(note);
    layout->addWidget(id);
    layout->addWidget(numbers);
    layout->addWidget(total);
    layout->addStretch(1);
    layout->addWidget(close);
}
