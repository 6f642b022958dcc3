#pragma once

#include "components/window_key_listener.h"

#include <QObject>
#include <QString>

#include <functional>

class Clock;
class QKeyEvent;

// On while the home page's keys may act; starts set. The quick-sale counter clears it while it
// is open and sets it again when it closes.
bool& homeShortcutsActive();

// What the home page's keys do; every action may be left empty.
struct HomeKeyActions {
    std::function<void()> showShortcuts;                        // F1
    std::function<void(const QString& barcode)> openQuickSale;  // F2, or a code ended by Enter
    std::function<void()> openTablesOrder;                      // F3
    std::function<void()> openAddProduct;                       // F4
    std::function<void()> openPurchaseInvoice;                  // F5
    std::function<void()> focusSearch;                          // F6 / Ctrl+F
    std::function<void()> refreshAll;                           // F7
    std::function<void()> showChartSettings;                    // F8
    std::function<void()> openAnalytics;                        // F9
    std::function<void()> openProfitLoss;                       // Shift+F9
    std::function<void()> openInventoryAlerts;                  // F10
    std::function<void()> openReminders;                        // F11
    // Escape: clear the search and take the focus from its field.
    std::function<void()> clearSearch;
    // Whether the home search field has the focus; a code ended by Enter then searches.
    std::function<bool()> searchFocused;
    std::function<void(const QString& code)> search;
    // Whether a text input other than the home search field has the focus: its typing is its
    // own, never a scanned code.
    std::function<bool()> otherInputFocused;
};

// The home page's application-wide keys: the function keys that open the main screens, and a
// keyboard-wedge reader that collects characters typed without a pause of more than 350 ms and
// hands them over at Enter. Key times come from the clock, so tests set them.
class HomeKeyHandler : public WindowKeyListener {
    Q_OBJECT
public:
    static constexpr qint64 kPauseMs = 350;

    HomeKeyHandler(HomeKeyActions actions, const Clock* clock = nullptr, QObject* parent = nullptr);
    // One key press.
    void handleKey(const QKeyEvent& event);

    const QString& barcodeBuffer() const { return _barcodeBuffer; }

protected:
    void onKeyPress(const QKeyEvent& event) override { handleKey(event); }

private:
    void _finish();

    HomeKeyActions _actions;
    QString _barcodeBuffer;
    qint64 _lastKeyTime = 0;
};
