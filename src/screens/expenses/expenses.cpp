/*
 * Shows two tabs: a paged list of expenses with its total, and one customer's credit ledger.
 * Expense pages are requested by _read() and taken in by _takePage(), which share the offset, the
 * loading flags and a generation number that tells current answers from outdated ones. A deletion
 * is only requested here; the row leaves the list when the approving broadcast reaches
 * _onDeleted(). The ledger is read by showLedger() and its balances are worked out by
 * ledgerWithBalance(). Both render methods rebuild their layout from the members, so change the
 * members first and render afterwards.
 */
#include "screens/expenses/expenses.h"

#include "bus/bus_events.h"
#include "components/jalali_date_picker.h"
#include "components/jalali_date_range_picker.h"
#include "components/sale_follower.h"
#include "components/show_message.h"
#include "db/db.h"
#include "screens/expenses/add_new_expense.h"
#include "screens/components/dashboard_parts.h"
#include "screens/components/management_ports.h"
#include "screens/components/page_back_button.h"
#include "services/expense_messages.h"
#include "services/server_answer_wait.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/date_text.h"
#include "util/digits.h"
#include "util/json_number.h"
#include "util/money.h"
#include "util/money_text.h"
#include "util/worker_result.h"
#include "db/customer_store.h"
#include "db/expense_store.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The amount of a stored expense; a text that is no whole number adds 0.
qint64 amountOf(const Expense& expense) {
    return asciiWholeNumber(expense.price.trimmed()).value_or(0);
}

// The stored Gregorian day of an expense, three whole numbers joined by "-".
std::optional<QDate> storedDay(const Expense& expense) {
    const auto numbers = datetext::readDateNumbers(expense.date.split(QLatin1Char('-')));
    if (!numbers) {
        return std::nullopt;
    }
    // QDate accepts impossible numbers but marks the day invalid, so 2024-02-30 gives nothing
    // while 2024-02-29 gives a day.
    const QDate day(numbers->year, numbers->month, numbers->day);
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

QLabel* boldLabel(const QString& text, int pixels, QWidget* parent) {
    return dashboard::label(text, pixels, true, parent);
}

}  // namespace

Expenses::Expenses(DB& db, QWidget* parent) : QWidget(parent), _db(db) {
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    auto* top = new QHBoxLayout;
    top->addWidget(new PageBackButton(this, this));
    auto* title =
        boldLabel(QStringLiteral("مدیریت هزینه‌ها و گردش حساب"), 18, this);
    title->setAlignment(Qt::AlignCenter);
    top->addWidget(title, 1);
    layout->addLayout(top);
    _tabs = new QTabWidget(this);
    _tabs->addTab(_buildExpensesTab(), QStringLiteral("هزینه‌های جاری"));
    _tabs->addTab(_buildLedgerTab(), QStringLiteral("گردش حساب مشتریان"));
    AppTheme::whenApplied(_tabs, [this](const ThemeColors& c) {
        _tabs->setTabIcon(
            0, materialIcon(QStringLiteral("receipt_long"), IconStyle::Outlined, 18, c.primary));
        _tabs->setTabIcon(1, materialIcon(QStringLiteral("account_balance_wallet"),
                                          IconStyle::Outlined, 18, c.primary));
    });
    layout->addWidget(_tabs, 1);
    _deleted = managementPorts().bus().on(busevent::approveDeleteExpense,
                                          [this](const QVariantMap& event) { _onDeleted(event); });
    // An expense added on any device shows in the list; a customer's credit sale, payment or
    // settlement anywhere (any applied broadcast) in the ledger shown.
    new SaleFollower(
        this, {busevent::approvedAddNewExpense}, [this] { reload(); }, &managementPorts().bus());
    new SaleFollower(
        this,
        [this] {
            // With no customer searched there is no ledger to refresh, and the broadcast is
            // ignored.
            if (!_searchedPhone.isEmpty()) {
                showLedger(_searchedPhone);
            }
        },
        &managementPorts().bus());
    // Comes last, because a fresh read draws at once into the list and total label that the tab
    // builders create.
    reload();
}

QWidget* Expenses::_buildExpensesTab() {
    auto* tab = new QWidget(this);
    auto* layout = new QVBoxLayout(tab);
    auto* add = new QPushButton(QStringLiteral("افزودن هزینه جدید"), tab);
    add->setObjectName(QStringLiteral("addExpense"));
    add->setMinimumHeight(44);
    AppTheme::whenApplied(add, [add](const ThemeColors& c) {
        add->setIcon(materialIcon(QStringLiteral("add"), IconStyle::Round, 20, c.onPrimary));
    });
    connect(add, &QPushButton::clicked, this, [this] {
        QPointer<Expenses> self(this);
        // The list is read again however the sheet was closed. The guarded pointer covers a page
        // destroyed while the sheet was still open.
        AddNewExpense::open(this, 0.9, [self] {
            if (self) {
                self->reload();
            }
        });
    });
    layout->addWidget(add);

    auto* rangeRow = new QHBoxLayout;
    _from = new QPushButton(tab);
    _to = new QPushButton(tab);
    _from->setProperty("variant", QStringLiteral("outlined"));
    _to->setProperty("variant", QStringLiteral("outlined"));
    // Both boxes open the same picker, since the range is chosen and stored as a pair.
    for (QPushButton* box : {_from, _to}) {
        box->setMinimumHeight(40);
        connect(box, &QPushButton::clicked, this, &Expenses::_openRangePicker);
        rangeRow->addWidget(box, 1);
    }
    // One theme callback hung on _from sets the icons of both boxes, so _to must exist before this
    // line.
    AppTheme::whenApplied(_from, [this](const ThemeColors& c) {
        _from->setIcon(
            materialIcon(QStringLiteral("calendar_today"), IconStyle::Outlined, 18, c.primary));
        _to->setIcon(
            materialIcon(QStringLiteral("event_available"), IconStyle::Outlined, 18, c.primary));
    });
    _clearRange = new QToolButton(tab);
    _clearRange->setToolTip(QStringLiteral("حذف فیلتر تاریخ"));
    _clearRange->setAutoRaise(true);
    AppTheme::whenApplied(_clearRange, [this](const ThemeColors& c) {
        _clearRange->setIcon(materialIcon(QStringLiteral("close"), IconStyle::Round, 20, c.danger));
    });
    // Two empty ends clear the filter and read the list afresh.
    connect(_clearRange, &QToolButton::clicked, this, [this] { setRange({}, {}); });
    rangeRow->addWidget(_clearRange);
    layout->addLayout(rangeRow);

    _listArea = new QScrollArea(tab);
    _listArea->setWidgetResizable(true);
    _listArea->setFrameShape(QFrame::NoFrame);
    auto* listBody = new QWidget(_listArea);
    _listLayout = new QVBoxLayout(listBody);
    _listLayout->setSpacing(8);
    _listArea->setWidget(listBody);
    connect(_listArea->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // The next page is asked for 100 pixels before the end: with a maximum of 900, from 800
        // on. Scrolling reports many such values, and the checks in loadMore() keep them to one
        // read at a time.
        if (value >= _listArea->verticalScrollBar()->maximum() - 100) {
            loadMore();
        }
    });
    layout->addWidget(_listArea, 1);

    _total = boldLabel(QString(), 15, tab);
    _total->setObjectName(QStringLiteral("expenseTotal"));
    layout->addWidget(_total);
    // Sets the first texts of the boxes and hides the clear button, so all three widgets must
    // exist by now.
    _renderRange();
    return tab;
}

void Expenses::reload() {
    _read(true);
}

void Expenses::loadMore() {
    // Nothing is requested while a first page or a further page is on its way, or once the end has
    // been reached.
    if (_loading || _loadingMore || !_hasMore) {
        return;
    }
    // Set before the read, because _takePage() drops a further page when this flag is off.
    _loadingMore = true;
    _read(false);
}

void Expenses::setRange(std::optional<QDate> start, std::optional<QDate> end) {
    // A range needs both ends; with just one given, the filter is cleared. Ends in the wrong order
    // are swapped, so the 10th to the 3rd becomes the 3rd to the 10th.
    if (start && end) {
        _rangeStart = std::min(*start, *end);
        _rangeEnd = std::max(*start, *end);
    } else {
        _rangeStart.reset();
        _rangeEnd.reset();
    }
    _renderRange();
    reload();
}

void Expenses::_read(bool fresh) {
    // A fresh read opens a new generation, and a further page belongs to the current one. If a
    // page of generation 4 is still under way when a reload starts generation 5, its answer no
    // longer matches and is dropped.
    const int generation = fresh ? ++_generation : _generation;
    if (fresh) {
        // Rows, total and offset are reset together, since the total is the sum of the listed rows
        // and the offset is the place in the store where the next page begins. The _loadingMore
        // flag is cleared too, because the page it stood for is now outdated.
        _expenses.clear();
        _finalPrice = 0;
        _offset = 0;
        _hasMore = true;
        _loading = true;
        _loadingMore = false;
        _renderList();
    }
    // Scrolling and reloads stay within the chosen range.
    workerresult::onResult(this,
                           ExpenseStore(_db).loadExpensesPage(_offset, _rangeStart, _rangeEnd),
                           [this, generation, fresh](const ReadResult<QList<Expense>>& result) {
                               // Passes the generation and kind as they were when the read was
                               // requested, not as they are when it finishes.
                               _takePage(generation, fresh, result.ok, result.value);
                           });
}

void Expenses::_takePage(int generation, bool fresh, bool ok, const QList<Expense>& page) {
    if (generation != _generation) {
        return;  // a newer request replaced this one
    }
    // A further page that nobody is waiting for any more must not be added to the list.
    if (!fresh && !_loadingMore) {
        return;
    }
    _loading = false;
    _loadingMore = false;
    if (!ok) {
        // After a failed read scrolling asks for nothing more; the rows already listed stay, and
        // the next fresh read turns paging on again.
        _hasMore = false;
        _renderList();
        return;
    }
    // Counts every row the store returned, including those skipped below, because it is a position
    // in the store. A page of 7 rows with 2 skipped moves it by 7 and lists 5.
    _offset += int(page.size());
    // A short page is the last one. When the last page is exactly full, one more read comes back
    // empty and ends the paging here.
    if (page.size() < ExpenseStore::kExpensePageSize) {
        _hasMore = false;
    }
    for (const Expense& read : page) {
        // A row whose stored day cannot be read is neither listed nor added to the total.
        if (!storedDay(read)) {
            continue;
        }
        const bool known = std::any_of(_expenses.cbegin(), _expenses.cend(),
                                       [&](const Expense& e) { return e.id == read.id; });
        if (known) {
            continue;  // a row that moved between pages is listed once
        }
        Expense listed = read;
        // The mark belongs to this screen's pending deletion, so a freshly read row starts without
        // it.
        listed.deleting = false;
        _expenses.append(listed);
        // Added only for rows that are newly listed, after both skips, so the total matches the
        // rows on screen.
        _finalPrice = money::Total(_finalPrice).add(amountOf(read)).value();
    }
    // Newest day first. The stable sort keeps rows of the same day in the order they were read.
    std::stable_sort(_expenses.begin(), _expenses.end(), [](const Expense& a, const Expense& b) {
        return storedDay(a).value_or(QDate()) > storedDay(b).value_or(QDate());
    });
    _renderList();
}

void Expenses::deleteExpense(qint64 id) {
    // Checked before anything is marked, so an offline request leaves the row as it was.
    if (!managementPorts().online(this)) {
        showError(this, QStringLiteral("ارتباط با سرور برقرار نیست"), 4);
        return;
    }
    for (Expense& e : _expenses) {
        if (e.id == id) {
            // The next render shows the row as being deleted and disables its button; the row
            // itself stays until the broadcast arrives.
            e.deleting = true;
        }
    }
    _renderList();
    // Looking up a new id adds a null entry, and the reference lets the new wait be stored
    // straight into it. A second try for the same id finds the earlier wait and restarts it.
    ServerAnswerWait*& wait = _deleteWaits[id];
    if (!wait) {
        wait = new ServerAnswerWait(this);
    }
    // Started before the message is sent, so the answer cannot come before the wait it has to end.
    wait->start([this, id] { _deleteTimedOut(id); });
    managementPorts().bus().invoke(busevent::sendMessage,
                                   {{"message", expensemessages::deleteMessage(id)}});
}

void Expenses::_deleteTimedOut(qint64 id) {
    // The row is ready to be deleted again; a deletion that comes later still removes it.
    for (Expense& e : _expenses) {
        if (e.id == id) {
            e.deleting = false;
        }
    }
    _renderList();
    showError(this, ServerAnswerWait::timedOutText(), ServerAnswerWait::kTimedOutSeconds);
}

void Expenses::_onDeleted(const QVariantMap& event) {
    const auto id = jsonnum::readWhole(event.value(QStringLiteral("expenseId")));
    if (id) {
        // Takes the entry out of the map as well. It is null when the deletion was not requested
        // from this page, and the row is then removed all the same.
        if (ServerAnswerWait* wait = _deleteWaits.take(*id)) {
            wait->end();
            wait->deleteLater();
        }
        for (qsizetype i = 0; i < _expenses.size(); ++i) {
            if (_expenses.at(i).id == *id) {
                // Must come before removeAt(), which destroys the row whose amount is being
                // subtracted.
                _finalPrice = money::Total(_finalPrice).subtract(amountOf(_expenses.at(i))).value();
                _expenses.removeAt(i);
                // With 40 rows read, deleting one moves the 41st to position 39 counted from zero.
                // Without this step the next page would begin at 40 and miss it.
                if (_offset > 0) {
                    --_offset;  // the next page starts one row earlier now
                }
                break;
            }
        }
    }
    _renderList();
    showSuccess(this, QStringLiteral("هزینه انتخاب شده حذف شد"), 3);
}

void Expenses::_openRangePicker() {
    QPointer<Expenses> self(this);
    const QDate today = managementPorts().today();
    const QDate first = JalaliDatePicker::fromJalali(1385, 8, 1);
    const QDate last = JalaliDatePicker::fromJalali(1450, 9, 1);
    // With no range set, the picker opens with today at both ends.
    showJalaliDateRangePicker(this, _rangeStart.value_or(today), _rangeEnd.value_or(today), first,
                              last, [self](std::optional<QPair<QDate, QDate>> range) {
                                  // A picker closed without a choice leaves the current range in
                                  // place.
                                  if (self && range) {
                                      self->setRange(range->first, range->second);
                                  }
                              });
}

void Expenses::_renderRange() {
    _from->setText(_rangeStart ? QStringLiteral("از: ") + datetext::writeJalali(*_rangeStart)
                               : QStringLiteral("از تاریخ..."));
    _to->setText(_rangeEnd ? QStringLiteral("تا: ") + datetext::writeJalali(*_rangeEnd)
                           : QStringLiteral("تا تاریخ..."));
    // setRange() sets or clears both ends together, so checking the start is enough.
    _clearRange->setVisible(_rangeStart.has_value());
}

void Expenses::_renderList() {
    // The rows are thrown away and built anew on each call, so no widget has to be kept in step
    // with its expense.
    dashboard::clear(_listLayout);
    QWidget* body = _listArea->widget();
    if (_loading) {
        auto* wait = new QLabel(QStringLiteral("در حال بارگذاری..."), body);
        wait->setAlignment(Qt::AlignCenter);
        _listLayout->addWidget(wait);
    } else if (_expenses.isEmpty()) {
        auto* none =
            boldLabel(QStringLiteral("هیچ هزینه‌ای یافت نشد"), 14, body);
        none->setAlignment(Qt::AlignCenter);
        _listLayout->addWidget(none);
    } else {
        for (const Expense& e : std::as_const(_expenses)) {
            QFrame* row = dashboard::card(body);
            // Ties the card to its expense, so that a row can be found by id among the widgets.
            row->setProperty("expenseId", e.id);
            auto* line = new QHBoxLayout(row);
            auto* texts = new QVBoxLayout;
            auto* name = boldLabel(e.name, 14, row);
            name->setWordWrap(true);
            texts->addWidget(name);
            // An expense 345 from device 12 is shown as 12-345, and without a device code as 345.
            const QString code = e.deviceCode.isEmpty()
                                     ? QString::number(e.id)
                                     : e.deviceCode + u'-' + QString::number(e.id);
            const auto day = storedDay(e);
            // A left-to-right mark before the day: after Persian text its dashes would otherwise
            // show its parts in reverse.
            auto* meta =
                new QLabel(QStringLiteral("کد: ") + code + QStringLiteral("   🕓 ") + QChar(0x200E) +
                               (day ? datetext::writeJalali(*day, u'-') : e.date),
                           row);
            texts->addWidget(meta);
            line->addLayout(texts, 1);
            line->addWidget(boldLabel(moneytext::toman(double(amountOf(e))), 14, row));
            auto* remove = new QToolButton(row);
            remove->setObjectName(QStringLiteral("deleteExpense"));
            remove->setAutoRaise(true);
            remove->setEnabled(!e.deleting);
            remove->setToolTip(e.deleting ? QStringLiteral("در حال حذف...")
                                          : QStringLiteral("حذف"));
            // Copied because e refers to an element of _expenses, which may have changed or gone
            // by the time the button is clicked.
            const qint64 id = e.id;
            // The mark is captured by value; a later change of it shows because _renderList()
            // builds a new button.
            AppTheme::whenApplied(remove, [remove, deleting = e.deleting](const ThemeColors& c) {
                remove->setIcon(materialIcon(
                    deleting ? QStringLiteral("hourglass_top") : QStringLiteral("delete"),
                    IconStyle::Outlined, 20, c.danger));
            });
            connect(remove, &QToolButton::clicked, this, [this, id] { deleteExpense(id); });
            line->addWidget(remove);
            _listLayout->addWidget(row);
        }
        if (_loadingMore) {
            _listLayout->addWidget(new QLabel(QStringLiteral("در حال بارگذاری..."), body));
        }
    }
    // Takes up the spare height, so that a few rows stay at the top instead of spreading out.
    _listLayout->addStretch(1);
    // Covers the rows loaded so far, so the figure grows as further pages arrive.
    _total->setText(QStringLiteral("جمع کل هزینه‌ها: ") +
                    moneytext::toman(double(_finalPrice)));
}

QWidget* Expenses::_buildLedgerTab() {
    auto* tab = new QWidget(this);
    auto* layout = new QVBoxLayout(tab);
    _phone = new QLineEdit(tab);
    _phone->setObjectName(QStringLiteral("ledgerPhone"));
    _phone->setLayoutDirection(Qt::LeftToRight);
    _phone->setPlaceholderText(QStringLiteral("شماره موبایل مشتری را وارد کنید..."));
    _phone->setClearButtonEnabled(true);
    _phone->setMinimumHeight(44);
    connect(_phone, &QLineEdit::returnPressed, this,
            [this] { showLedger(_phone->text().trimmed()); });
    connect(_phone, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Emptying the field also empties the ledger. Other typing changes nothing until Return is
        // pressed, and the second check avoids a redraw when no customer was searched.
        if (text.isEmpty() && !_searchedPhone.isEmpty()) {
            _searchedPhone.clear();
            _ledgerRows.clear();
            _renderLedger();
        }
    });
    layout->addWidget(_phone);
    _refreshLedger = new QPushButton(QStringLiteral("بروزرسانی تراکنش‌ها"), tab);
    // Reads the customer searched last again, even if the field now holds a different number.
    connect(_refreshLedger, &QPushButton::clicked, this, [this] { showLedger(_searchedPhone); });
    layout->addWidget(_refreshLedger);
    auto* area = new QScrollArea(tab);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(area);
    _ledgerLayout = new QVBoxLayout(body);
    area->setWidget(body);
    layout->addWidget(area, 1);
    // Needs the refresh button and the ledger layout created above; it shows the search prompt at
    // first.
    _renderLedger();
    return tab;
}

void Expenses::showLedger(const QString& phone) {
    // Remembered even when no rows are found, so _renderLedger() can tell an empty result from no
    // search. The refresh button passes this very member as the argument, and assigning it to
    // itself leaves it unchanged.
    _searchedPhone = phone;
    if (phone.isEmpty()) {
        _ledgerRows.clear();
    } else {
        // One customer's rows, read through the phone index.
        _ledgerRows = CustomerStore(_db).getTransactionsByPhone(phone);
    }
    _renderLedger();
}

// Pairs each transaction with the balance after it and returns them newest first. Amounts of
// 50000, -20000 and 10000, from oldest to newest, give balances of 50000, 30000 and 40000; the
// list then starts with 40000, which is also the final balance. A positive balance is money the
// customer owes.
QList<Expenses::LedgerRow> Expenses::ledgerWithBalance(const QList<QVariantMap>& rows,
                                                       qint64* finalBalance) {
    QList<QVariantMap> ordered = rows;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const QVariantMap& a, const QVariantMap& b) {
                         const QString da = a.value(QStringLiteral("date")).toString();
                         const QString db = b.value(QStringLiteral("date")).toString();
                         // The dates are compared as text, which follows time when they are
                         // written year first with padded parts: 2024-05-09 comes before
                         // 2024-05-10. Rows with equal text are ordered by id, so their balances
                         // do not depend on the order they were read in.
                         if (da != db) {
                             return da < db;
                         }
                         return jsonnum::intOr(a.value(QStringLiteral("id")), 0) <
                                jsonnum::intOr(b.value(QStringLiteral("id")), 0);
                     });
    QList<LedgerRow> out;
    money::Total running;
    for (const QVariantMap& row : ordered) {
        // A missing or unreadable amount counts as 0 and leaves the balance as it was.
        running.add(jsonnum::intOr(row.value(QStringLiteral("amount")), 0));
        // Summing has to run from the oldest row on, while the screen wants the newest on top, so
        // each finished row goes to the front.
        out.prepend({row, running.value()});
    }
    // A caller that only wants the rows may pass null.
    if (finalBalance) {
        *finalBalance = running.value();
    }
    return out;
}

void Expenses::_renderLedger() {
    dashboard::clear(_ledgerLayout);
    QWidget* body = _ledgerLayout->parentWidget();
    _refreshLedger->setVisible(!_searchedPhone.isEmpty());
    // Both cases show a single note and stop, with a text that tells whether a search has been
    // made at all.
    if (_searchedPhone.isEmpty() || _ledgerRows.isEmpty()) {
        auto* note = boldLabel(_searchedPhone.isEmpty()
                                   ? QStringLiteral("شماره موبایل مشتری را جستجو کنید")
                                   : QStringLiteral("هیچ تراکنشی برای این شماره یافت نشد"),
                               14, body);
        note->setAlignment(Qt::AlignCenter);
        _ledgerLayout->addWidget(note);
        _ledgerLayout->addStretch(1);
        return;
    }
    qint64 balance = 0;
    const QList<LedgerRow> rows = ledgerWithBalance(_ledgerRows, &balance);
    QFrame* head = dashboard::card(body);
    auto* headLine = new QHBoxLayout(head);
    headLine->addWidget(boldLabel(QStringLiteral("مانده بدهی نهایی"), 15, head), 1);
    // Shown without its sign; the colour below tells debt from credit. A balance of -30000 reads
    // 30000 in the success colour, and a zero balance takes the plain text colour.
    auto* balanceLabel = boldLabel(moneytext::toman(double(std::llabs(balance))), 16, head);
    balanceLabel->setObjectName(QStringLiteral("ledgerBalance"));
    AppTheme::whenApplied(balanceLabel, [balanceLabel, balance](const ThemeColors& c) {
        balanceLabel->setStyleSheet(QStringLiteral("color: %1;")
                                        .arg((balance > 0   ? c.danger
                                              : balance < 0 ? c.success
                                                            : c.bodyLarge)
                                                 .name()));
    });
    headLine->addWidget(balanceLabel);
    _ledgerLayout->addWidget(head);
    for (const LedgerRow& r : rows) {
        const qint64 amount = jsonnum::intOr(r.row.value(QStringLiteral("amount")), 0);
        QFrame* row = dashboard::card(body);
        auto* line = new QHBoxLayout(row);
        auto* texts = new QVBoxLayout;
        QString description = r.row.value(QStringLiteral("description")).toString();
        // A row without a description is named by its sign: above zero a credit purchase,
        // otherwise a payment.
        if (description.isEmpty()) {
            description = amount > 0 ? QStringLiteral("خرید نسیه") : QStringLiteral("پرداخت");
        }
        texts->addWidget(boldLabel(description, 14, row));
        const QString dateText = r.row.value(QStringLiteral("date")).toString();
        const QDate day = datetext::readDate(dateText);
        // A date that cannot be read is shown just as it was stored.
        texts->addWidget(new QLabel(day.isValid() ? datetext::writeJalali(day) : dateText, row));
        const qint64 invoiceId = jsonnum::intOr(r.row.value(QStringLiteral("invoiceId")), 0);
        // Rows with no invoice id, such as a plain payment, read as 0 here and get no invoice
        // line.
        if (invoiceId > 0) {
            // Sequence 15 from device 3 is shown as 3-15, and as 15 without a device code. With no
            // sequence number the invoice id is shown instead.
            const QString seq = r.row.value(QStringLiteral("invoiceSeqId")).toString();
            const QString device = r.row.value(QStringLiteral("invoiceDeviceCode")).toString();
            texts->addWidget(new QLabel(
                QStringLiteral("فاکتور شماره ") +
                    (seq.isEmpty() ? QString::number(invoiceId)
                                   : (device.isEmpty() ? QString() : device + u'-') + seq),
                row));
        }
        line->addLayout(texts, 1);
        auto* figures = new QVBoxLayout;
        auto* amountLabel =
            boldLabel(moneytext::signedChange(amount) + QStringLiteral(" تومان"), 14, row);
        auto* balanceText = new QLabel(
            QStringLiteral("مانده: ") + moneytext::groupDigits(std::llabs(r.balance)), row);
        // The amount and balance are copied into the callback, because rows is local to this call
        // and is gone if the theme is applied again later.
        AppTheme::whenApplied(
            row, [amountLabel, balanceText, amount, b = r.balance](const ThemeColors& c) {
                amountLabel->setStyleSheet(
                    QStringLiteral("color: %1;").arg((amount > 0 ? c.danger : c.success).name()));
                // The balance beside a row is also shown without its sign, so its colour carries
                // the meaning; here zero takes the success colour, unlike in the head card.
                balanceText->setStyleSheet(
                    QStringLiteral("color: %1;").arg((b > 0 ? c.danger : c.success).name()));
            });
        figures->addWidget(amountLabel);
        figures->addWidget(balanceText);
        line->addLayout(figures);
        _ledgerLayout->addWidget(row);
    }
    _ledgerLayout->addStretch(1);
}
