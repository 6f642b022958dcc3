/*
 * Keeps a list of invoice records in step with the one live invoice on the screen, and stores that
 * list for the signed-in account. Signals from the state copy the screen into the active record
 * and schedule a write; tab actions copy the screen out, load another record and write right away.
 * The active index decides which record the screen is copied into, so it has to change together
 * with the screen. Parking moves an invoice from the tabs to the held invoices, and restoring
 * moves it back. Once the store has left, the tab writes stop.
 */
#include "screens/invoice/counter/counter_tabs.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

#include "bus/store_reset.h"
#include "platform/clock.h"
#include "services/held_invoices_service.h"
#include "util/money_text.h"

namespace {

QString quoted(const QString& title) {
    return QStringLiteral("\"") + title + QStringLiteral("\"");
}

}  // namespace

CounterTabs::CounterTabs(SearchedBarcodeState& state, CounterTabsPrompts prompts,
                         const Clock* clock, QObject* parent)
    : QObject(parent),
      _state(state),
      _prompts(std::move(prompts)),
      _clock(clock),
      _account(HeldInvoicesService::signedInAccount()) {
    // There is a tab from the start, so the active index points at a record even when nothing is
    // loaded from the file.
    _invoiceTabs.append(firstTab(_now()));
    _tabsPersistTimer.setSingleShot(true);
    _tabsPersistTimer.setInterval(kPersistDelayMs);
    connect(&_tabsPersistTimer, &QTimer::timeout, this, &CounterTabs::_persistTabs);
    // Every recalculation refreshes the active tab and moves the delayed write.
    connect(&_state, &SearchedBarcodeState::changed, this, [this] {
        _saveCurrentScreenToTab(_activeTabIndex);
        _persistTabsDebounced();
        emit tabsChanged();
    });
    connect(&_state, &SearchedBarcodeState::holdChanged, this, [this] {
        _saveCurrentScreenToTab(_activeTabIndex);
        _persistTabsDebounced();
    });
    // A reset is written without the delay that ordinary cart changes get.
    connect(&_state, &SearchedBarcodeState::invoiceReset, this, &CounterTabs::_persistTabs);
    // The state calls this back to have the tabs on disk and learns from the result whether that
    // worked. The callback holds this object, so it is taken back in the destructor and in
    // _leaveStore.
    _state.setSaleKeeper([this] { return _persistTabsNow(); });
    connect(&_state, &SearchedBarcodeState::saleFinished, this, [this] {
        // With a single tab there is nothing to close, and that tab stays open for the next sale.
        if (_invoiceTabs.size() >= 2) {
            _executeCloseTab(_activeTabIndex);
        }
    });
    // Connected after the state's own: a sale still waiting for its answer is stored first.
    connect(&StoreReset::instance(), &StoreReset::leaving, this, &CounterTabs::_leaveStore);
}

CounterTabs::~CounterTabs() {
    _state.setSaleKeeper({});
    _tabsPersistTimer.stop();
    if (!_storeLeft) {
        _saveCurrentScreenToTab(_activeTabIndex);
        // Written directly and not through _persistTabs, whose later write would not be waited for
        // here.
        HeldInvoicesService::instance().saveActiveTabs(_account, _activeTabIndex, _invoiceTabs);
    }
}

void CounterTabs::_leaveStore() {
    if (_storeLeft) {
        return;
    }
    // A delayed write still pending is covered by the direct one below.
    _tabsPersistTimer.stop();
    _saveCurrentScreenToTab(_activeTabIndex);
    HeldInvoicesService::instance().saveActiveTabs(_account, _activeTabIndex, _invoiceTabs);
    // From here on the page only waits to go: whatever its state does with the lines (the
    // store's rows cleared under it) is no change of these tabs.
    _storeLeft = true;
    _state.setSaleKeeper({});
    disconnect(&_state, nullptr, this, nullptr);
}

QDateTime CounterTabs::_now() const {
    return (_clock ? *_clock : Clock::system()).now();
}

HeldInvoiceData CounterTabs::firstTab(const QDateTime& now) {
    HeldInvoiceData tab;
    tab.id = QStringLiteral("tab_1");
    tab.title = QStringLiteral("فاکتور ۱");
    tab.createdAt = now;
    return tab;
}

// The active tab's record may lag behind the screen, so its count comes from the live cart. An
// index outside the list counts as 0 lines.
int CounterTabs::lineCount(int index) const {
    if (index == _activeTabIndex) {
        return int(_state.cartItems().size());
    }
    return index >= 0 && index < _invoiceTabs.size() ? int(_invoiceTabs[index].items.size()) : 0;
}

void CounterTabs::_loadPersistedTabs() {
    HeldInvoicesService& service = HeldInvoicesService::instance();
    service.init(_account);
    const auto saved = service.loadActiveTabs(_account);
    // A file of this account set aside as it was read (unreadable, or past the bounds) is said
    // here, once; both files in one notice, as a second card would lie over the first.
    const QStringList setAside = service.takeSetAsideNotices(_account);
    if (!setAside.isEmpty()) {
        // Ten seconds for each message, so two files set aside keep the notice up for 20.
        emit notice(CounterNotice::Error, setAside.join(u'\n'), 10 * int(setAside.size()));
    }
    // Nothing saved leaves the tab made in the constructor in place.
    if (!saved) {
        return;
    }
    _invoiceTabs = saved->second;
    // The stored index may not fit the list: 5 with three tabs becomes 2.
    _activeTabIndex = std::clamp(saved->first, 0, int(_invoiceTabs.size()) - 1);
    _loadTabToScreen(_activeTabIndex);
    // Sales that went out before the program stopped: those stored are done, the others wait
    // to be confirmed again under the same pay id.
    bool settled = false;
    for (int i = 0; i < _invoiceTabs.size(); ++i) {
        // The active tab was already checked by _loadTabToScreen just above.
        if (i != _activeTabIndex) {
            // The call stands left of the || on purpose: the other way round, the first settled
            // tab would stop the rest from being checked.
            settled = _settleSentTab(_invoiceTabs[i]) || settled;
        }
    }
    if (settled) {
        _persistTabs();
        emit tabsChanged();
    }
    if (!_state.pendingPayId().isEmpty()) {
        emit notice(
            CounterNotice::Info,
            QStringLiteral("فاکتور ") + quoted(_invoiceTabs[_activeTabIndex].title) +
                QStringLiteral(
                    " پیش از بسته شدن برنامه فرستاده شده بود و پاسخ آن نرسید؛ ثبت دوباره همان فاکتور را می‌فرستد و دو بار ثبت نمی‌شود. برای کنار گذاشتن آن، فاکتور را ببندید."),
            8);
    }
}

// A record without a pay id was never sent, and one whose sale is not found stored stays as it is,
// so it can be confirmed again.
bool CounterTabs::_settleSentTab(HeldInvoiceData& record) {
    if (record.payId.isEmpty()) {
        return false;
    }
    const auto number =
        SearchedBarcodeState::storedSaleNumber(record.payId, record.sentSeqId, record.items);
    if (!number) {
        return false;
    }
    emit notice(CounterNotice::Info,
                QStringLiteral("فاکتور شماره ") + QString::number(*number) +
                    QStringLiteral(" پیش‌تر ثبت شده بود؛ سبد ") +
                    quoted(record.title) + QStringLiteral(" خالی شد"),
                5);
    // Starting from a blank record drops the lines and the pay id together, so the emptied tab no
    // longer counts as a sent sale.
    HeldInvoiceData empty;
    empty.id = record.id;
    empty.title = record.title;
    empty.createdAt = record.createdAt;
    record = empty;
    return true;
}

void CounterTabs::_saveCurrentScreenToTab(int index) {
    if (index < 0 || index >= _invoiceTabs.size() || _loading) {
        return;
    }
    _invoiceTabs[index] = _state.screenRecord(_invoiceTabs[index]);
}

// Replaces what is on the screen, so a caller that still needs the old tab's invoice must save it
// first.
void CounterTabs::_loadTabToScreen(int index) {
    if (index < 0 || index >= _invoiceTabs.size()) {
        return;
    }
    // Set before the state is touched: the handlers of its signals save the screen under this
    // index, and the old one would put the new invoice into the previous tab.
    _activeTabIndex = index;
    // A copy, because those same handlers may rewrite the list entry while the record is being
    // shown.
    HeldInvoiceData record = _invoiceTabs[index];
    // Its sale may have been registered meanwhile (before a restart, or while another tab was
    // shown): then the tab is emptied rather than offering the sale again.
    _settleSentTab(record);
    _state.showRecord(record);
    emit tabsChanged();
}

void CounterTabs::_persistTabsDebounced() {
    const QDateTime now = _now();
    if (!_unsavedSince.isValid()) {
        _unsavedSince = now;
    }
    const qint64 waited = _unsavedSince.msecsTo(now);
    // A clock set back counts as the deadline passed, never as a longer wait.
    if (waited < 0 || waited >= kPersistDeadlineMs) {
        _persistTabs();
        return;
    }
    // With changes at 0, 300, 600 and 900 ms, the first three each start a 400 ms wait, but the
    // last gets only min(400, 1000 - 900) = 100 ms, so the write comes at 1000 ms.
    _tabsPersistTimer.start(int(std::min<qint64>(kPersistDelayMs, kPersistDeadlineMs - waited)));
}

void CounterTabs::_persistTabs() {
    _tabsPersistTimer.stop();
    // Everything up to now goes out with this write, so the next change starts a new deadline.
    _unsavedSince = QDateTime();
    if (_storeLeft) {
        return;
    }
    _saveCurrentScreenToTab(_activeTabIndex);
    // Written on the worker: a switch or a cart change never waits for the disk. The last state
    // is written for sure when the counter goes (the destructor) and before the program ends.
    HeldInvoicesService::instance().saveActiveTabsLater(_account, _activeTabIndex, _invoiceTabs);
}

// Unlike _persistTabs it waits for the write and reports its result, which the sale keeper passes
// on to the state.
bool CounterTabs::_persistTabsNow() {
    _tabsPersistTimer.stop();
    _unsavedSince = QDateTime();
    if (_storeLeft) {
        return false;
    }
    _saveCurrentScreenToTab(_activeTabIndex);
    return HeldInvoicesService::instance().saveActiveTabs(_account, _activeTabIndex, _invoiceTabs);
}

void CounterTabs::_switchTab(int index) {
    if (_frozen() || index == _activeTabIndex || index < 0 || index >= _invoiceTabs.size()) {
        return;
    }
    // The screen must be copied out before the load overwrites it, and the file is written last so
    // that it holds the new active index.
    _saveCurrentScreenToTab(_activeTabIndex);
    _loadTabToScreen(index);
    _persistTabs();
}

void CounterTabs::_addNewTab() {
    if (_frozen()) {
        return;
    }
    _saveCurrentScreenToTab(_activeTabIndex);
    HeldInvoiceData tab;
    const QDateTime now = _now();
    tab.id = QStringLiteral("tab_") + QString::number(now.toMSecsSinceEpoch());
    // Numbered by the tabs now open: with two open the new one gets 3.
    tab.title = QStringLiteral("فاکتور ") + QString::number(_invoiceTabs.size() + 1);
    tab.createdAt = now;
    _invoiceTabs.append(tab);
    _loadTabToScreen(int(_invoiceTabs.size()) - 1);
    _persistTabs();
}

void CounterTabs::_closeTab(int index) {
    if (_frozen() || index < 0 || index >= _invoiceTabs.size()) {
        return;
    }
    // The only tab is never removed, just emptied, and without asking even when it has lines.
    if (_invoiceTabs.size() == 1) {
        _state._resetInvoice();
        return;
    }
    if (lineCount(index) > 0) {
        // Without a dialog to ask, the answer is Cancel, so lines are not dropped unasked.
        const auto answer = _prompts.confirmClose ? _prompts.confirmClose(_invoiceTabs[index].title)
                                                  : CounterTabsPrompts::CloseAnswer::Cancel;
        if (answer == CounterTabsPrompts::CloseAnswer::Discard) {
            _executeCloseTab(index);
        } else if (answer == CounterTabsPrompts::CloseAnswer::Park) {
            _parkTabFromDialog(index);
        }
        return;
    }
    _executeCloseTab(index);
}

void CounterTabs::_parkTabFromDialog(int index) {
    if (index == _activeTabIndex) {
        _saveCurrentScreenToTab(index);
    }
    // Copied because closing removes the list entry, while the notice still needs the title.
    // Parking comes before closing, so the invoice is held before it leaves the tabs.
    const HeldInvoiceData record = _invoiceTabs[index];
    HeldInvoicesService::instance().parkInvoice(_account, record);
    _executeCloseTab(index);
    emit notice(
        CounterNotice::Success,
        QStringLiteral("فاکتور ") + quoted(record.title) + QStringLiteral(" با موفقیت پارک شد"), 2);
}

// Closing the active tab shows the one that moves into its place, or the new last one. With three
// tabs and index 2 active, closing 2 leaves two tabs and makes index 1 active; closing 1 while it
// is active keeps index 1, now the former third tab.
void CounterTabs::_executeCloseTab(int index) {
    if (index < 0 || index >= _invoiceTabs.size()) {
        return;
    }
    _invoiceTabs.removeAt(index);
    if (_invoiceTabs.isEmpty()) {
        _invoiceTabs.append(firstTab(_now()));
        _activeTabIndex = 0;
    } else if (_activeTabIndex >= _invoiceTabs.size()) {
        _activeTabIndex = int(_invoiceTabs.size()) - 1;
    }
    // The screen is not saved first, as after the removal the index can already belong to another
    // invoice.
    _loadTabToScreen(_activeTabIndex);
    _persistTabs();
}

void CounterTabs::closeActiveTab() {
    // A sale sent before a restart can always be discarded, also from the only tab.
    if (_invoiceTabs.size() > 1 || !_state.pendingPayId().isEmpty()) {
        _closeTab(_activeTabIndex);
    }
}

void CounterTabs::_holdCurrentInvoice() {
    if (_frozen()) {
        return;
    }
    // A phone number alone is enough to park; only a cart without lines and without a phone is
    // refused.
    if (_state.cartItems().isEmpty() && _state.customerPhoneText().trimmed().isEmpty()) {
        emit notice(CounterNotice::Error,
                    QStringLiteral("فاکتور جاری خالی است و امکان تعلیق وجود ندارد"), 2);
        return;
    }
    HeldInvoicesService& service = HeldInvoicesService::instance();
    const QString defaultTitle =
        !_state.customerName().isEmpty()
            ? QStringLiteral("فاکتور ") + _state.customerName()
            : QStringLiteral("فاکتور معلق #") + QString::number(service.heldCount() + 1);
    if (!_prompts.askPark) {
        return;
    }
    const auto answer =
        _prompts.askPark(defaultTitle, int(_state.cartItems().size()), _state.totalPrice());
    // Asked again after the dialog, since a sale may have started or the store signed out while it
    // was open.
    if (!answer || _frozen()) {
        return;
    }
    const QDateTime now = _now();
    HeldInvoiceData slot;
    slot.id = QStringLiteral("held_") + QString::number(now.toMSecsSinceEpoch());
    const QString typed = answer->title.trimmed();
    // A title of blanks only falls back to the proposed one.
    slot.title = typed.isEmpty() ? defaultTitle : typed;
    slot.createdAt = now;
    HeldInvoiceData record = _state.screenRecord(slot);
    record.note = answer->note.trimmed();
    service.parkInvoice(_account, record);
    // The record is parked by now, so the screen can be emptied or its tab closed.
    if (_invoiceTabs.size() == 1) {
        _state._resetInvoice();
    } else {
        _executeCloseTab(_activeTabIndex);
    }
    emit notice(CounterNotice::Success,
                QStringLiteral("فاکتور ") + quoted(record.title) +
                    QStringLiteral(" با موفقیت به حالت تعلیق درآمد"),
                2);
}

void CounterTabs::_restoreHeldInvoice(const HeldInvoiceData& record) {
    if (_frozen()) {
        return;
    }
    // An invoice with lines on the screen is kept in its tab and the restored one gets a tab of
    // its own with a new id; with an empty cart the restored one takes over the active tab.
    if (!_state.cartItems().isEmpty()) {
        _saveCurrentScreenToTab(_activeTabIndex);
        _invoiceTabs.append(record.copyWith(
            QStringLiteral("tab_") + QString::number(_now().toMSecsSinceEpoch()), record.title));
        _loadTabToScreen(int(_invoiceTabs.size()) - 1);
    } else {
        _invoiceTabs[_activeTabIndex] = record;
        _loadTabToScreen(_activeTabIndex);
    }
    // Removed by the held id, not the new tab id, and only after the invoice is in a tab.
    HeldInvoicesService::instance().removeHeldInvoice(_account, record.id);
    emit notice(
        CounterNotice::Success,
        QStringLiteral("فاکتور ") + quoted(record.title) + QStringLiteral(" با موفقیت بازیابی شد"),
        2);
}

void CounterTabs::_confirmDeleteHeldInvoice(const HeldInvoiceData& record) {
    // Without a dialog to ask, nothing is deleted.
    if (!_prompts.confirmDelete || !_prompts.confirmDelete(record)) {
        return;
    }
    HeldInvoicesService::instance().removeHeldInvoice(_account, record.id);
    emit notice(CounterNotice::Success,
                QStringLiteral("فاکتور معلق ") + quoted(record.title) + QStringLiteral(" حذف شد"),
                2);
}

void CounterTabs::leaveScreen() {
    _saveCurrentScreenToTab(_activeTabIndex);
    _persistTabs();
}
