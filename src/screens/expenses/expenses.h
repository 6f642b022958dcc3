#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QWidget>

#include <optional>

#include "bus/safe_background_service.h"
#include "models/expense.h"

class DB;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class ServerAnswerWait;

// The expense book (side-bar page 8): the store's expenses page by page (50 at a time) within an
// optional Jalali range, with their total, adding through the add-expense sheet and deleting
// through the server; and a customer's ledger with its running balance. Pages are read on a
// worker; only the answer of the latest request is taken.
class Expenses : public QWidget {
    Q_OBJECT
public:
    explicit Expenses(DB& db, QWidget* parent = nullptr);

    const QList<Expense>& expenses() const { return _expenses; }
    qint64 finalPrice() const { return _finalPrice; }
    bool isLoading() const { return _loading; }
    bool hasMore() const { return _hasMore; }
    std::optional<QDate> rangeStart() const { return _rangeStart; }
    std::optional<QDate> rangeEnd() const { return _rangeEnd; }
    QScrollArea* listArea() const { return _listArea; }
    QLabel* totalLabel() const { return _total; }
    QTabWidget* tabs() const { return _tabs; }

    // Reads the first page again (within the range when one is set).
    void reload();
    // Reads the next page of the same range, when more are expected and none is being read.
    void loadMore();
    // Chooses a range (both days included) and reads its first page; none clears it.
    void setRange(std::optional<QDate> start, std::optional<QDate> end);
    // Sends the deletion of a listed expense (refused while the link is down).
    void deleteExpense(qint64 id);
    // The ledger of a customer's phone.
    void showLedger(const QString& phone);

    // The ledger rows with their running balance, newest first, and the final balance.
    struct LedgerRow {
        QVariantMap row;
        qint64 balance = 0;
    };
    static QList<LedgerRow> ledgerWithBalance(const QList<QVariantMap>& rows, qint64* finalBalance);

private:
    QWidget* _buildExpensesTab();
    QWidget* _buildLedgerTab();
    void _read(bool fresh);
    void _takePage(int generation, bool fresh, bool ok, const QList<Expense>& page);
    void _onDeleted(const QVariantMap& event);
    void _deleteTimedOut(qint64 id);
    void _openRangePicker();
    void _renderList();
    void _renderRange();
    void _renderLedger();

    QTabWidget* _tabs = nullptr;
    QScrollArea* _listArea = nullptr;
    QVBoxLayout* _listLayout = nullptr;
    QLabel* _total = nullptr;
    QPushButton* _from = nullptr;
    QPushButton* _to = nullptr;
    QToolButton* _clearRange = nullptr;

    DB& _db;
    QList<Expense> _expenses;
    qint64 _finalPrice = 0;
    bool _loading = true;
    bool _loadingMore = false;
    bool _hasMore = true;
    int _offset = 0;
    int _generation = 0;
    std::optional<QDate> _rangeStart;
    std::optional<QDate> _rangeEnd;

    QLineEdit* _phone = nullptr;
    QPushButton* _refreshLedger = nullptr;
    QVBoxLayout* _ledgerLayout = nullptr;
    QString _searchedPhone;
    QList<QVariantMap> _ledgerRows;

    // Each deletion sent waits for its echo; an expense's wait ends with the deletion of it.
    QHash<qint64, ServerAnswerWait*> _deleteWaits;
    BusSubscription _deleted;
};
