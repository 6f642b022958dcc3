#pragma once

#include "bus/safe_background_service.h"
#include "models/store_main_invoice.h"
#include "models/store_user.h"

#include <QFutureWatcher>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class CustomModalBottomSheet;
class CustomerLedger;
class DB;
class DebtPaymentSheet;
class QLabel;
class QLineEdit;
class QPushButton;
class ServerAnswerWait;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class SuggestionList;

// The credit-sales screen: for one customer, the open credit sales with what is still owed on
// each (10 per page, marked and settled in full, or paid in part by a payment document spread
// over them) and the ledger of debts and payments with a running balance. It writes nothing: the
// settlement and the document go to the server, and the screen reloads on their broadcasts.
//
// The customer shown is the one of the last reload (a pick from the debtor menu or the
// suggestions, or the search button); totals, paging, the payment and the ledger all use that
// phone, never text typed into the field since.
class DebtInvoice : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 10;
    static constexpr int kSuggestionMinimum = 7;
    static constexpr int kSuggestionLimit = 50;

    struct Ports {
        std::function<bool(QWidget* screen)> online;
        std::function<QString()> deviceId;
    };
    static Ports defaultPorts();

    enum class Tab { OpenInvoices, Ledger };

    // One loaded open sale: its copy (date in Jalali, finalPrice the net total) and what it owes
    // (nothing when its lines cannot be read).
    struct OpenInvoice {
        StoreMainInvoice invoice;
        std::optional<qint64> owed;
    };

    explicit DebtInvoice(DB& db, QWidget* parent = nullptr);
    DebtInvoice(DB& db, Ports ports, QWidget* parent = nullptr);

    // The reload of the search button: checks the field's phone, then shows that customer.
    bool getUserDetail();
    // Shows a customer picked from a list (the debtor menu, the suggestions, another screen).
    void chooseCustomer(const QString& phone);
    void loadMoreInvoices();
    void setTab(Tab tab);
    void toggleSelected(int index);
    void selectAll();
    void clearSelection();
    // "ثبت پرداخت بدهی" and "ثبت پرداخت سند".
    void settleMarked();
    void openPayment();
    // Sends a document for `amount` (digits as typed) over the shown customer's open sales.
    void sendPayment(const QString& amount, const QString& description);
    void openInvoice(int index);
    void openLedgerInvoice(qint64 invoiceId);

    QString shownPhone() const { return _shownPhone; }
    const QList<OpenInvoice>& invoices() const { return _invoices; }
    const QList<QVariantMap>& ledgerRows() const;
    int totalCount() const { return _totalCount; }
    qint64 loadedOwedTotal() const { return _loadedOwedTotal; }
    qint64 markedTotal() const { return _markedTotal; }
    qint64 paymentTotal() const { return _paymentTotal; }
    bool hasMore() const { return _hasMore; }
    bool isPageLoading() const { return _pageLoading; }
    bool isSettling() const { return _settling; }
    bool isSendingPayment() const { return _paySending; }
    bool debtorsLoading() const { return _debtorsLoading; }
    const QList<QVariantMap>& debtors() const { return _debtors; }
    Tab tab() const { return _tab; }
    QLineEdit* searchField() const { return _field; }
    SuggestionList* suggestions() const { return _suggestions; }
    QScrollArea* invoiceList() const { return _invoiceScroll; }
    CustomerLedger* ledgerView() const { return _ledger; }
    QString summaryText() const;
    QString markedText() const;
    QList<StoreUser> suggestionsFor(const QString& text) const;

signals:
    void paymentSent();

private:
    void _build();
    void _loadDebtors();
    void _reload(const QString& phone);
    // Reads the customer's open sales again, `pages` pages of them, marking those in `marked`.
    void _readCustomer(const QString& phone, int pages, const QSet<qint64>& marked);
    void _followStore();
    // Gives an open payment sheet what the customer owes as stored now.
    void _followPaymentTotal();
    // Sends the settlement of `ids` once the store says each is still open.
    void _sendSettlement(const QList<qint64>& ids);
    void _loadTransactions();
    void _recomputeMarked();
    void _rebuildCards();
    void _refresh();
    void _onScroll(int value);
    void _onSettled(const QVariantMap& data);
    void _onPaymentApproved();
    void _reloadShown();
    QWidget* _card(int index);
    void _openDetail(const StoreMainInvoice& invoice, const QString& jalaliDate);

    DB& _db;
    Ports _ports;
    QString _shownPhone;
    QList<OpenInvoice> _invoices;
    QList<QVariantMap> _debtors;
    bool _debtorsLoading = true;
    quint64 _debtorsRead = 0;
    bool _debtorsAfterMenu = false;
    int _pagesLoaded = 0;
    bool _hasMore = true;
    bool _pageLoading = false;
    int _totalCount = 0;
    qint64 _loadedOwedTotal = 0;
    qint64 _markedTotal = 0;
    Tab _tab = Tab::Ledger;
    bool _settling = false;
    QList<qint64> _settleIds;
    bool _paySending = false;
    // The waits for the answers to the page's two sends; owned by the page, so a page that goes
    // ends them.
    ServerAnswerWait* _settlementWait = nullptr;
    ServerAnswerWait* _paymentWait = nullptr;
    qint64 _paymentTotal = 0;
    // The payment sheet while it is open: it shows what the customer owes as stored now.
    QPointer<DebtPaymentSheet> _paymentSheet;
    quint64 _generation = 0;
    QList<StoreUser> _hits;

    QLineEdit* _field = nullptr;
    SuggestionList* _suggestions = nullptr;
    QToolButton* _menuButton = nullptr;
    QLabel* _debtorCount = nullptr;
    QWidget* _tabs = nullptr;
    QPushButton* _invoiceTab = nullptr;
    QPushButton* _ledgerTab = nullptr;
    QStackedWidget* _pages = nullptr;
    QWidget* _filler = nullptr;
    QWidget* _invoiceHeader = nullptr;
    QLabel* _summary = nullptr;
    QLabel* _marked = nullptr;
    QLabel* _counts = nullptr;
    QScrollArea* _invoiceScroll = nullptr;
    QVBoxLayout* _cards = nullptr;
    QLabel* _pageBusy = nullptr;
    CustomerLedger* _ledger = nullptr;
    QLabel* _ledgerEmpty = nullptr;
    QPushButton* _settleButton = nullptr;
    QPushButton* _payButton = nullptr;
    std::vector<BusSubscription> _subscriptions;
};

// Opens the debts screen as a sheet on one customer's ledger (for the customer profile).
CustomModalBottomSheet* openCustomerLedger(DB& db, QWidget* context, const QString& phone);
