#pragma once

#include "providers/access_gate.h"

#include <QString>

#include <optional>

class DB;
class QWidget;

// One of the nineteen pages of the entry point.
struct EntryPage {
    int index = 0;
    QString viewName;                      // the page view's class name
    QString title;                         // what the placeholder shows until the page is built
    std::optional<GatedAction> gate;       // what the access gate is asked before the page opens
    QWidget* (*create)(DB& db) = nullptr;  // the page's screen once it is written
    // The screen as a page of its own pushed over another (with its way back), where it differs.
    QWidget* (*createPushed)(DB& db) = nullptr;
};

namespace entry_pages {

inline constexpr int kCount = 19;

const EntryPage& page(int index);
// The action the access gate is asked about before the page opens; none for an open page.
std::optional<GatedAction> gateOf(int index);

// Creates the page view for the index, handing it the store's database. Pages whose screen is not
// written yet are a plain placeholder naming the page.
QWidget* createPage(DB& db, int index);

// The view of the class name (a page's viewName), as the side bar builds it. Screens elsewhere
// (the profile hub, the home keys, the sale screens) reach the same table by name through
// route/view_factory, so a screen written later appears everywhere at once.
QWidget* createView(DB& db, const QString& viewName);
// The same view opened as a page pushed over another one (its own back arrow where it has one).
QWidget* createPushedView(DB& db, const QString& viewName);

}  // namespace entry_pages
