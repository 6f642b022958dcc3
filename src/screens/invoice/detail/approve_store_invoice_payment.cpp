/*
 * Builds the payment confirmation sheet and keeps the details entered for it in `_form`, the one
 * state behind the cards. The details form is opened on a copy of that state, and its answer goes
 * through `_setForm`, which stores it and redraws the cards. Confirming turns the details into a
 * variant list and hands it to the enclosing bottom sheet as the result. `formToVariant` and
 * `formFromVariant` are a pair and must agree on the shape of that list.
 */
#include "screens/invoice/detail/approve_store_invoice_payment.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/custom_modal_bottom_sheet.h"
#include "screens/invoice/detail/invoice_cards.h"
#include "screens/store_products/form_creator.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

namespace {
constexpr int kMaxDetails = 4;
constexpr qreal kFormHeightShare = 0.64;
}  // namespace

ApproveStoreInvoicePayment::ApproveStoreInvoicePayment(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ApproveStoreInvoicePayment"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);

    auto* bar = new QHBoxLayout;
    auto* title = invoiceLabel(QStringLiteral("ثبت پرداخت بدهی"), this, 3, true);
    bar->addWidget(title, 1);
    auto* add = new QToolButton(this);
    add->setObjectName(QStringLiteral("addDetailsButton"));
    add->setAutoRaise(true);
    add->setIcon(materialIcon(QStringLiteral("add_circle"), IconStyle::Round, 30));
    add->setIconSize(QSize(30, 30));
    add->setToolTip(QStringLiteral("اطلاعات و مشخصات اضافه"));
    connect(add, &QToolButton::clicked, this, &ApproveStoreInvoicePayment::openDetailsForm);
    bar->addWidget(add);
    layout->addLayout(bar);

    auto* question =
        invoiceLabel(QStringLiteral("از پرداخت بدهی این فاکتور مطمعن هستید؟"), this, 1, true);
    question->setAlignment(Qt::AlignCenter);
    layout->addWidget(question);
    auto* hint = new QLabel(
        QStringLiteral("با استفاده از آیکون + می توانید اطلاعاتی را برای این پرداخت ثبت کنید"),
        this);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    _cards = new QVBoxLayout(inner);
    _cards->setContentsMargins(0, 8, 0, 8);
    scroll->setWidget(inner);
    layout->addWidget(scroll, 1);

    auto* button = new QPushButton(QStringLiteral("تایید پرداخت بدهی"), this);
    button->setObjectName(QStringLiteral("confirmPaymentButton"));
    button->setFixedHeight(64);
    AppTheme::whenApplied(button, [button](const ThemeColors& c) {
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                           " border-radius: 12px; font-weight: bold; }")
                .arg(cssColor(c.success), cssColor(c.onImage)));
    });
    connect(button, &QPushButton::clicked, this, &ApproveStoreInvoicePayment::confirm);
    layout->addWidget(button);
    // Nothing is recorded yet, so this first call puts the "no data" label in the scroll area
    // instead of leaving it blank.
    _rebuildCards();
}

FormTexts ApproveStoreInvoicePayment::paymentDetailTexts() {
    FormTexts texts;
    texts.keyHint = QStringLiteral("عنوان (مثال: شماره پیگیری)");
    texts.valueHint = QStringLiteral("مقدار (مثال: ۱۲۳۴۵۶)");
    texts.addLabel = QStringLiteral("ردیف جدید");
    return texts;
}

void ApproveStoreInvoicePayment::openDetailsForm() {
    // The form answers later, when this widget may already be destroyed; the QPointer is null by
    // then and the answer is dropped.
    QPointer<ApproveStoreInvoicePayment> self(this);
    openDynamicFormPage(
        this, _form, kMaxDetails, kFormHeightShare,
        [self](std::optional<FormEntries> entries) {
            // Dismissed: the details stay as they were.
            if (self && entries) {
                // An answer with no entries is still an answer and clears the recorded details;
                // only a missing one leaves them alone.
                self->_setForm(*entries);
            }
        },
        paymentDetailTexts());
}

void ApproveStoreInvoicePayment::confirm() {
    CustomModalBottomSheet::closeEnclosing(
        this, QVariantMap{{QStringLiteral("approve"), true},
                          {QStringLiteral("form"), formToVariant(_form)}});
}

// Each pair becomes a list of two strings, so a key "a" with value "1" gives [["a", "1"]]. A list
// rather than a map keeps the order and lets the same key stand twice.
QVariant ApproveStoreInvoicePayment::formToVariant(const Details& form) {
    QVariantList list;
    for (const auto& [key, value] : form) {
        list.append(QVariant(QStringList{key, value}));
    }
    return list;
}

ApproveStoreInvoicePayment::Details ApproveStoreInvoicePayment::formFromVariant(
    const QVariant& value) {
    Details form;
    for (const QVariant& entry : value.toList()) {
        const QStringList pair = entry.toStringList();
        // An entry that does not hold exactly two strings is skipped and the rest are still read.
        // A value that is no list at all gives empty details.
        if (pair.size() == 2) {
            form.append({pair.at(0), pair.at(1)});
        }
    }
    return form;
}

void ApproveStoreInvoicePayment::_setForm(const Details& form) {
    _form = form;
    _rebuildCards();
}

void ApproveStoreInvoicePayment::_rebuildCards() {
    // `takeAt` hands the item over to the caller, so it is deleted here, and its widget
    // separately, as a layout item does not own its widget. The closing stretch is an item without
    // a widget, hence the check.
    while (QLayoutItem* item = _cards->takeAt(0)) {
        if (item->widget()) {
            item->widget()->deleteLater();
        }
        delete item;
    }
    if (_form.isEmpty()) {
        // Made without a parent; adding it to the layout gives it to the scrolled widget, as with
        // the cards below.
        auto* empty =
            new QLabel(QStringLiteral("داده‌ای برای نمایش وجود ندارد."));
        empty->setObjectName(QStringLiteral("noDetails"));
        empty->setAlignment(Qt::AlignCenter);
        _cards->addWidget(empty);
    }
    for (const auto& [key, value] : _form) {
        QFrame* card = invoiceCard(nullptr);
        card->setProperty("detailKey", key);
        auto* row = new QHBoxLayout(card);
        auto* icon = new QLabel(card);
        icon->setPixmap(materialPixmap(QStringLiteral("label"), IconStyle::Outlined, 22));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->addWidget(invoiceLabel(key, card, 0, true));
        texts->addWidget(new QLabel(value, card));
        row->addLayout(texts, 1);
        _cards->addWidget(card);
    }
    // Takes up the spare height so that few cards stay at the top. The next rebuild removes it
    // with the other items, so stretches do not pile up.
    _cards->addStretch(1);
}
