/*
 * Builds the panel that asks for a final yes before the chosen invoices are marked as paid: their
 * count, their total in digits and in words, a note on the effect and one button. It changes no
 * invoice itself. The button closes the enclosing sheet with a result map, and acting on that
 * result is left to the code that receives it.
 */
#include "screens/dept/approve_debt_pay.h"

#include "components/custom_modal_bottom_sheet.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/money_text.h"
#include "util/number_to_words.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ApproveDebtPay::ApproveDebtPay(const QList<qint64>& ids, qint64 total, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ApproveDebtPay"));
    setLayoutDirection(Qt::RightToLeft);
    // The rules find the labels by object name, so children created further down pick them up as
    // well. Renaming one of them here or there drops its colour.
    AppTheme::whenApplied(this, [this](const ThemeColors& colours) {
        setStyleSheet(QStringLiteral("QLabel#approveTitle { color: %1; font-weight: bold; }"
                                     "QLabel#approveTotal { color: %2; font-weight: bold; }"
                                     "QLabel#approveNote, QLabel#approveWords { color: %3; }"
                                     "QFrame#approveBox { background: %4; border: 1px solid %5;"
                                     " border-radius: 14px; }")
                          .arg(colours.title.name(), colours.success.name(),
                               colours.bodyMedium.name(), cssColor(colours.surface),
                               cssColor(colours.divider)));
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 18);
    column->setSpacing(12);

    auto* picture = new QLabel(this);
    picture->setAlignment(Qt::AlignCenter);
    // A style sheet cannot recolour a finished pixmap, so the picture has a callback of its own
    // that draws it again in the colours it is given.
    AppTheme::whenApplied(picture, [picture](const ThemeColors& colours) {
        picture->setPixmap(
            materialIcon(QStringLiteral("price_check"), IconStyle::Round, 96, colours.primary)
                .pixmap(96, 96));
    });
    column->addWidget(picture);

    auto* title = new QLabel(QStringLiteral("تسویه بدهی ها"), this);
    title->setObjectName(QStringLiteral("approveTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font = AppFonts::scaled(font, 1.25);
    title->setFont(font);
    column->addWidget(title);

    auto* box = new QFrame(this);
    // The name keeps the border and the round corners to this frame; the divider inside is a
    // QFrame too and must not get them.
    box->setObjectName(QStringLiteral("approveBox"));
    auto* inside = new QVBoxLayout(box);
    inside->setContentsMargins(16, 12, 16, 12);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(QStringLiteral("تعداد فاکتور انتخاب شده:"), box));
    countRow->addStretch(1);
    // The ids serve for this count alone and are not kept. The total is shown as passed in, not
    // added up or compared with them.
    auto* count = new QLabel(QString::number(ids.size()), box);
    count->setObjectName(QStringLiteral("approveCount"));
    countRow->addWidget(count);
    inside->addLayout(countRow);
    auto* divider = new QFrame(box);
    divider->setFrameShape(QFrame::HLine);
    inside->addWidget(divider);
    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(new QLabel(QStringLiteral("جمع بدهی فاکتورها:"), box));
    totalRow->addStretch(1);
    auto* amount = new QLabel(moneytext::groupDigits(total) + QStringLiteral(" تومان"), box);
    amount->setObjectName(QStringLiteral("approveTotal"));
    totalRow->addWidget(amount);
    inside->addLayout(totalRow);
    auto* words = new QLabel(numberToPersianWords(total) + QStringLiteral(" تومان"), box);
    words->setObjectName(QStringLiteral("approveWords"));
    // A large sum written out in words can be longer than the box is wide.
    words->setWordWrap(true);
    inside->addWidget(words);
    column->addWidget(box);

    auto* note = new QLabel(
        QStringLiteral(
            "پس از تایید این بخش تمام فاکتور های انتخاب شده به حالت پرداخت شده تغییر خواهند کرد"),
        this);
    note->setObjectName(QStringLiteral("approveNote"));
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    column->addWidget(note);
    // Takes the spare height, so the button stays at the lower edge of a tall sheet.
    column->addStretch(1);

    _approve = new QPushButton(QStringLiteral("تایید ثبت پرداخت بدهی"), this);
    _approve->setObjectName(QStringLiteral("approveDebtPayButton"));
    _approve->setFixedHeight(52);
    connect(_approve, &QPushButton::clicked, this, [this] {
        // The "change" entry is set just here, on a click, so it stands for an explicit approval.
        CustomModalBottomSheet::closeEnclosing(this, QVariantMap{{QStringLiteral("change"), true}});
    });
    column->addWidget(_approve);
}
