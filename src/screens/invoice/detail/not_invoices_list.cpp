/*
 * Shows the locally kept sales that wait for the server as a searchable list of cards, with a
 * banner for totals and sync state and a button that uploads them. getAllData() reads the first
 * page and loadMoreData() appends further ones near the end of the scroll; both set the fields
 * first and then call _rebuild(), which discards the built widgets and makes new ones from those
 * fields. Sync and connection signals, a changed query and the detail sheet's result lead to the
 * same _rebuild(). A load counter shared by the two readers drops answers that a newer full load
 * has overtaken.
 */
#include "screens/invoice/detail/not_invoices_list.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "components/show_message.h"
#include "constants.h"
#include "db/db.h"
#include "providers/connecting_state.h"
#include "screens/components/page_back_button.h"
#include "screens/invoice/detail/store_invoice_detail.h"
#include "services/sync_service.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/money.h"
#include "util/money_text.h"
#include "db/sale_invoice_store.h"

namespace {

// Compared with the width of the scroll viewport in pixels, not of the page;
// _buildInvoicesLayout() and resizeEvent() must use the same limit or the grid would be rebuilt at
// the wrong widths.
constexpr int kTwoColumnsFrom = 750;
// Distance in pixels from the end of the scroll range: with a maximum of 3000, the next page is
// asked for from 2800 on.
constexpr int kLoadMoreWithin = 200;
constexpr int kMaxContentWidth = 1300;

// Cuts the fraction instead of rounding, so 1999.9 is shown as 1999. pendingTotal() cuts each sale
// the same way, which keeps the cards and the banner's sum in agreement.
QString amountText(double amount) {
    return moneytext::groupDigits(qint64(std::trunc(amount))) + QStringLiteral(" تومان");
}

// Reads on the calling thread and runs `done` before it returns, so callers must have their
// loading state in place before they call it. The loader keeps a reference to the database, which
// has to outlive it.
PreInvoicePageLoader databaseLoader(DB& db) {
    return [&db](int limit, int offset,
                 std::function<void(std::optional<QList<StoreMainInvoice>>)> done) {
        done(SaleInvoiceStore(db).getStorePreMainInvoicesPaginated(limit, offset));
    };
}

// A card that reports a click (the whole card is the tap target).
class ClickableCard : public QFrame {
public:
    // Called with no arguments; while it is empty, a click does nothing.
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release must still be over the card, so pressing and then dragging off it cancels
        // the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            onClick) {
            // Runs the handler after this mouse event has been dealt with, because the handler may
            // end in a rebuild that discards the card. With the card as context, the call is
            // dropped if the card is destroyed first.
            QTimer::singleShot(0, this, onClick);
        }
        QFrame::mouseReleaseEvent(event);
    }
};

}  // namespace

PreInvoices::PreInvoices(DB& db, const PreInvoicesServices& services, QWidget* parent)
    : QWidget(parent), _db(db), _services(services) {
    setObjectName(QStringLiteral("PreInvoices"));
    setLayoutDirection(Qt::RightToLeft);
    _services.screen = _services.screen.resolved();
    // A loader handed in by the caller wins; the database is read directly when there is none.
    if (!_services.loadPage) {
        _services.loadPage = databaseLoader(_db);
    }
    _sync = _services.sync ? _services.sync : &SyncService::instance();

    _root = new QVBoxLayout(this);
    _root->setContentsMargins(0, 0, 0, 0);
    _root->setSpacing(0);
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("preInvoicesScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    // Created once and moved into each newly built content, unlike the widgets around it, so the
    // typed text and the connection to setQuery() survive a rebuild.
    _searchField = new QLineEdit(this);
    _searchField->setObjectName(QStringLiteral("preInvoicesSearch"));
    _searchField->setPlaceholderText(
        QStringLiteral("جستجو بر اساس شماره فاکتور، تلفن مشتری یا تاریخ..."));
    _searchField->setClearButtonEnabled(true);
    _searchField->addAction(materialIcon(QStringLiteral("search"), IconStyle::Round, 20),
                            QLineEdit::LeadingPosition);
    connect(_searchField, &QLineEdit::textChanged, this, &PreInvoices::setQuery);
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &PreInvoices::_onScroll);
    connect(_sync, &SyncService::changed, this, &PreInvoices::_onSyncUpdate);
    // The connection object is optional, here and in _setNotSaveInvoice().
    if (_services.screen.connection) {
        connect(_services.screen.connection, &ConnectingState::changed, this,
                &PreInvoices::_rebuild);
    }
    // Puts up the loading view first, since _isLoading starts out true; getAllData() then starts
    // the first read.
    _rebuild();
    getAllData();
}

PreInvoices::~PreInvoices() = default;

// Starts again from page 0 and makes each read still under way obsolete. If load 4 is running and
// this is called again, the counter becomes 5, and the answer carrying 4 is ignored when it comes.
void PreInvoices::getAllData() {
    const quint64 generation = ++_loadGeneration;
    _isLoading = true;
    // A further page under way is now obsolete and its answer returns early without clearing this
    // flag, so it has to be cleared here or loadMoreData() would stay blocked.
    _isLoadingMore = false;
    _invoices.clear();
    _page = 0;
    _rebuild();
    // The answer may come after the page is gone; the QPointer is then null and the callback stops
    // before touching any member.
    QPointer<PreInvoices> self(this);
    _services.loadPage(pageSize, 0,
                       [self, generation](std::optional<QList<StoreMainInvoice>> rows) {
                           if (!self || generation != self->_loadGeneration) {
                               return;
                           }
                           // A failed read does not call _setNotSaveInvoice(): the list is empty
                           // because it was cleared, which says nothing about what is stored, so
                           // the connection keeps its former flag.
                           if (!rows) {
                               qDebug() << "Error loading preInvoices: the read failed";
                               self->_isLoading = false;
                               self->_rebuild();
                               emit self->loaded();
                               return;
                           }
                           self->_invoices = *rows;
                           self->_isLoading = false;
                           // A full page of 30 may have a successor, while 29 rows mean the end.
                           // With exactly 30 sales stored, the next read comes back empty and
                           // loadMoreData() clears the flag then.
                           self->_hasMore = rows->size() == pageSize;
                           self->_rebuild();
                           self->_setNotSaveInvoice();
                           emit self->loaded();
                       });
}

// Appends the next page. It does nothing while a read is running or after the last page, so
// repeated scroll signals cause one read at a time.
void PreInvoices::loadMoreData() {
    if (_isLoadingMore || !_hasMore || _isLoading) {
        return;
    }
    // Set before _rebuild(), both to show the loading line and to stop a scroll signal raised by
    // the rebuild from starting the same page again.
    _isLoadingMore = true;
    // Pages count from 0, so the first call here asks for page 1 at offset 1 * 30 = 30. _page
    // itself moves on once the rows have arrived.
    const int page = _page + 1;
    // Taken over without being raised: a further page belongs to the current full load and does
    // not replace it.
    const quint64 generation = _loadGeneration;
    _rebuild();
    QPointer<PreInvoices> self(this);
    _services.loadPage(pageSize, page * pageSize,
                       [self, generation, page](std::optional<QList<StoreMainInvoice>> rows) {
                           // A full load since then owns the list; this page belongs to the old
                           // one.
                           if (!self || generation != self->_loadGeneration) {
                               return;
                           }
                           self->_isLoadingMore = false;
                           if (!rows) {
                               // The page is not counted, so the next attempt reads it again.
                               qDebug() << "Error loading more preInvoices: the read failed";
                               self->_rebuild();
                               emit self->loaded();
                               return;
                           }
                           self->_page = page;
                           if (rows->isEmpty()) {
                               self->_hasMore = false;
                           } else {
                               self->_invoices.append(*rows);
                               self->_hasMore = rows->size() == pageSize;
                           }
                           self->_rebuild();
                           self->_setNotSaveInvoice();
                           emit self->loaded();
                       });
}

// Filters what has been loaded so far, in the loaded order, and reads nothing from the database. A
// sale on a page not yet loaded is therefore not found.
QList<StoreMainInvoice> PreInvoices::shownInvoices() const {
    if (_query.isEmpty()) {
        return _invoices;
    }
    const QString q = _query.toLower();
    QList<StoreMainInvoice> shown;
    for (const StoreMainInvoice& invoice : _invoices) {
        // The ids are matched as text, anywhere in the number: the query 12 finds 12, 112 and
        // 3120.
        if (invoice.phone.toLower().contains(q) || QString::number(invoice.id).contains(q) ||
            QString::number(invoice.seqId).contains(q) || invoice.date.contains(q)) {
            shown.append(invoice);
        }
    }
    return shown;
}

qint64 PreInvoices::pendingTotal() const {
    // Each sale in the money form the cards show it in: its whole part.
    money::Total sum;
    for (const StoreMainInvoice& invoice : _invoices) {
        sum.add(money::whole(invoice.finalPrice, money::Rounding::TowardZero));
    }
    return sum.value();
}

// Takes text from the search field as well as from other callers. Outer spaces do not count, so
// typing a space after a word changes nothing and causes no rebuild.
void PreInvoices::setQuery(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed == _query) {
        return;
    }
    // Must be stored before setText() below: that call emits textChanged, which enters this method
    // again, and the comparison above then ends the second call.
    _query = trimmed;
    // When the text came from the field itself the two are already equal, so the field is not
    // rewritten and the user's trailing space stays while typing.
    if (_searchField->text().trimmed() != _query) {
        _searchField->setText(text);
    }
    _rebuild();
}

// Needs a reachable server and no upload in progress; otherwise the call is ignored. The button is
// disabled under the same conditions, but this check also covers direct callers and a state that
// changed since the button was built.
void PreInvoices::uploadAll() {
    if (!_services.screen.online() || _sync->isSyncing()) {
        return;
    }
    QPointer<PreInvoices> self(this);
    _sync->syncAllPending([self](const SyncResult& result) {
        if (!self) {
            return;
        }
        showGlassMessage(self, 3, result.message,
                         result.success ? MessageType::success : MessageType::error);
        // Reloads after a failure too, so the list is read afresh whatever the upload managed to
        // do. The reload is started before uploadFinished() is emitted.
        self->getAllData();
        emit self->uploadFinished();
    });
}

// Opens the sale in the detail sheet and passes what it closes with to _applyDetailResult(),
// unless this page has been destroyed in the meantime.
void PreInvoices::_openInvoiceDetail(const StoreMainInvoice& invoice) {
    InvoiceDetailInput input = InvoiceDetailInput::fromInvoice(invoice);
    QPointer<PreInvoices> self(this);
    openStoreInvoiceDetail(
        _db, this, input, 0.95,
        [self](std::optional<QVariantMap> result) {
            if (self) {
                self->_applyDetailResult(result);
            }
        },
        _services.screen);
}

// Takes an approved sale out of the list without reading the database again. A sheet closed
// without a result, or with another type, leaves the list alone.
void PreInvoices::_applyDetailResult(const std::optional<QVariantMap>& result) {
    if (!result || result->value(QStringLiteral("type")).toString() != QLatin1String("approved")) {
        return;
    }
    const QString payId = result->value(QStringLiteral("payId")).toString();
    // The sheet identifies the sale by its payment items, not by its invoice id. If no loaded sale
    // matches, nothing is recorded either.
    const auto found =
        std::find_if(_invoices.begin(), _invoices.end(),
                     [&](const StoreMainInvoice& i) { return i.paymentItems == payId; });
    if (found == _invoices.end()) {
        return;
    }
    _invoices.erase(found);
    _rebuild();
    constants::allApprovedPayItems().append(payId);
    // Comes after the removal, so that approving the last listed sale turns the connection's flag
    // off.
    _setNotSaveInvoice();
}

void PreInvoices::_onScroll() {
    QScrollBar* bar = _scroll->verticalScrollBar();
    // The threshold is relative to the current maximum, so it moves down as appended pages make
    // the content longer.
    if (bar->value() >= bar->maximum() - kLoadMoreWithin && !_isLoadingMore && _hasMore) {
        loadMoreData();
    }
}

void PreInvoices::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Spontaneous hide events come from the window system, as when the window is minimised; these
    // do not mark the list as out of date, whereas being hidden by the application does.
    if (!event->spontaneous()) {
        _readWhenShown = true;
    }
}

// Reads the list again when the user comes back to the page. The first show reads nothing, because
// the constructor has already started a load and the flag is still false.
void PreInvoices::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_readWhenShown) {
        _readWhenShown = false;
        // During an upload the reload is left to _onSyncUpdate(), which does it on a change signal
        // that finds the upload no longer running.
        if (!_sync->isSyncing()) {
            getAllData();
        }
    }
}

// Each signal redraws the progress bar, status text and counters from the sync service; the list
// is read again just when no upload is running, not at every step of one.
void PreInvoices::_onSyncUpdate() {
    _rebuild();
    if (!_sync->isSyncing()) {
        getAllData();
    }
}

// Tells the connection whether sales are waiting. It is called after the list has changed through
// a successful read or an approval.
void PreInvoices::_setNotSaveInvoice() {
    if (_services.screen.connection) {
        _services.screen.connection->setNotSaveInvoice(!_invoices.isEmpty());
    }
}

void PreInvoices::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The viewport takes its new width once the layout has run.
    QTimer::singleShot(0, this, [self = QPointer<PreInvoices>(this)] {
        // Compares the new width with the layout of the last grid: going from 740 to 760 rebuilds
        // a one-column grid, while 760 to 900 leaves a two-column one alone. Without loaded sales
        // there is no grid to change.
        if (self && !self->_invoices.isEmpty() &&
            (self->_scroll->viewport()->width() >= kTwoColumnsFrom) != self->_builtTwoColumns) {
            self->_rebuild();
        }
    });
}

// Replaces the header, the content and the bottom bar according to the current fields. The scroll
// area and the search field are the two widgets that are kept, and pointers to the rest are valid
// until the next call.
void PreInvoices::_rebuild() {
    const int scrolled = _scroll->verticalScrollBar()->value();
    // The field sits inside the old content, which would destroy it as its parent. It has to be
    // taken back before that content is released, and it stays hidden in the views that have no
    // search.
    _searchField->setParent(this);
    _searchField->hide();
    if (_header) {
        // Deleted later, not at once, because a rebuild can be started by a click on a button
        // inside the very widget being replaced, such as refresh, and that button's signal is
        // still being handled.
        _header->deleteLater();
    }
    if (_bottomBar) {
        _bottomBar->deleteLater();
        // Must be cleared, as the loading and empty views build no bottom bar and the next call
        // would otherwise use a stale pointer. The header needs no such step: it is assigned anew
        // right below.
        _bottomBar = nullptr;
    }
    while (_root->count() > 0) {
        // Deletes the layout items, not their widgets, so the scroll area survives and is added
        // again further down.
        delete _root->takeAt(0);
    }
    _header = _buildHeader();
    _root->addWidget(_header);
    // takeWidget() hands ownership back to the caller, so the old content has to be released here.
    if (QWidget* old = _scroll->takeWidget()) {
        old->deleteLater();
    }
    auto* content = new QWidget;
    auto* outer = new QHBoxLayout(content);
    auto* column = new QVBoxLayout;
    column->setSpacing(12);
    outer->addStretch(1);
    // Added to the outer layout before it is filled, so that widgets created without a parent are
    // adopted by `content` as they are added. The 1 : 100 : 1 stretch keeps the column centred
    // when its widgets reach their maximum width.
    outer->addLayout(column, 100);
    outer->addStretch(1);
    content->setMaximumWidth(QWIDGETSIZE_MAX);
    // Tested before the empty list: getAllData() clears the list while it reads, and the other
    // order would announce that nothing is pending during each load.
    if (_isLoading) {
        auto* loading =
            invoiceLabel(QStringLiteral("در حال بررسی فاکتورهای ثبت نشده..."), content, 1);
        loading->setObjectName(QStringLiteral("preInvoicesLoading"));
        loading->setAlignment(Qt::AlignCenter);
        column->addStretch(1);
        column->addWidget(loading);
        column->addStretch(1);
    } else if (_invoices.isEmpty()) {
        column->addWidget(_buildEmptyState());
    } else {
        column->addWidget(_buildWarningBanner());
        column->addWidget(_buildSearchBar());
        auto* titleRow = new QHBoxLayout;
        titleRow->addWidget(invoiceLabel(QStringLiteral("لیست فاکتورهای معلق"), content, 1, true));
        // Counts the loaded sales, not the search result and not everything stored: after the
        // first full page it reads 30, even if more follow.
        auto* badge = invoiceChip(QString::number(_invoices.size()) + QStringLiteral(" فاکتور"),
                                  QStringLiteral("accent"), content);
        badge->setObjectName(QStringLiteral("loadedCountBadge"));
        titleRow->addWidget(badge);
        titleRow->addStretch(1);
        column->addLayout(titleRow);
        column->addWidget(_buildInvoicesLayout());
        if (_isLoadingMore) {
            auto* more = invoiceLabel(QStringLiteral("در حال بارگذاری..."), content);
            more->setObjectName(QStringLiteral("loadingMore"));
            more->setAlignment(Qt::AlignCenter);
            column->addWidget(more);
        }
        column->addStretch(1);
    }
    for (int i = 0; i < column->count(); ++i) {
        // Rows added as layouts, such as the title row, have no widget and are passed over.
        if (QWidget* w = column->itemAt(i)->widget()) {
            w->setMaximumWidth(kMaxContentWidth);
        }
    }
    // Called once the content has its layout and children, as QScrollArea requires.
    _scroll->setWidget(content);
    _root->addWidget(_scroll, 1);
    if (!_isLoading && !_invoices.isEmpty()) {
        _bottomBar = _buildBottomActionBar();
        _root->addWidget(_bottomBar);
    }
    // A scroll bar clamps values to its present range, and the range for the new content comes
    // with its layout, so the saved value is set on a later turn of the event loop.
    QTimer::singleShot(0, this, [self = QPointer<PreInvoices>(this), scrolled] {
        if (self) {
            const QSignalBlocker block(self->_scroll->verticalScrollBar());
            self->_scroll->verticalScrollBar()->setValue(scrolled);
        }
    });
}

QWidget* PreInvoices::_buildHeader() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("preInvoicesHeader"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    auto* back = new PageBackButton(this, bar);
    back->setToolTip(QStringLiteral("بازگشت"));
    row->addWidget(back);
    auto* cloud = new QLabel(bar);
    cloud->setObjectName(QStringLiteral("cloudOffIcon"));
    cloud->setFixedSize(40, 40);
    cloud->setAlignment(Qt::AlignCenter);
    AppTheme::whenApplied(cloud, [cloud](const ThemeColors& c) {
        QColor fill = c.warning;
        fill.setAlpha(40);
        cloud->setPixmap(
            materialPixmap(QStringLiteral("cloud_off"), IconStyle::Round, 24, c.warning));
        cloud->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 10px;").arg(cssColor(fill)));
    });
    // The icon is shown where there is no page to go back to. This is decided anew at each
    // rebuild.
    cloud->setVisible(!PageBackButton::canGoBack(this));
    row->addWidget(cloud);
    auto* titles = new QVBoxLayout;
    titles->addWidget(invoiceLabel(QStringLiteral("فاکتورهای آفلاین و ثبت نشده"), bar, 3, true));
    titles->addWidget(invoiceLabel(
        QStringLiteral("فاکتورهای ذخیره شده به صورت محلی در زمان قطعی اینترنت"), bar, -1));
    row->addLayout(titles, 1);
    auto* refresh = new QToolButton(bar);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(QStringLiteral("بروزرسانی"));
    refresh->setAutoRaise(true);
    refresh->setIcon(materialIcon(QStringLiteral("refresh"), IconStyle::Round, 24));
    refresh->setIconSize(QSize(24, 24));
    connect(refresh, &QToolButton::clicked, this, &PreInvoices::getAllData);
    row->addWidget(refresh);
    AppTheme::whenApplied(bar, [bar](const ThemeColors& c) {
        // The rule names the bar's object, which keeps the background and the bottom border from
        // being applied to the labels and buttons inside it.
        bar->setStyleSheet(QStringLiteral("QWidget#preInvoicesHeader { background: %1; "
                                          "border-bottom: 1px solid %2; }")
                               .arg(cssColor(c.appBar), cssColor(c.divider)));
    });
    return bar;
}

// Reads connection and sync state once while it is built, so it stays current through the rebuilds
// that their change signals start.
QWidget* PreInvoices::_buildWarningBanner() {
    QFrame* card = invoiceCard(nullptr);
    card->setObjectName(QStringLiteral("invoiceCard"));
    card->setProperty("role", "statusBanner");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    auto* title = new QHBoxLayout;
    auto* info = new QLabel(card);
    info->setPixmap(materialPixmap(QStringLiteral("info"), IconStyle::Round, 22));
    title->addWidget(info);
    title->addWidget(invoiceLabel(QStringLiteral("وضعیت فاکتورهای محلی و سرور"), card, 1, true));
    title->addStretch(1);
    const bool online = _services.screen.online();
    auto* status = invoiceChip(online ? QStringLiteral("سرور متصل") : QStringLiteral("سرور آفلاین"),
                               online ? QStringLiteral("success") : QStringLiteral("danger"), card);
    status->setObjectName(QStringLiteral("serverStatusBadge"));
    title->addWidget(status);
    column->addLayout(title);
    auto* text = new QLabel(
        QStringLiteral(
            "این فاکتورها به صورت محلی (آفلاین) ذخیره شده و موجودی انبار به‌روز است. به محض اتصال به شبکه، سیستم به صورت خودکار یا با زدن دکمه همگام‌سازی، آنها را با سرور ثبت نهایی می‌کند."),
        card);
    text->setWordWrap(true);
    column->addWidget(text);
    if (_sync->isSyncing()) {
        auto* progress = new QProgressBar(card);
        progress->setObjectName(QStringLiteral("syncProgress"));
        progress->setTextVisible(false);
        // The progress is a fraction scaled to 1000 steps: 0.25 gives 250. Before there is any
        // progress, the range 0 to 0 makes Qt show a busy indicator instead of an empty bar.
        if (_sync->syncProgress() > 0) {
            progress->setRange(0, 1000);
            progress->setValue(int(_sync->syncProgress() * 1000));
        } else {
            progress->setRange(0, 0);
        }
        column->addWidget(progress);
        auto* syncText = new QLabel(_sync->statusText(), card);
        syncText->setObjectName(QStringLiteral("syncStatusText"));
        column->addWidget(syncText);
    }
    auto* line = invoiceDivider(card);
    column->addWidget(line);
    auto* sumRow = new QHBoxLayout;
    sumRow->addWidget(invoiceLabel(QStringLiteral("مجموع مبلغ فاکتورهای معلق:"), card));
    sumRow->addStretch(1);
    auto* sum = invoiceLabel(amountText(double(pendingTotal())), card, 1, true);
    sum->setObjectName(QStringLiteral("pendingTotal"));
    sumRow->addWidget(sum);
    column->addLayout(sumRow);
    return card;
}

// Hands out the one lasting field instead of a new widget. The layout it is added to makes it a
// child of the content, which is why _rebuild() takes it back first.
QWidget* PreInvoices::_buildSearchBar() {
    _searchField->show();
    return _searchField;
}

// Builds the grid for the sales that match the search, or a single line of text when none do. The
// sales themselves are known to be non-empty here, as _rebuild() checks that first.
QWidget* PreInvoices::_buildInvoicesLayout() {
    const QList<StoreMainInvoice> shown = shownInvoices();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("invoicesLayout"));
    if (shown.isEmpty()) {
        auto* none = new QVBoxLayout(box);
        auto* text = invoiceLabel(QStringLiteral("فاکتوری با این مشخصات یافت نشد."), box);
        text->setObjectName(QStringLiteral("noSearchResult"));
        text->setAlignment(Qt::AlignCenter);
        none->addWidget(text);
        return box;
    }
    // Remembered so that resizeEvent() can tell whether a new width calls for the other layout.
    _builtTwoColumns = _scroll->viewport()->width() >= kTwoColumnsFrom;
    // One style sheet and one set of icons for every card: the page opens at once with 30.
    _cardIcons.receipt = materialPixmap(QStringLiteral("receipt_long"), IconStyle::Round, 26);
    _cardIcons.clock = materialPixmap(QStringLiteral("schedule"), IconStyle::Outlined, 16);
    _cardIcons.arrow = materialPixmap(QStringLiteral("chevron_left"), IconStyle::Round, 18);
    // The selectors reach the cards below through their object names, so the names set in
    // _buildInvoiceCard() must match them; the cards carry no style sheet of their own.
    AppTheme::whenApplied(box, [box](const ThemeColors& c) {
        QColor fill = c.warning;
        fill.setAlpha(38);
        box->setStyleSheet(
            QStringLiteral("QFrame#invoiceCard { background: %1; border: 1px solid %2; "
                           "border-radius: 14px; } QLabel#pendingChip { background: %3; color: %4; "
                           "border-radius: 9px; padding: 2px 8px; font-weight: bold; }")
                .arg(cssColor(c.surface), cssColor(c.divider), cssColor(fill),
                     cssColor(c.warning)));
    });
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(_builtTwoColumns ? 12 : 10);
    const int columns = _builtTwoColumns ? 2 : 1;
    for (int i = 0; i < shown.size(); ++i) {
        QWidget* card = _buildInvoiceCard(shown.at(i));
        if (_builtTwoColumns) {
            card->setFixedHeight(150);
        }
        // Fills row by row: with two columns, index 5 goes to row 2, column 1; with one, to row 5,
        // column 0. The right-to-left direction puts column 0 on the right.
        grid->addWidget(card, i / columns, i % columns);
    }
    return box;
}

// Uses the pixmaps in _cardIcons, so _buildInvoicesLayout() has to fill them before it calls this.
QWidget* PreInvoices::_buildInvoiceCard(const StoreMainInvoice& invoice) {
    auto* card = new ClickableCard;
    card->setObjectName(QStringLiteral("invoiceCard"));
    card->setProperty("invoiceId", invoice.id);
    card->setCursor(Qt::PointingHandCursor);
    // The click handler owns a copy because the list may be cleared or replaced while the card
    // still exists; a reference into _invoices would dangle.
    const StoreMainInvoice copy = invoice;
    card->onClick = [this, copy] { _openInvoiceDetail(copy); };
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 10, 14, 10);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(card);
    icon->setPixmap(_cardIcons.receipt);
    top->addWidget(icon, 0, Qt::AlignTop);
    if (invoice.selected) {
        auto* dot = invoiceDot(QStringLiteral("danger"), card);
        top->addWidget(dot, 0, Qt::AlignTop);
    }
    auto* titles = new QVBoxLayout;
    auto* title = invoiceLabel(
        invoice.phone.isEmpty() ? QStringLiteral("مشتری متفرقه / بدون نام") : invoice.phone, card,
        1, true);
    title->setObjectName(QStringLiteral("cardTitle"));
    titles->addWidget(title);
    titles->addWidget(
        invoiceLabel(QStringLiteral("شماره فاکتور: #") + QString::number(invoice.id), card, -1));
    top->addLayout(titles, 1);
    auto* pending = new QLabel(QStringLiteral("معلق"), card);
    pending->setObjectName(QStringLiteral("pendingChip"));
    top->addWidget(pending, 0, Qt::AlignTop);
    column->addLayout(top);
    auto* line = invoiceDivider(card);
    column->addWidget(line);
    auto* bottom = new QHBoxLayout;
    auto* amount = invoiceLabel(amountText(invoice.finalPrice), card, 1, true);
    amount->setObjectName(QStringLiteral("cardAmount"));
    bottom->addWidget(amount);
    bottom->addStretch(1);
    auto* clock = new QLabel(card);
    clock->setPixmap(_cardIcons.clock);
    bottom->addWidget(clock);
    bottom->addWidget(new QLabel(invoice.date + QStringLiteral("  ") + invoice.time, card));
    auto* arrow = new QLabel(card);
    arrow->setPixmap(_cardIcons.arrow);
    bottom->addWidget(arrow);
    column->addLayout(bottom);
    return card;
}

// Shown when no load is running and the list holds nothing. A search without hits does not lead
// here, since _rebuild() tests the loaded list and not the filtered one.
QWidget* PreInvoices::_buildEmptyState() {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("emptyState"));
    auto* column = new QVBoxLayout(box);
    column->setAlignment(Qt::AlignCenter);
    auto* icon = new QLabel(box);
    icon->setAlignment(Qt::AlignCenter);
    AppTheme::whenApplied(icon, [icon](const ThemeColors& c) {
        icon->setPixmap(
            materialPixmap(QStringLiteral("cloud_done"), IconStyle::Round, 72, c.success));
    });
    column->addWidget(icon);
    auto* title = invoiceLabel(
        QStringLiteral("تمامی فاکتورها همگام‌سازی شده‌اند"), box, 3,
        true);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* text = new QLabel(
        QStringLiteral(
            "هیچ فاکتور آفلاین یا معلقی برای ارسال به سرور وجود ندارد. تمام فاکتورهای فروشگاه مستقیماً در سرور و دیتابیس ثبت نهایی شده‌اند."),
        box);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setMaximumWidth(560);
    column->addWidget(text, 0, Qt::AlignHCenter);
    const bool online = _services.screen.online();
    auto* badge = invoiceChip(online ? QStringLiteral("ارتباط با سرور سولوانتا برقرار است")
                                     : QStringLiteral("اتصال اینترنت یا سرور برقرار نیست"),
                              online ? QStringLiteral("success") : QStringLiteral("danger"), box);
    badge->setObjectName(QStringLiteral("emptyStateBadge"));
    column->addWidget(badge, 0, Qt::AlignHCenter);
    auto* again = new QPushButton(QStringLiteral("بررسی مجدد فاکتورها"), box);
    again->setObjectName(QStringLiteral("checkAgainButton"));
    again->setProperty("variant", "outlined");
    // The click rebuilds the page and so discards this button; the deferred deletion in _rebuild()
    // lets its signal finish first.
    connect(again, &QPushButton::clicked, this, &PreInvoices::getAllData);
    column->addWidget(again, 0, Qt::AlignHCenter);
    column->addStretch(1);
    box->setMinimumHeight(420);
    return box;
}

QWidget* PreInvoices::_buildBottomActionBar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 12);
    const bool online = _services.screen.online();
    const bool syncing = _sync->isSyncing();
    QString text;
    // A running upload takes precedence over the connection state, so the counters, for example 3
    // of 10, stay visible even if the connection drops midway.
    if (syncing) {
        text = QStringLiteral("در حال همگام‌سازی (") +
               QString::number(_sync->syncedCount()) + QStringLiteral(" از ") +
               QString::number(_sync->totalCount()) + QStringLiteral(")...");
    } else if (online) {
        text = QStringLiteral(
            "ارسال و همگام‌سازی تمام فاکتورها با سرور");
    } else {
        text = QStringLiteral("اتصال با سرور برقرار نیست");
    }
    auto* button = new QPushButton(text, bar);
    button->setObjectName(QStringLiteral("uploadAllButton"));
    button->setMinimumHeight(50);
    button->setMaximumWidth(800);
    // Fixed when the button is built; a change of connection or sync state takes effect through
    // the rebuild it triggers.
    button->setEnabled(online && !syncing);
    if (!syncing) {
        button->setIcon(
            materialIcon(online ? QStringLiteral("cloud_upload") : QStringLiteral("cloud_off"),
                         IconStyle::Round, 22, AppTheme::current().colors.onPrimary));
    }
    AppTheme::whenApplied(button, [button, online](const ThemeColors& c) {
        // Depends on the connection alone, so the button keeps the primary colour during an upload
        // although it is disabled.
        const QColor fill = online ? c.primary : c.mutedIcon;
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                           " border-radius: 12px; font-weight: bold; }")
                .arg(cssColor(fill), cssColor(c.onPrimary)));
    });
    connect(button, &QPushButton::clicked, this, &PreInvoices::uploadAll);
    row->addStretch(1);
    // The button takes nearly all the width until it reaches its maximum of 800; beyond that the
    // space goes to the two equal stretches and it stays centred.
    row->addWidget(button, 100);
    row->addStretch(1);
    return bar;
}
