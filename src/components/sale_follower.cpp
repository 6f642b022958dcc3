#include "components/sale_follower.h"

#include "bus/bus_events.h"
#include "constants.h"

#include <QEvent>
#include <QWidget>

SaleFollower::SaleFollower(QWidget* page, std::function<void()> refresh, SafeBackgroundService* bus)
    // The events of this device's sales, and every applied broadcast: another device's sale
    // raises no event of its own here (its stock event comes only with stock).
    : SaleFollower(
          page,
          {busevent::approvedAddMainProductSales, busevent::approveAddPreMainInvoiceToMainInvoices,
           busevent::editMainProductSalesApprove, busevent::approvedDeleteMainStoreInvoice,
           busevent::approvedPayMainStoreInvoice, busevent::approvedPayMultiInvoice,
           busevent::removeInvoice, busevent::changeProductCount, busevent::socketActivity},
          std::move(refresh), bus) {}

SaleFollower::SaleFollower(QWidget* page, const QStringList& events, std::function<void()> refresh,
                           SafeBackgroundService* bus)
    : QObject(page), _page(page), _refresh(std::move(refresh)) {
    _soon.setSingleShot(true);
    _soon.setInterval(0);
    connect(&_soon, &QTimer::timeout, this, &SaleFollower::_refreshOrKeep);
    _window.setSingleShot(true);
    _window.setInterval(kBurstMs);
    connect(&_window, &QTimer::timeout, this, [this] {
        if (_changedInWindow) {
            _changedInWindow = false;
            _refreshOrKeep();
        }
    });
    SafeBackgroundService& service = bus ? *bus : constants::newService();
    for (const QString& name : events) {
        _subscriptions.push_back(service.on(
            name, [this](const QVariantMap&) { _changed(); }, this));
    }
    page->installEventFilter(this);
}

void SaleFollower::_changed() {
    if (_window.isActive()) {
        _changedInWindow = true;  // read once at the window's end
        return;
    }
    // The branch that raised the event has not committed yet: the refresh reads after it returns.
    _soon.start();
}

void SaleFollower::_refreshOrKeep() {
    if (!_page->isVisible()) {
        _stale = true;
        return;
    }
    _stale = false;
    _window.start();
    _refresh();
}

bool SaleFollower::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _page && event->type() == QEvent::Show && _stale) {
        _stale = false;
        _refresh();
    }
    return false;
}
