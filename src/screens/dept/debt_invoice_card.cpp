/*
 * Builds one row of the credit-sales list: a tick box, a column of texts and a link-like button
 * with the sale's number. The card takes its texts and tick from the sale while it is built and
 * keeps no reference to it, so later changes to the sale do not reach it from here. What the
 * person does leaves through the two callbacks.
 */
#include "screens/dept/debt_invoice_card.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/bidi_text.h"
#include "util/money_text.h"

// The card comes back without a parent, so the caller has to put it where something owns it; its
// widgets go with it.
QFrame* debtInvoiceCard(const StoreMainInvoice& invoice, int index, std::function<void()> toggle,
                        std::function<void()> open) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("debtCard"));
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(12, 8, 12, 8);
    auto* check = new QCheckBox(card);
    check->setObjectName(QStringLiteral("debtCardCheck"));
    check->setProperty("invoiceIndex", index);
    // Set before the signal is connected, so building a card for a marked sale does not run
    // `toggle` and flip the mark.
    check->setChecked(invoice.selected);
    QObject::connect(check, &QCheckBox::toggled, card, [toggle] { toggle(); });
    line->addWidget(check);
    auto* texts = new QVBoxLayout;
    auto* phone = new QLabel(invoice.phone, card);
    texts->addWidget(phone);
    auto* total = new QLabel(moneytext::toman(double(qint64(invoice.finalPrice))), card);
    total->setObjectName(QStringLiteral("debtCardTotal"));
    texts->addWidget(total);
    auto* when = new QLabel(invoice.time + QStringLiteral("  ") + invoice.date, card);
    when->setObjectName(QStringLiteral("debtCounts"));
    texts->addWidget(when);
    // Phone numbers and digits would otherwise follow their own direction to the far side.
    for (QLabel* label : {phone, total, when}) {
        // AlignAbsolute keeps the right side the right side: in a right-to-left layout Qt would
        // otherwise mirror AlignRight to the left.
        label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    }
    line->addLayout(texts, 1);
    // Sale 12 without a device code shows as 12; with the code AB it shows as AB-12.
    QString sequence = QString::number(invoice.seqId);
    if (!invoice.deviceCode.isEmpty()) {
        // The device's Latin code and the number read as one, in their own order.
        sequence = biditext::leftToRight(invoice.deviceCode + QLatin1Char('-') + sequence);
    }
    const QString number = QStringLiteral("شماره: ") + sequence + QStringLiteral("   شناسه: ") +
                           QString::number(invoice.id);
    auto* tag = new QToolButton(card);
    tag->setObjectName(QStringLiteral("debtTag"));
    tag->setText(number);
    tag->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tag->setAutoRaise(true);
    tag->setCursor(Qt::PointingHandCursor);
    AppTheme::whenApplied(tag, [tag](const ThemeColors& colours) {
        tag->setIcon(
            materialIcon(QStringLiteral("chevron_left"), IconStyle::Round, 20, colours.primary));
    });
    QObject::connect(tag, &QToolButton::clicked, card, [open] { open(); });
    line->addWidget(tag);
    return card;
}
