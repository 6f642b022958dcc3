#pragma once

#include <QString>

// The Settings flags that guard pages and actions (the actions each one governs: the table of
// providers/access_gate.cpp).
enum class AccessFlag {
    None,
    AddProduct,
    ViewInitProducts,
    ViewPersonnel,
    ViewReports,
    ViewExpense,
    AddPurchaseOrder,
    AddMainOrder,   // guards the shell's quick-sale button, no page
    EditProduct,    // guards the product list's edit sheet and bulk actions, no page
    DecreaseCount,  // guards the edit sheet's stock decrease, no page
    UpdateInvoice,  // guards every change or deletion of a registered sale, no page
};

// What reading an access flag gave: only Granted opens the page; Failed is a database error.
enum class FlagAnswer { Granted, Denied, NoRow, Failed };

namespace accessflag {

// The refusal shown for 5 seconds when the page's flag is not exactly 1.
QString refusalMessage(AccessFlag flag);

}  // namespace accessflag
