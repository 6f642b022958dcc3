/*
 * Turns an access flag into the Persian refusal the user reads. Apart from None, which gives an
 * empty text, a flag either supplies a section name to one shared sentence or, for sales invoices,
 * has wording of its own.
 */
#include "models/access_flag.h"

namespace accessflag {

namespace {

QString restricted(const QString& section) {
    return QStringLiteral(
               "دسترسی شما به بخش %1 محدود شده است. از قسمت تنظیمات وارد بخش دسترسی‌ها شوید و سطح دسترسی خود را تعیین کنید.")
        .arg(section);
}

}  // namespace

QString refusalMessage(AccessFlag flag) {
    // There is no default case, so a compiler that checks switches can point out a flag added to
    // the enum without a message.
    switch (flag) {
        case AccessFlag::None:
            return QString();
        case AccessFlag::AddProduct:
            return restricted(QStringLiteral("افزودن محصول"));
        case AccessFlag::ViewInitProducts:
            return restricted(QStringLiteral("انبار مواد اولیه"));
        case AccessFlag::ViewPersonnel:
            return restricted(QStringLiteral("مدیریت پرسنل"));
        case AccessFlag::ViewReports:
            return restricted(QStringLiteral("گزارشات"));
        case AccessFlag::ViewExpense:
            return restricted(QStringLiteral("هزینه‌ها"));
        case AccessFlag::AddPurchaseOrder:
            return restricted(QStringLiteral("ثبت فاکتور خرید"));
        case AccessFlag::AddMainOrder:
            return QStringLiteral("دسترسی شما به بخش افزودن فاکتور فروش محدود شده است...");
        case AccessFlag::EditProduct:
            return restricted(QStringLiteral("ویرایش محصول"));
        case AccessFlag::DecreaseCount:
            return restricted(QStringLiteral("کاهش موجودی"));
        case AccessFlag::UpdateInvoice:
            return QStringLiteral("دسترسی شما به بخش ویرایش فاکتور محدود شده است.");
    }
    // Reached only by a value outside the listed flags, such as one cast from a number.
    return QString();
}

}  // namespace accessflag
