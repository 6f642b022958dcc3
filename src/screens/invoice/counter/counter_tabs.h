#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

#include "models/held_invoice_model.h"
#include "services/searched_barcode_state.h"

class Clock;

// The counter's questions, answered by its dialogs (tests answer them directly).
struct CounterTabsPrompts {
    enum class CloseAnswer { Cancel, Discard, Park };
    struct ParkAnswer {
        QString title;
        QString note;
    };
    // The close dialog of a tab with lines, given the tab's title.
    std::function<CloseAnswer(const QString& title)> confirmClose;
    // The park dialog: default title, number of lines, total; nothing when cancelled.
    std::function<std::optional<ParkAnswer>(const QString& defaultTitle, int lines, double total)>
        askPark;
    // The delete dialog of a parked invoice.
    std::function<bool(const HeldInvoiceData& record)> confirmDelete;
};

// The counter's open invoices as tabs and its parking and restoring of invoices. The screen's
// state holds the active tab's live invoice; every other tab is only its record. The open tabs
// are written to their file at once after tab actions and 400 ms after the last cart change.
// While a sale is being sent or its print sheet is open nothing here changes anything. The tabs
// and parked invoices are the files of the account signed in when the counter was made; when
// that store signs out (StoreReset::leaving) the tabs are written a last time and the counter
// lets go of them: nothing is written or changed for that store after it.
class CounterTabs : public QObject {
    Q_OBJECT
public:
    static constexpr int kPersistDelayMs = 400;
    // Each change moves the delayed write on, but never past this long after the first change
    // not yet written: a stream of changes (other devices' sales every few hundred
    // milliseconds) put it off for ever.
    static constexpr int kPersistDeadlineMs = 1000;

    CounterTabs(SearchedBarcodeState& state, CounterTabsPrompts prompts,
                const Clock* clock = nullptr, QObject* parent = nullptr);
    // Cancels a pending delayed write and writes the tabs a last time (unless the store left).
    ~CounterTabs() override;

    const QList<HeldInvoiceData>& invoiceTabs() const { return _invoiceTabs; }
    int activeTabIndex() const { return _activeTabIndex; }
    bool persistPending() const { return _tabsPersistTimer.isActive(); }
    // Lines of a tab: the live cart for the active one, the record's for the others.
    int lineCount(int index) const;

    static HeldInvoiceData firstTab(const QDateTime& now);

    void _loadPersistedTabs();
    void _saveCurrentScreenToTab(int index);
    void _loadTabToScreen(int index);
    void _persistTabsDebounced();
    void _persistTabs();
    void _switchTab(int index);
    void _addNewTab();
    void _closeTab(int index);
    void _executeCloseTab(int index);
    void _holdCurrentInvoice();
    void _restoreHeldInvoice(const HeldInvoiceData& record);
    void _confirmDeleteHeldInvoice(const HeldInvoiceData& record);
    // Ctrl+W: closes the active tab when more than one is open.
    void closeActiveTab();
    // The back action: the screen into its tab and the file written before the screen closes.
    void leaveScreen();

signals:
    void tabsChanged();
    void notice(CounterNotice kind, const QString& text, int seconds);

private:
    QDateTime _now() const;
    // Tabs stay put while a sale is under way and once the store left; a tab whose sale went
    // out may still be left, closed or discarded.
    bool _frozen() const { return _storeLeft || _state.saleUnderWay(); }
    void _parkTabFromDialog(int index);
    // A tab whose sale went out and is found stored is emptied (same id and title) with a
    // notice naming the invoice. True when it was.
    bool _settleSentTab(HeldInvoiceData& record);
    // Writes the tabs now, waiting for the disk; false when they could not be written.
    bool _persistTabsNow();
    // The store signs out: the tabs written under its account, then nothing more.
    void _leaveStore();

    SearchedBarcodeState& _state;
    CounterTabsPrompts _prompts;
    const Clock* _clock;
    QList<HeldInvoiceData> _invoiceTabs;
    int _activeTabIndex = 0;
    QTimer _tabsPersistTimer;
    // When the first change not yet written came; invalid when everything is written.
    QDateTime _unsavedSince;
    bool _loading = false;
    // The account the tabs and parked invoices belong to (0 when none was signed in).
    const qint64 _account;
    bool _storeLeft = false;
};
