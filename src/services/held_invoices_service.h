#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

#include "models/held_invoice_model.h"

// The parked invoices (kept in memory, read once per account signed in) and the files of the
// parked list and of the counter's open tabs in the documents folder, one pair per account: they
// live only on this device, so a sign-out keeps them for the same account's next sign-in, and
// another account signed in on the device never reads them. Every file is named by the account
// its holder was made for (the counter passes the account it was opened under), never taken over
// by another account; a sign-out drops the parked records from memory. Each save replaces its file
// whole through a temporary file renamed into place, so a file always holds one complete save;
// saves of a file run one after another, the latest content last. The open tabs are written often
// (after every change of the counter's cart): saveActiveTabsLater writes them on a worker, a
// newer save replacing one still waiting, and every reader or synchronous save of the tabs
// first waits for it.
//
// A file is read only within bounds, so the counter opens at once whatever the disk holds: a file
// over kMaxFileBytes, or one that does not read, is set aside (renamed beside itself) and the
// account starts without it; a file of more tabs than kMaxTabs (parked records than kMaxHeld)
// is set aside whole and the first of them are kept, written back as the account's file. Each
// file set aside leaves one Persian notice naming its new name, taken once by the counter.
class HeldInvoicesService : public QObject {
    Q_OBJECT
public:
    // More than a counter's tab bar and the parked list can show.
    static constexpr int kMaxTabs = 100;
    static constexpr int kMaxHeld = 500;
    // Far above the bounds' files (a tab of 200 lines is some 40 KB).
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    static HeldInvoicesService& instance();

    // The account signed in now, 0 when none is.
    static qint64 signedInAccount();
    // The files of the signed-in account ("solvanta_held_invoices_7.json"); with no account
    // signed in the unnamed ones ("solvanta_held_invoices.json"), which stay nobody's.
    static QString heldFileName();
    static QString activeTabsFileName();

    // Loads the parked file of the account (the signed-in one when not given) unless its
    // records are the ones in memory.
    void init();
    void init(qint64 account);
    bool isLoaded() const { return _isLoaded && _loadedAccount == signedInAccount(); }
    // The parked records of the signed-in account (none of another until init has read them).
    QList<HeldInvoiceData> heldInvoices() const {
        return isLoaded() ? _held : QList<HeldInvoiceData>();
    }
    int heldCount() const { return isLoaded() ? _heldCount : 0; }

    // Replaces a parked record of the same id at its place, else puts it first; writes the
    // account's file (the signed-in account's when none is given).
    void parkInvoice(const HeldInvoiceData& record);
    void parkInvoice(qint64 account, const HeldInvoiceData& record);
    // Removes every parked record with the id (none is no failure); writes the account's file.
    void removeHeldInvoice(const QString& id);
    void removeHeldInvoice(qint64 account, const QString& id);

    // Writes the account's open tabs now, after a write still running. False when it failed
    // (logged). Without an account, the signed-in one's.
    bool saveActiveTabs(int activeIndex, const QList<HeldInvoiceData>& tabs);
    bool saveActiveTabs(qint64 account, int activeIndex, const QList<HeldInvoiceData>& tabs);
    // Writes the account's open tabs on the worker; returns at once (the records are shared,
    // not copied).
    void saveActiveTabsLater(int activeIndex, const QList<HeldInvoiceData>& tabs);
    void saveActiveTabsLater(qint64 account, int activeIndex, const QList<HeldInvoiceData>& tabs);
    // Waits until no tabs write is waiting or running.
    void flushActiveTabs();
    // The active index (clamped) and the account's tabs (the signed-in one's when not given),
    // or nothing when the file holds none.
    std::optional<std::pair<int, QList<HeldInvoiceData>>> loadActiveTabs();
    std::optional<std::pair<int, QList<HeldInvoiceData>>> loadActiveTabs(qint64 account);

    // The notices of the account's files set aside since they were last taken, each given once.
    QStringList takeSetAsideNotices(qint64 account);

    QString _getFile() const;
    QString _getActiveTabsFile() const;
    bool _saveToDisk();

    // Tests: forget everything as a new process would.
    void resetForTests();

signals:
    // heldCountNotifier: the number of parked records, after every load, park and removal.
    void heldCountChanged(int count);

private:
    HeldInvoicesService() = default;
    // At a sign-out: the parked records leave memory (their file stays).
    void _forgetStore();
    void _setCount();
    // Writes text into the file whole; moves aside a file that failed to read first.
    bool _write(const QString& path, const QByteArray& text, bool* unread, QString* error);

    void _writeWaitingTabs();
    // Renames the file beside itself ("<name>.<why>-<time>"); its new file name, or nothing
    // when it could not be moved.
    static std::optional<QString> _setAside(const QString& path, const QString& why);
    // Sets aside the account's file that did not read (too large, or not its form) and notes
    // it under `title`; false when it could not be moved.
    bool _setAsideUnread(qint64 account, const QString& path, const QString& title, bool tooLarge);
    void _noteSetAside(qint64 account, const QString& text);

    QList<HeldInvoiceData> _held;
    bool _isLoaded = false;
    qint64 _loadedAccount = 0;  // the account whose file _held was read from
    int _heldCount = 0;
    bool _heldFileUnread = false;
    std::atomic<bool> _tabsFileUnread = false;
    // The tabs write waiting for the worker (only the latest is kept).
    std::mutex _tabsMutex;
    std::mutex _tabsWriteMutex;  // one tabs write at a time
    struct TabsWrite {
        QString path;
        int activeIndex = 0;
        QList<HeldInvoiceData> tabs;
    };
    std::optional<TabsWrite> _waitingTabs;
    // Files set aside, by account, waiting to be said (UI thread only).
    QList<std::pair<qint64, QString>> _setAsideNotices;
    QThreadPool _tabsWriter;
};
