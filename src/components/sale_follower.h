#pragma once

#include "bus/safe_background_service.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <vector>

class QWidget;

// Keeps a page's sales figures current: after the store's sales change (a sale stored, edited,
// paid or deleted, on this device or by another device's broadcast) it runs the page's refresh
// while the page is shown, and once when a hidden page is shown again. Every applied broadcast
// counts as a change, so the pages whose lists any broadcast may change (debts, suppliers) follow
// it too; a page that a few events change names them instead.
//
// The first change runs the refresh as soon as the raising branch has returned (its write is
// committed by then); changes within kBurstMs of a refresh are gathered into one more refresh at
// the end of that window. A sale thus shows after one read, and a stream of broadcasts reads at
// most once per window.
class SaleFollower : public QObject {
    Q_OBJECT
public:
    static constexpr int kBurstMs = 400;

    // `bus` nullptr: the application's bus.
    SaleFollower(QWidget* page, std::function<void()> refresh,
                 SafeBackgroundService* bus = nullptr);
    // Follows only `events` (raised after their writes), the same way.
    SaleFollower(QWidget* page, const QStringList& events, std::function<void()> refresh,
                 SafeBackgroundService* bus = nullptr);

    bool isStale() const { return _stale; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _changed();
    void _refreshOrKeep();

    QWidget* _page;
    std::function<void()> _refresh;
    // Runs the refresh once the raising branch has returned.
    QTimer _soon;
    // The window after a refresh in which later changes wait for one refresh at its end.
    QTimer _window;
    bool _changedInWindow = false;
    bool _stale = false;
    std::vector<BusSubscription> _subscriptions;
};
