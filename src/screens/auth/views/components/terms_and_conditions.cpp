/*
 * Builds the read-only page of the terms of use from a fixed table of headings and lines. The
 * constructor walks sections() once and turns each pair into a bold heading followed by one
 * wrapped label per line, inside a scroll area under a fixed title. The table is the one source of
 * the text, so a rule is added or reworded there and the layout follows. The widget reports
 * nothing back: it has no signal and records no consent.
 */
#include "screens/auth/views/components/terms_and_conditions.h"
#include "theme/app_fonts.h"

#include "theme/app_theme.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

const QList<QPair<QString, QStringList>>& TermsAndConditionsModal::sections() {
    // A function-local static: the table is built on the first call and lives until the program
    // ends, so the returned reference stays valid for callers.
    static const QList<QPair<QString, QStringList>> list = {
        {QStringLiteral("مقدمه"),
         {QStringLiteral(
             "به سولوانتا خوش آمدید. این قوانین و مقررات استفاده از نرم‌افزار سولوانتا را تعیین می‌کنند. با استفاده از این نرم‌افزار، شما موافقت خود را با این قوانین اعلام می‌کنید. لطفاً این قوانین را با دقت مطالعه کنید")}},
        {QStringLiteral("ثبت نام و حساب کاربری"),
         {QStringLiteral(
              "• کاربران موظف‌اند در هنگام ثبت‌نام، اطلاعات صحیح و کامل ارائه دهند"),
          QStringLiteral(
              "• کاربران مسئول حفظ امنیت اطلاعات حساب کاربری خود می‌باشند"),
          QStringLiteral(
              "• هرگونه فعالیت غیرقانونی یا غیراخلاقی موجب مسدود شدن حساب کاربری خواهد شد")}},
        {QStringLiteral("خرید و پرداخت"),
         {QStringLiteral(
              "• فروشگاه‌ها می‌توانند محصولات را به صورت آنلاین خریداری کرده و پرداخت هزینه‌ها درب منزل انجام شود"),
          QStringLiteral(
              "• تمامی پرداخت‌ها باید به تایید سولوانتا برسد و فروشگاه ها مسئول پرداخت به موقع هزینه‌ها می‌باشد")}},
        {QStringLiteral("استرداد و مرجوعی کالا"),
         {QStringLiteral(
              "• مشتریان در صورت عدم رضایت از محصول، می‌توانند درخواست استرداد یا مرجوعی کالا را طبق شرایط سولوانتا ارائه دهند"),
          QStringLiteral(
              "• شرایط استرداد و مرجوعی شامل سلامت و اصالت کالا می‌باشد")}},
        {QStringLiteral("حریم خصوصی و حفاظت از داده‌ها"),
         {QStringLiteral(
              "• سولوانتا متعهد به حفاظت از اطلاعات شخصی کاربران است و این اطلاعات بدون رضایت کاربران به اشخاص ثالث ارائه نخواهد شد"),
          QStringLiteral("• کاربران حق دارند اطلاعات شخصی خود را بازبینی و اصلاح کنند")}},
        {QStringLiteral("استفاده از نرم‌افزار"),
         {QStringLiteral(
              "• کاربران موظف‌اند از نرم‌افزار به صورت قانونی و اخلاقی استفاده کنند"),
          QStringLiteral(
              "• هرگونه سوءاستفاده از نرم‌افزار موجب مسدود شدن حساب کاربری خواهد شد")}},
        {QStringLiteral("قوانین و مقررات محلی"),
         {QStringLiteral(
             "• کاربران موظف‌اند قوانین و مقررات محلی و ملی را رعایت کنند")}},
        {QStringLiteral("تغییرات در قوانین و مقررات"),
         {QStringLiteral("• سولوانتا حق دارد قوانین و مقررات را در هر زمان تغییر دهد"),
          QStringLiteral(
              "• هرگونه تغییرات از طریق نرم‌افزار به کاربران اطلاع‌رسانی خواهد شد")}},
    };
    return list;
}

TermsAndConditionsModal::TermsAndConditionsModal(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TermsAndConditionsModal"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("قوانین و مقررات"), this);
    title->setObjectName(QStringLiteral("termsTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setMinimumHeight(52);
    // The font is changed on a copy and takes effect only through setFont, so weight and size are
    // both settled before that call.
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont = AppFonts::scaled(titleFont, 1.2);
    title->setFont(titleFont);
    layout->addWidget(title);

    auto* scroll = new QScrollArea(this);
    // Lets the text widget take the width of the viewport, which the wrapped labels need in order
    // to break their lines to the window instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* text = new QWidget(scroll);
    auto* column = new QVBoxLayout(text);
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(6);
    for (const auto& [heading, lines] : sections()) {
        auto* head = new QLabel(heading, text);
        QFont bold = head->font();
        bold.setBold(true);
        head->setFont(bold);
        // Extra space goes above a heading and not below it, so that a heading reads as belonging
        // to the lines under it.
        column->addSpacing(10);
        column->addWidget(head);
        for (const QString& line : lines) {
            auto* label = new QLabel(line, text);
            label->setWordWrap(true);
            column->addWidget(label);
        }
    }
    // Takes up the spare height when the text is shorter than the viewport; without it the labels
    // would be spread apart.
    column->addStretch();
    scroll->setWidget(text);
    layout->addWidget(scroll, 1);
}
