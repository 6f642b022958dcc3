#pragma once

#include "models/access_flag.h"

#include <QString>

class QWidget;

// One of the nineteen pages of the entry point.
struct EntryPage {
    int index = 0;
    QString viewName;  // the page view's class name
    QString title;     // what the placeholder shows until the page is built
    AccessFlag flag = AccessFlag::None;
};

namespace entry_pages {

inline constexpr int kCount = 19;

const EntryPage& page(int index);
AccessFlag accessFlagOf(int index);
// The refusal shown for 5 seconds when the page's flag is not exactly 1.
using accessflag::refusalMessage;

// Creates the page view for the index. Pages whose screen is not written yet are a plain
// placeholder naming the page.
QWidget* createPage(int index);

}  // namespace entry_pages
