#pragma once

#include <QString>

class QWidget;

// The Settings flags that guard pages of the entry point.
enum class AccessFlag {
    None,
    AddProduct,
    ViewInitProducts,
    ViewPersonnel,
    ViewReports,
    ViewExpense,
    AddPurchaseOrder,
    AddMainOrder,  // guards the shell's quick-sale button, no page
    EditProduct,   // guards the product list's edit sheet and bulk actions, no page
};

// What reading an access flag gave: only Granted opens the page; Failed is a database error.
enum class FlagAnswer { Granted, Denied, NoRow, Failed };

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
QString refusalMessage(AccessFlag flag);

// Reads a flag of the Settings row (Granted only when it is exactly 1).
FlagAnswer readAccessFlag(AccessFlag flag);

// Creates the page view for the index. Pages whose screen is not written yet are a plain
// placeholder naming the page.
QWidget* createPage(int index);

}  // namespace entry_pages
