/*
 * Shows what one customer owes on credit sales: a search field and a debtor menu choose the
 * customer, one tab lists the open sales as cards and the other the ledger. A choice ends in
 * _readCustomer, which clears the old customer, reads pages of sales and then the transactions.
 * The marks and both totals rest on _invoices, which the cards refer to by index. Bus events and
 * SaleFollower trigger fresh reads, and _refresh copies the current state into the widgets.
 * _shownPhone is the customer loaded, which can differ from the text in the field.
 */
#include "screens/dept/debt_invoice.h"

#include "services/server_answer_wait.h"

#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/help_icon_widget.h"
#include "components/sale_follower.h"
#include "components/show_message.h"
#include "components/suggestion_list.h"
#include "constants.h"
#include "db/db.h"
#include "models/debt_rules.h"
#include "providers/connecting_state.h"
#include "screens/auth/auth_ports.h"
#include "screens/components/page_back_button.h"
#include "screens/dept/customer_ledger.h"
#include "screens/dept/debt_invoice_card.h"
#include "screens/invoice/detail/invoice_detail_data.h"
#include "screens/invoice/detail/store_invoice_detail.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/date_text.h"
#include "util/digits.h"
#include "util/json_number.h"
#include "util/money.h"
#include "util/money_text.h"
#include "util/number_to_words.h"
#include "util/worker_result.h"
#include "db/customer_store.h"
#include "db/sale_invoice_store.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString words(qint64 amount) {
    return numberToPersianWords(amount) + QStringLiteral(" تومان");
}

// A stored date as the cards show it: Jalali, unpadded, joined by "-"; unreadable text as stored.
QString jalaliDate(const QString& stored) {
    const QDate date = datetext::readDate(stored);
    return date.isValid() ? datetext::writeJalaliUnpadded(date, QLatin1Char('-')) : stored;
}

// The in-memory copy of an open sale row as the cards and the detail sheet take it.
DebtInvoice::OpenInvoice openInvoiceOf(const QVariantMap& row, const QString& phone) {
    DebtInvoice::OpenInvoice open;
    StoreMainInvoice& invoice = open.invoice;
    invoice.id = jsonnum::truncatedOr(row.value(QStringLiteral("id")));
    invoice.seqId = jsonnum::truncatedOr(row.value(QStringLiteral("seqId")));
    invoice.off = jsonnum::truncatedOr(row.value(QStringLiteral("off")));
    invoice.clubOff = jsonnum::truncatedOr(row.value(QStringLiteral("clubOff")));
    invoice.debt = jsonnum::truncatedOr(row.value(QStringLiteral("debt")));
    invoice.time = row.value(QStringLiteral("time")).toString();
    // Converted once here, so openInvoice can hand the date on as it is.
    invoice.date = jalaliDate(row.value(QStringLiteral("date")).toString());
    invoice.phone = phone;
    invoice.allOrders = row.value(QStringLiteral("allOrders")).toString();
    // The total comes from the sale's lines. When they cannot be read, finalPrice falls to 0 but
    // owed stays empty, which lets _recomputeMarked tell an unknown debt from a debt of 0.
    const std::optional<qint64> net = debtrules::netTotal(invoice.allOrders);
    invoice.finalPrice = double(net.value_or(0));
    invoice.hasDebt = rowvalue::toBool(row.value(QStringLiteral("hasDebt")));
    invoice.paymentItems = row.value(QStringLiteral("paymentItems")).toString();
    invoice.isRegistered = true;
    invoice.deviceCode = row.value(QStringLiteral("deviceCode")).toString();
    if (net) {
        open.owed = debtrules::owedAmount(*net, invoice.debt, invoice.off, invoice.clubOff);
    }
    return open;
}

QToolButton* iconButton(const QString& icon, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolTip(tip);
    button->setIconSize(QSize(24, 24));
    AppTheme::whenApplied(button, [button, icon](const ThemeColors& colours) {
        button->setIcon(materialIcon(icon, IconStyle::Round, 24, colours.icon));
    });
    return button;
}

}  // namespace

// The screen reaches the connection state and the device id through these functions, so a caller
// can pass its own set to the other constructor.
DebtInvoice::Ports DebtInvoice::defaultPorts() {
    Ports ports;
    ports.online = [](QWidget* screen) {
        const RootHolderLookup& lookup = rootHolderLookup();
        // With no lookup function or no state for this window the screen counts as offline.
        const ConnectingState* state =
            lookup.connectingState ? lookup.connectingState(screen->window()) : nullptr;
        return state && state->online();
    };
    ports.deviceId = [] { return constants::deviceId(); };
    return ports;
}

DebtInvoice::DebtInvoice(DB& db, QWidget* parent) : DebtInvoice(db, defaultPorts(), parent) {}

DebtInvoice::DebtInvoice(DB& db, Ports ports, QWidget* parent)
    : QWidget(parent),
      _db(db),
      _ports(std::move(ports)),
      _settlementWait(new ServerAnswerWait(this)),
      _paymentWait(new ServerAnswerWait(this)) {
    setObjectName(QStringLiteral("DebtInvoice"));
    setLayoutDirection(Qt::RightToLeft);
    // The widgets must exist before the subscriptions and the first reads, because their handlers
    // go through _refresh and _menuButton without null checks.
    _build();
    SafeBackgroundService& bus = constants::newService();
    _subscriptions.push_back(bus.on(
        busevent::approvedPayMultiInvoice, [this](const QVariantMap& data) { _onSettled(data); },
        this));
    _subscriptions.push_back(bus.on(
        busevent::approvedPayDocument, [this](const QVariantMap&) { _onPaymentApproved(); }, this));
    _subscriptions.push_back(bus.on(
        busevent::transactionSynced, [this](const QVariantMap&) { _reloadShown(); }, this));
    // A shown sale deleted anywhere is no longer owed: the list and its totals are read again.
    _subscriptions.push_back(bus.on(
        busevent::approvedDeleteMainStoreInvoice,
        [this](const QVariantMap& data) {
            const qint64 id =
                invoicedetail::eventInvoiceId(data.value(QStringLiteral("invoiceId")));
            if (id != 0 && std::any_of(_invoices.cbegin(), _invoices.cend(),
                                       [id](const OpenInvoice& i) { return i.invoice.id == id; })) {
                _reloadShown();
            }
        },
        this));
    // Credit sales, payments and settlements of any device (each applied broadcast) change the
    // debtors and what the customer shown owes: both are read again while the page lives.
    new SaleFollower(this, [this] { _followStore(); });
    _loadDebtors();
    // The debtor read answers later, so this sets the texts and hides the empty pages in the
    // meantime.
    _refresh();
}

// Runs after a change to the store. Unlike _reload it keeps the user's place: the same number of
// pages is read again and the marks are put back.
void DebtInvoice::_followStore() {
    _loadDebtors();
    _followPaymentTotal();
    // A settlement or a payment of this screen waiting for its answer reloads on that answer.
    if (_shownPhone.isEmpty() || _settling || _paySending) {
        return;
    }
    // Marks are remembered by sale id, not by position, since the fresh list may be shorter or in
    // another order. With sales 5, 8 and 9 listed and 5 and 9 marked, a list that returns as 8 and
    // 9 keeps just the mark on 9.
    QSet<qint64> marked;
    for (const OpenInvoice& open : std::as_const(_invoices)) {
        if (open.invoice.selected) {
            marked.insert(open.invoice.id);
        }
    }
    _readCustomer(_shownPhone, std::max(1, _pagesLoaded), marked);
}

const QList<QVariantMap>& DebtInvoice::ledgerRows() const {
    return _ledger->ledger()->rows();
}

void DebtInvoice::_build() {
    AppTheme::whenApplied(this, [this](const ThemeColors& colours) {
        setStyleSheet(
            QStringLiteral(
                "QLabel#debtTitle { color: %1; font-weight: bold; }"
                "QLabel#debtCaption, QLabel#debtCounts { color: %2; }"
                "QLabel#debtMarked, QLabel#debtCardTotal { color: %3; font-weight: bold; }"
                "QFrame#debtSummary, QFrame#debtCard { background: %4; border: 1px solid %5;"
                " border-radius: 14px; }"
                "QPushButton#debtTab { border: none; background: transparent; color: %2;"
                " padding: 8px 14px; }"
                "QPushButton#debtTab:checked { color: %6; font-weight: bold;"
                " border-bottom: 2px solid %6; }"
                "QToolButton#debtTag { color: %6; }")
                .arg(colours.title.name(), colours.bodyMedium.name(), colours.success.name(),
                     cssColor(colours.surface), cssColor(colours.divider), colours.primary.name()));
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 14, 20, 14);
    column->setSpacing(10);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new PageBackButton(this, this));
    auto* title = new QLabel(QStringLiteral("گزارش فروش نسیه"), this);
    title->setObjectName(QStringLiteral("debtTitle"));
    QFont font = title->font();
    font = AppFonts::scaled(font, 1.3);
    title->setFont(font);
    bar->addWidget(title);
    bar->addStretch(1);
    bar->addWidget(
        new HelpIconWidget(constants::siteAPI() + QStringLiteral("media/help/deptPricing.mp4"),
                           QStringLiteral("آموزش گزارش فروش نسیه"), this));
    column->addLayout(bar);

    auto* captions = new QHBoxLayout;
    auto* phoneCaption = new QLabel(QStringLiteral("شماره تلفن مشتری"), this);
    phoneCaption->setObjectName(QStringLiteral("debtCaption"));
    captions->addWidget(phoneCaption);
    captions->addStretch(1);
    _debtorCount = new QLabel(this);
    _debtorCount->setObjectName(QStringLiteral("debtCaption"));
    captions->addWidget(_debtorCount);
    column->addLayout(captions);

    auto* searchRow = new QHBoxLayout;
    _field = new QLineEdit(this);
    _field->setObjectName(QStringLiteral("debtSearch"));
    _field->setPlaceholderText(QStringLiteral("شماره تلفن، نام یا کد مشتری"));
    _field->setMinimumHeight(44);
    connect(_field, &QLineEdit::returnPressed, this, [this] {
        _suggestions->close();
        getUserDetail();
    });
    // Typing does not load or unload anybody; _refresh just shows the tabs and pages while the
    // field holds text and hides them when it is empty.
    connect(_field, &QLineEdit::textChanged, this, [this] { _refresh(); });
    searchRow->addWidget(_field, 1);
    auto* search = iconButton(QStringLiteral("search"), QStringLiteral("جستجو"), this);
    search->setObjectName(QStringLiteral("debtSearchButton"));
    connect(search, &QToolButton::clicked, this, [this] { getUserDetail(); });
    searchRow->addWidget(search);
    _menuButton =
        iconButton(QStringLiteral("format_list_bulleted"), QStringLiteral("بدهکاران"), this);
    _menuButton->setObjectName(QStringLiteral("debtorMenu"));
    _menuButton->setPopupMode(QToolButton::InstantPopup);
    searchRow->addWidget(_menuButton);
    column->addLayout(searchRow);

    // The three parts work on one result: the query callback stores the hits and returns their
    // number, and the row builder and the pick handler index into that same _hits.
    _suggestions = new SuggestionList(
        _field,
        [this](const QString& query) {
            _hits = suggestionsFor(query);
            return int(_hits.size());
        },
        [this](int index) -> QWidget* {
            const StoreUser& user = _hits.at(index);
            auto* row = new QWidget;
            row->setLayoutDirection(Qt::RightToLeft);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(10, 6, 10, 6);
            line->addWidget(
                new QLabel(user.name + QStringLiteral(" _ ") + QString::number(user.id)));
            line->addStretch(1);
            line->addWidget(new QLabel(user.phone));
            return row;
        },
        QStringLiteral("مشتری یافت نشد"));
    connect(_suggestions, &SuggestionList::picked, this, [this](int index) {
        if (index >= 0 && index < _hits.size()) {
            chooseCustomer(_hits.at(index).phone);
        }
    });

    _tabs = new QWidget(this);
    auto* tabRow = new QHBoxLayout(_tabs);
    tabRow->setContentsMargins(0, 0, 0, 0);
    _invoiceTab = new QPushButton(_tabs);
    _ledgerTab = new QPushButton(_tabs);
    // Both buttons share one object name so that one style rule covers them. Clicking the tab
    // already checked would uncheck it, but setTab ends in _refresh, which sets both checks from
    // _tab.
    for (QPushButton* tab : {_invoiceTab, _ledgerTab}) {
        tab->setObjectName(QStringLiteral("debtTab"));
        tab->setCheckable(true);
        tab->setCursor(Qt::PointingHandCursor);
        tabRow->addWidget(tab);
    }
    tabRow->addStretch(1);
    connect(_invoiceTab, &QPushButton::clicked, this, [this] { setTab(Tab::OpenInvoices); });
    connect(_ledgerTab, &QPushButton::clicked, this, [this] { setTab(Tab::Ledger); });
    column->addWidget(_tabs);

    _pages = new QStackedWidget(this);
    // The open sales: heading, summary, cards.
    auto* invoicePage = new QWidget(_pages);
    auto* invoiceColumn = new QVBoxLayout(invoicePage);
    invoiceColumn->setContentsMargins(0, 0, 0, 0);
    _invoiceHeader = new QWidget(invoicePage);
    auto* headerColumn = new QVBoxLayout(_invoiceHeader);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QHBoxLayout;
    auto* headingText = new QLabel(QStringLiteral("فاکتورهای پرداخت نشده"), _invoiceHeader);
    headingText->setObjectName(QStringLiteral("debtTitle"));
    heading->addWidget(headingText);
    heading->addStretch(1);
    auto* all =
        iconButton(QStringLiteral("select_all"), QStringLiteral("انتخاب همه"), _invoiceHeader);
    connect(all, &QToolButton::clicked, this, &DebtInvoice::selectAll);
    auto* none =
        iconButton(QStringLiteral("deselect"), QStringLiteral("حذف انتخاب"), _invoiceHeader);
    connect(none, &QToolButton::clicked, this, &DebtInvoice::clearSelection);
    heading->addWidget(all);
    heading->addWidget(none);
    headerColumn->addLayout(heading);
    auto* summaryBox = new QFrame(_invoiceHeader);
    summaryBox->setObjectName(QStringLiteral("debtSummary"));
    auto* summaryColumn = new QVBoxLayout(summaryBox);
    summaryColumn->setContentsMargins(14, 10, 14, 10);
    _summary = new QLabel(summaryBox);
    _summary->setWordWrap(true);
    _marked = new QLabel(summaryBox);
    _marked->setObjectName(QStringLiteral("debtMarked"));
    _marked->setWordWrap(true);
    _counts = new QLabel(summaryBox);
    _counts->setObjectName(QStringLiteral("debtCounts"));
    summaryColumn->addWidget(_summary);
    summaryColumn->addWidget(_marked);
    summaryColumn->addWidget(_counts);
    headerColumn->addWidget(summaryBox);
    invoiceColumn->addWidget(_invoiceHeader);

    _invoiceScroll = new QScrollArea(invoicePage);
    _invoiceScroll->setObjectName(QStringLiteral("debtInvoiceList"));
    _invoiceScroll->setWidgetResizable(true);
    _invoiceScroll->setFrameShape(QFrame::NoFrame);
    auto* cardHolder = new QWidget;
    _cards = new QVBoxLayout(cardHolder);
    _cards->setContentsMargins(0, 6, 0, 6);
    _cards->setSpacing(8);
    // This stretch stays the last item of the layout. It pushes the cards to the top, new cards go
    // in before it, and _rebuildCards stops when only it is left.
    _cards->addStretch(1);
    _invoiceScroll->setWidget(cardHolder);
    connect(_invoiceScroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &DebtInvoice::_onScroll);
    invoiceColumn->addWidget(_invoiceScroll, 1);
    _pageBusy = new QLabel(QStringLiteral("در حال بارگذاری..."), invoicePage);
    _pageBusy->setAlignment(Qt::AlignCenter);
    invoiceColumn->addWidget(_pageBusy);
    _pages->addWidget(invoicePage);

    auto* ledgerPage = new QWidget(_pages);
    auto* ledgerColumn = new QVBoxLayout(ledgerPage);
    ledgerColumn->setContentsMargins(0, 0, 0, 0);
    _ledger = new CustomerLedger(ledgerPage);
    connect(_ledger, &CustomerLedger::invoiceRequested, this, &DebtInvoice::openLedgerInvoice);
    ledgerColumn->addWidget(_ledger, 1);
    _ledgerEmpty = new QLabel(QStringLiteral("تراکنشی برای این مشتری یافت نشد."), ledgerPage);
    _ledgerEmpty->setAlignment(Qt::AlignCenter);
    ledgerColumn->addWidget(_ledgerEmpty);
    _pages->addWidget(ledgerPage);
    column->addWidget(_pages, 1);
    // Holds the space while no customer is shown, so the bar stays at the top.
    _filler = new QWidget(this);
    column->addWidget(_filler, 1);

    auto* bottom = new QHBoxLayout;
    _settleButton = new QPushButton(QStringLiteral("ثبت پرداخت بدهی"), this);
    _settleButton->setObjectName(QStringLiteral("debtSettle"));
    _payButton = new QPushButton(QStringLiteral("ثبت پرداخت سند"), this);
    _payButton->setObjectName(QStringLiteral("debtPayDocument"));
    _payButton->setProperty("variant", QStringLiteral("outlined"));
    for (QPushButton* button : {_settleButton, _payButton}) {
        button->setFixedHeight(48);
        bottom->addWidget(button, 1);
    }
    connect(_settleButton, &QPushButton::clicked, this, &DebtInvoice::settleMarked);
    connect(_payButton, &QPushButton::clicked, this, &DebtInvoice::openPayment);
    column->addLayout(bottom);
}

// Spaces around the text do not count towards the minimum length, so blank or very short text
// gives no hits and no query.
QList<StoreUser> DebtInvoice::suggestionsFor(const QString& text) const {
    const QString trimmed = text.trimmed();
    if (trimmed.size() < kSuggestionMinimum) {
        return {};
    }
    return CustomerStore(_db).getSuggestionsUsers(trimmed, kSuggestionLimit);
}

void DebtInvoice::_loadDebtors() {
    // The menu is not replaced while it is open: it is read again once it closes.
    if (QMenu* open = _menuButton->menu(); open && open->isVisible()) {
        // The flag keeps several changes during one open menu from each adding a connection, so
        // closing it brings one read.
        if (!_debtorsAfterMenu) {
            _debtorsAfterMenu = true;
            connect(
                open, &QMenu::aboutToHide, this,
                [this] {
                    _debtorsAfterMenu = false;
                    // aboutToHide comes just before the menu is hidden, so an immediate call could
                    // still find it visible and wait again. The zero timer defers the read until
                    // control is back in the event loop.
                    QTimer::singleShot(0, this, [this] { _loadDebtors(); });
                },
                Qt::SingleShotConnection);
        }
        return;
    }
    // Only the first read shows as loading: a later one keeps the menu usable meanwhile.
    const quint64 read = ++_debtorsRead;
    workerresult::onResult(
        this, CustomerStore(_db).getUsersWithDebtAsync(),
        [this, read](const ReadResult<QList<QVariantMap>>& answer) {
            // Answers can arrive when a newer read is already under way. If reads 4 and 5 are both
            // out, _debtorsRead is 5 and the answer to 4 is dropped, whichever comes first.
            if (read != _debtorsRead) {
                return;  // a later read replaces this one
            }
            _debtors = answer.value;
            _debtorsLoading = false;
            auto* menu = new QMenu(_menuButton);
            menu->setLayoutDirection(Qt::RightToLeft);
            for (const QVariantMap& debtor : std::as_const(_debtors)) {
                const QString phone = debtor.value(QStringLiteral("phone")).toString();
                QAction* entry = menu->addAction(debtor.value(QStringLiteral("id")).toString() +
                                                 QStringLiteral(" - ") +
                                                 debtor.value(QStringLiteral("name")).toString() +
                                                 QStringLiteral("    ") + phone);
                connect(entry, &QAction::triggered, this, [this, phone] { chooseCustomer(phone); });
            }
            // setMenu does not take ownership, and the old menu is a child of the button, so
            // without the delete each read would leave one more behind. The button gets the new
            // menu first and so is not left pointing to a deleted one.
            QMenu* old = _menuButton->menu();
            _menuButton->setMenu(menu);
            delete old;
            _refresh();
        });
}

// Loads the customer whose phone is in the field and returns whether the text was accepted. Names
// and codes get here through the suggestions or the debtor menu, which put the phone in the field.
// A refused text shows an error and leaves the customer shown as it was.
bool DebtInvoice::getUserDetail() {
    const QString text = _field->text().trimmed();
    if (const std::optional<QString> refusal = debtrules::phoneRefusal(text)) {
        showError(this, *refusal, 3);
        return false;
    }
    _reload(text);
    return true;
}

void DebtInvoice::chooseCustomer(const QString& phone) {
    _suggestions->close();
    _field->setText(phone);
    getUserDetail();
}

void DebtInvoice::_reload(const QString& phone) {
    _suggestions->close();
    _readCustomer(phone, 1, {});
}

// Resets what belongs to the previous customer, then reads. The order matters: loadMoreInvoices
// takes its phone, offset and starting sum from the members set here, and returns at once unless
// _hasMore is true and _pageLoading is false.
void DebtInvoice::_readCustomer(const QString& phone, int pages, const QSet<qint64>& marked) {
    ++_generation;
    _shownPhone = phone;
    _pagesLoaded = 0;
    _hasMore = true;
    _pageLoading = false;
    _invoices.clear();
    _loadedOwedTotal = 0;
    _markedTotal = 0;
    _totalCount = CustomerStore(_db).countTotalInvoicesWithDebt(phone);
    // With the list empty this only removes the old cards, whose callbacks hold indexes into the
    // former list.
    _rebuildCards();
    // Stops early at a short page: if 3 pages are asked for and the second is not full, the third
    // is not read.
    for (int page = 0; page < pages && _hasMore; ++page) {
        loadMoreInvoices();
    }
    _loadTransactions();
    if (!marked.isEmpty()) {
        // The marks stay on the sales still open; a sale settled meanwhile leaves the sum.
        for (OpenInvoice& open : _invoices) {
            open.invoice.selected = marked.contains(open.invoice.id);
        }
        _recomputeMarked();
    }
}

void DebtInvoice::_reloadShown() {
    // A screen that shows nobody has nothing to reload (and no field to complain about).
    if (!_shownPhone.isEmpty()) {
        _reload(_shownPhone);
    }
}

// Appends the next page and its cards. The offset follows from the pages already read: after 2
// pages it is 2 * kPageSize. It does nothing while nobody is shown or after the last page.
void DebtInvoice::loadMoreInvoices() {
    if (_pageLoading || !_hasMore || _shownPhone.isEmpty()) {
        return;
    }
    _pageLoading = true;
    const QList<QVariantMap> rows =
        CustomerStore(_db).getInvoicesWithDebtByPhone(_shownPhone, _pagesLoaded * kPageSize);
    // Fewer rows than a full page means the end. When the sales fill the last page exactly, one
    // more read, giving no rows, finds that out.
    if (rows.size() < kPageSize) {
        _hasMore = false;
    }
    // Continues from the sum of the earlier pages. A sale with an unreadable total adds 0 here but
    // still gets its card.
    money::Total loaded(_loadedOwedTotal);
    for (const QVariantMap& row : rows) {
        OpenInvoice open = openInvoiceOf(row, _shownPhone);
        loaded.add(open.owed.value_or(0));
        _invoices.append(std::move(open));
        _cards->insertWidget(_cards->count() - 1, _card(int(_invoices.size()) - 1));
    }
    _loadedOwedTotal = loaded.value();
    _pageLoading = false;
    ++_pagesLoaded;
    _refresh();
}

void DebtInvoice::_onScroll(int value) {
    const QScrollBar* bar = _invoiceScroll->verticalScrollBar();
    // Reads ahead from 80 percent of the way down: with a maximum of 1000, from 800 on. A maximum
    // of 0 means all cards fit, and there is nothing to scroll.
    if (bar->maximum() > 0 && value >= 0.8 * bar->maximum()) {
        loadMoreInvoices();
    }
}

// Fills the ledger for the shown customer. An exception from the query or from buildLedger is
// logged and leaves an empty ledger, so the open sales already read stay on screen and no rows of
// a previous customer remain.
void DebtInvoice::_loadTransactions() {
    if (_shownPhone.isEmpty()) {
        _ledger->ledger()->setRows({});
        return;
    }
    try {
        _ledger->ledger()->setRows(
            debtrules::buildLedger(CustomerStore(_db).getTransactionsByPhone(_shownPhone)));
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("خطا در بارگذاری گردش حساب: ") +
                                    QString::fromUtf8(error.what());
        _ledger->ledger()->setRows({});
    }
    _refresh();
}

// The tab belongs to the screen, not to the customer: _readCustomer leaves _tab alone, so another
// customer opens on the same tab.
void DebtInvoice::setTab(Tab tab) {
    _tab = tab;
    _refresh();
}

// An index outside the list is ignored. The list holds the true mark; the check boxes are set from
// it afterwards.
void DebtInvoice::toggleSelected(int index) {
    if (index < 0 || index >= _invoices.size()) {
        return;
    }
    _invoices[index].invoice.selected = !_invoices[index].invoice.selected;
    _recomputeMarked();
}

void DebtInvoice::selectAll() {
    for (OpenInvoice& open : _invoices) {
        open.invoice.selected = true;
    }
    _recomputeMarked();
}

void DebtInvoice::clearSelection() {
    for (OpenInvoice& open : _invoices) {
        open.invoice.selected = false;
    }
    _recomputeMarked();
}

// Adds the sum up afresh on each change, so it cannot drift from the marks. With 50,000, an
// unreadable sale and 20,000 all marked, the result is 70,000.
void DebtInvoice::_recomputeMarked() {
    money::Total sum;
    for (const OpenInvoice& open : std::as_const(_invoices)) {
        // A sale whose lines cannot be read owes an unknown amount: left out of the sum.
        if (open.invoice.selected && open.owed) {
            sum.add(*open.owed);
        }
    }
    _markedTotal = sum.value();
    const QList<QCheckBox*> boxes =
        _invoiceScroll->widget()->findChildren<QCheckBox*>(QStringLiteral("debtCardCheck"));
    for (QCheckBox* box : boxes) {
        const int index = box->property("invoiceIndex").toInt();
        if (index < _invoices.size()) {
            // Signals are held back so that setting a box from here is not taken for a click,
            // which could flip the mark again through toggleSelected.
            const QSignalBlocker quiet(box);
            box->setChecked(_invoices.at(index).invoice.selected);
        }
    }
    _refresh();
}

// The callbacks keep an index, not a reference, because appending can move the list's memory. The
// index holds as loadMoreInvoices adds at the end and _readCustomer clears list and cards
// together.
QWidget* DebtInvoice::_card(int index) {
    return debtInvoiceCard(
        _invoices.at(index).invoice, index, [this, index] { toggleSelected(index); },
        [this, index] { openInvoice(index); });
}

void DebtInvoice::_rebuildCards() {
    // takeAt hands over the layout item but not the widget, which still belongs to the holder, so
    // both are deleted.
    while (_cards->count() > 1) {
        QLayoutItem* item = _cards->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < _invoices.size(); ++i) {
        _cards->insertWidget(_cards->count() - 1, _card(i));
    }
}

QString DebtInvoice::summaryText() const {
    return QStringLiteral("مجموع بدهی ") + QString::number(_totalCount) +
           QStringLiteral("  فاکتور اول: ") + words(_loadedOwedTotal);
}

QString DebtInvoice::markedText() const {
    return QStringLiteral("مجموع بدهی علامت زده شده: ") + words(_markedTotal);
}

// Writes the members into the widgets and reads nothing from the store, so it can be called after
// each change of state.
void DebtInvoice::_refresh() {
    _debtorCount->setText(QString::number(_debtors.size()) + QStringLiteral(" بدهکار"));
    _menuButton->setEnabled(!_debtorsLoading);
    // Two conditions are at work: text in the field shows the tabs and pages, while the header and
    // the empty ledger note wait for _shownPhone. With nobody loaded, typing a number shows tabs
    // with counts of 0 but no claim that the customer has no transactions.
    const bool shown = !_field->text().trimmed().isEmpty();
    _tabs->setVisible(shown);
    _invoiceTab->setText(QStringLiteral("فاکتورهای باز (") + QString::number(_invoices.size()) +
                         QLatin1Char(')'));
    _ledgerTab->setText(QStringLiteral("دفتر معین (") +
                        QString::number(_ledger->ledger()->rowCount()) +
                        QStringLiteral(" تراکنش)"));
    _invoiceTab->setChecked(_tab == Tab::OpenInvoices);
    _ledgerTab->setChecked(_tab == Tab::Ledger);
    _pages->setCurrentIndex(_tab == Tab::OpenInvoices ? 0 : 1);
    _pages->setVisible(shown);
    _filler->setVisible(!shown);
    _invoiceHeader->setVisible(!_shownPhone.isEmpty());
    _summary->setText(summaryText());
    _marked->setText(markedText());
    _counts->setText(QStringLiteral("تعداد کل: ") + QString::number(_totalCount) +
                     QStringLiteral("      تعداد درحال نمایش: ") +
                     QString::number(_invoices.size()));
    _pageBusy->setVisible(_pageLoading);
    _ledgerEmpty->setVisible(!_shownPhone.isEmpty() && _ledger->ledger()->rowCount() == 0);
    // Disabled while a settlement waits for its answer, so the button cannot send it twice.
    _settleButton->setEnabled(!_settling);
    _settleButton->setText(_settling ? QStringLiteral("در حال ارسال...")
                                     : QStringLiteral("ثبت پرداخت بدهی"));
    _payButton->setText(_paySending ? QStringLiteral("در حال ارسال...")
                                    : QStringLiteral("ثبت پرداخت سند"));
}

void DebtInvoice::openInvoice(int index) {
    if (index >= 0 && index < _invoices.size()) {
        // The copy's date is already Jalali.
        _openDetail(_invoices.at(index).invoice, _invoices.at(index).invoice.date);
    }
}

// Reads the sale from the store and not from _invoices, since a ledger row may link to a sale that
// is already settled or on a page not yet read. The date is still in stored form, so it is
// converted here.
void DebtInvoice::openLedgerInvoice(qint64 invoiceId) {
    const std::optional<StoreMainInvoice> invoice =
        SaleInvoiceStore(_db).getStoreMainInvoiceById(invoiceId);
    if (!invoice) {
        showError(this, QStringLiteral("فاکتور یافت نشد"), 3);
        return;
    }
    StoreMainInvoice shown = *invoice;
    shown.phone = _shownPhone;
    _openDetail(shown, jalaliDate(invoice->date));
}

// openInvoice and openLedgerInvoice pass a Jalali date, so convertDate is turned off; with it on
// the date would go through conversion a second time.
void DebtInvoice::_openDetail(const StoreMainInvoice& invoice, const QString& jalali) {
    InvoiceDetailInput input = InvoiceDetailInput::fromInvoice(invoice);
    input.date = jalali;
    input.convertDate = false;
    // The sheet can report its closing after this screen is gone; the QPointer is null by then and
    // the refresh is skipped.
    QPointer<DebtInvoice> self(this);
    openStoreInvoiceDetail(_db, this, input, 0.9, [self](std::optional<QVariantMap>) {
        if (self) {
            self->_refresh();
        }
    });
}

// Opens the screen in a sheet already on one customer's ledger. The customer is read before the
// sheet is built, so the rows are there when it appears. A refused phone still opens the sheet,
// with nobody loaded.
CustomModalBottomSheet* openCustomerLedger(DB& db, QWidget* context, const QString& phone) {
    auto* screen = new DebtInvoice(db);
    screen->chooseCustomer(phone);
    screen->setTab(DebtInvoice::Tab::Ledger);
    return customModalBottomSheet(context, screen);
}
