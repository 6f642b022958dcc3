#pragma once

#include <QDate>
#include <QList>
#include <QString>

// One entry of the side panel: its title, its Material icon (drawn outlined while idle and in the
// rounded filled form while selected) and the page index it selects.
struct DesktopNavItem {
    QString title;
    QString icon;
    int pageIndex = 0;
};

// A titled group of side-panel entries.
struct DesktopNavSection {
    QString title;
    QList<DesktopNavItem> items;
};

namespace desktop_nav {

inline constexpr int kPageCount = 19;
inline constexpr int kHomePage = 0;

// The entry that stands alone above the sections ("داشبورد اصلی", page 0).
DesktopNavItem homeItem();
// The four sections of the side panel, in order, built afresh at each call.
QList<DesktopNavSection> navSections();

// The header's title for the selected page.
QString activePageTitle(int selectedIndex);

// The date as the header shows it: weekday, day, month name and year of the Jalali calendar,
// e.g. "جمعه 1 فروردین 1404" for 2025-03-21.
QString shamsiDate(const QDate& date);

}  // namespace desktop_nav
