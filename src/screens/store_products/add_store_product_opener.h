#pragma once

#include <QVariant>

#include <functional>

class DB;
class QWidget;

// Opens the add-product form as a bottom sheet `heightShare` of the window high, after checking
// the device's add-product right (the 5-second refusal when it is off). Every opener goes through
// here. `done` gets what the sheet closed with ({"edited": true} after an add, nothing
// otherwise); it is not called when the right is refused. Returns whether the sheet opened.
struct AddProductOpenerPorts {
    // Opens the form itself (the real sheet unless a test records it).
    std::function<void(QWidget*, qreal heightShare, std::function<void(const QVariant&)>)> open;
};
bool openAddStoreProduct(DB& db, QWidget* context, qreal heightShare,
                         std::function<void(const QVariant&)> done,
                         AddProductOpenerPorts ports = {});
// The form as a sheet without the check (the opener's own last step).
void showAddStoreProductSheet(DB& db, QWidget* context, qreal heightShare,
                              std::function<void(const QVariant&)> done);
