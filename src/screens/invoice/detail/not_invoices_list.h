#pragma once

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/store_main_invoice.h"
#include "screens/invoice/detail/invoice_cards.h"

class DB;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SyncService;
struct SyncResult;

// Reads one page of the unregistered sales (newest first) and hands it to `done` on the event
// loop; nothing when the read failed.
using PreInvoicePageLoader = std::function<void(
    int limit, int offset, std::function<void(std::optional<QList<StoreMainInvoice>>)> done)>;

struct PreInvoicesServices {
    InvoiceScreenServices screen;
    SyncService* sync = nullptr;    // none: the process's uploader
    PreInvoicePageLoader loadPage;  // none: the local database
};

// The sales stored while the server could not be reached: how many, what they come to, whether
// the server is reachable and how the upload goes. "Upload all" runs the offline uploader; a card
// opens the sale in the invoice detail, from where a single sale can be registered.
class PreInvoices : public QWidget {
    Q_OBJECT
public:
    static constexpr int pageSize = 30;

    explicit PreInvoices(DB& db, const PreInvoicesServices& services = {},
                         QWidget* parent = nullptr);
    ~PreInvoices() override;

    bool isLoading() const { return _isLoading; }
    bool isLoadingMore() const { return _isLoadingMore; }
    bool hasMore() const { return _hasMore; }
    int page() const { return _page; }
    const QList<StoreMainInvoice>& invoices() const { return _invoices; }
    // The loaded invoices the search leaves.
    QList<StoreMainInvoice> shownInvoices() const;
    // The sum of the loaded invoices' final prices, each cut to whole toman.
    qint64 pendingTotal() const;

    void getAllData();
    void loadMoreData();
    void setQuery(const QString& text);
    void uploadAll();
    void _openInvoiceDetail(const StoreMainInvoice& invoice);
    // What the detail sheet closed with, applied to the list.
    void _applyDetailResult(const std::optional<QVariantMap>& result);

signals:
    // A full load or a further page has been applied (or failed).
    void loaded();
    void uploadFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _onScroll();
    void _onSyncUpdate();
    void _setNotSaveInvoice();
    void _rebuild();
    QWidget* _buildHeader();
    QWidget* _buildWarningBanner();
    QWidget* _buildSearchBar();
    QWidget* _buildInvoicesLayout();
    QWidget* _buildInvoiceCard(const StoreMainInvoice& invoice);
    QWidget* _buildEmptyState();
    QWidget* _buildBottomActionBar();

    DB& _db;
    PreInvoicesServices _services;
    SyncService* _sync = nullptr;
    bool _isLoading = true;
    bool _isLoadingMore = false;
    bool _hasMore = true;
    int _page = 0;
    QString _query;
    QList<StoreMainInvoice> _invoices;
    // Only the newest full load may fill the list; an older one that ends later is dropped.
    quint64 _loadGeneration = 0;
    bool _builtTwoColumns = false;
    // Left for another page: the counter may have kept sales here meanwhile (no event says so).
    bool _readWhenShown = false;
    struct CardIcons {
        QPixmap receipt, clock, arrow;
    } _cardIcons;

    QVBoxLayout* _root = nullptr;
    QWidget* _header = nullptr;
    QWidget* _body = nullptr;
    QScrollArea* _scroll = nullptr;
    QLineEdit* _searchField = nullptr;
    QWidget* _listBox = nullptr;
    QWidget* _bottomBar = nullptr;
};
