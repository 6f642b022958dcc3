/*
 * Supplies the side panel's entries and the header's texts: titles, icon names and page indexes
 * come from fixed lists, and the Jalali date is put together from a QDate. The page index ties the
 * parts together: an entry carries it, and activePageTitle looks the same number up in the same
 * lists to name the page. Nothing is kept between calls except the constant name lists of
 * shamsiDate, so the functions can be called in any order.
 */
#include "components/desktop_nav.h"

#include <QCalendar>

namespace desktop_nav {

DesktopNavItem homeItem() {
    return {QStringLiteral("داشبورد اصلی"), QStringLiteral("dashboard"), 0};
}

// The indexes run from 1 to 18 and, with the home entry's 0, fill kPageCount. Each must stay
// unique: a search by index stops at the first match, so a second entry with the same number would
// never give its title.
QList<DesktopNavSection> navSections() {
    return {
        {QStringLiteral("مدیریت فروشگاه و کالاها"),
         {
             {QStringLiteral("کالاها و موجودی انبار"), QStringLiteral("inventory_2"), 1},
             {QStringLiteral("انبار مواد اولیه"), QStringLiteral("factory"), 2},
             {QStringLiteral("سفارش میزها و سالن"), QStringLiteral("table_restaurant"), 3},
             {QStringLiteral("مدیریت پرسنل و حقوق"), QStringLiteral("badge"), 4},
         }},
        {QStringLiteral("امور مالی و حسابداری"),
         {
             {QStringLiteral("گزارش تفصیلی فروش"), QStringLiteral("bar_chart"), 5},
             {QStringLiteral("فاکتورهای آفلاین و معلق"), QStringLiteral("receipt_long"), 6},
             {QStringLiteral("فروش نسیه و بدهکاران"), QStringLiteral("money_off_csred"), 7},
             {QStringLiteral("هزینه‌های جاری فروشگاه"),
              QStringLiteral("payments"), 8},
             {QStringLiteral("گزارش مالی و مالیاتی"), QStringLiteral("assessment"), 9},
             {QStringLiteral("سفارش تامین‌کنندگان"),
              QStringLiteral("local_shipping"), 10},
         }},
        {QStringLiteral("مشتریان و بازاریابی (CRM)"),
         {
             {QStringLiteral("لیست مشتریان من"), QStringLiteral("groups"), 11},
             {QStringLiteral("باشگاه مشتریان و قرعه‌کشی"),
              QStringLiteral("card_giftcard"), 12},
             {QStringLiteral("پنل پیامک و اطلاع‌رسانی"), QStringLiteral("sms"),
              13},
             {QStringLiteral("تامین‌کنندگان من"), QStringLiteral("category"), 14},
         }},
        {QStringLiteral("ابزارها و تنظیمات"),
         {
             {QStringLiteral("تقویم کاری و یادداشت‌ها"),
              QStringLiteral("calendar_month"), 15},
             {QStringLiteral("مشخصات و پروفایل فروشگاه"), QStringLiteral("store"), 16},
             {QStringLiteral("تنظیمات نرم‌افزار و چاپگر"),
              QStringLiteral("settings"), 17},
             {QStringLiteral("مرکز پشتیبانی و راهنما"), QStringLiteral("headset_mic"), 18},
         }},
    };
}

QString activePageTitle(int selectedIndex) {
    if (selectedIndex == kHomePage) {
        return QStringLiteral("داشبورد و میز کار اصلی");
    }
    for (const auto& section : navSections()) {
        for (const auto& item : section.items) {
            if (item.pageIndex == selectedIndex) {
                return item.title;
            }
        }
    }
    // Reached for an index that no entry holds, such as -1 or 19: the header then shows a general
    // title instead of an empty one.
    return QStringLiteral("سولوانتا دسکتاپ");
}

QString shamsiDate(const QDate& date) {
    static const QStringList weekdays = {
        QStringLiteral("شنبه"),    QStringLiteral("یک شنبه"),   QStringLiteral("دو شنبه"),
        QStringLiteral("سه شنبه"), QStringLiteral("چهار شنبه"), QStringLiteral("پنج شنبه"),
        QStringLiteral("جمعه"),
    };
    static const QStringList months = {
        QStringLiteral("فروردین"), QStringLiteral("اردیبهشت"), QStringLiteral("خرداد"),
        QStringLiteral("تیر"),     QStringLiteral("مرداد"),    QStringLiteral("شهریور"),
        QStringLiteral("مهر"),     QStringLiteral("آبان"),     QStringLiteral("آذر"),
        QStringLiteral("دی"),      QStringLiteral("بهمن"),     QStringLiteral("اسفند"),
    };
    // An invalid date has no weekday or month to index the lists with, so it ends here as an empty
    // text.
    if (!date.isValid()) {
        return QString();
    }
    const QCalendar jalali(QCalendar::System::Jalali);
    const QCalendar::YearMonthDay parts = jalali.partsFromDate(date);
    // Qt counts Monday as 1 and Sunday as 7; the Persian week starts on Saturday (6).
    const int weekday = (date.dayOfWeek() + 1) % 7;
    // For 2025-03-21, a Friday, dayOfWeek() is 5 and (5 + 1) % 7 gives 6, the last weekday name;
    // month 1 reads months[0]. The year is padded with zeros to four digits.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(weekdays[weekday])
        .arg(parts.day)
        .arg(months[parts.month - 1])
        .arg(parts.year, 4, 10, QLatin1Char('0'));
}

}  // namespace desktop_nav
