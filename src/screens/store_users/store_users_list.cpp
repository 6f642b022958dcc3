/*
 * Shows the store's customers as clickable rows, read page by page as the user scrolls, with three
 * sort orders, a delayed search, and sheets for adding and editing. Paged customers collect in
 * _loaded and search hits in _searchResults; shownUsers() picks between them by the text in the
 * search box, and _showList() rebuilds the rows from that choice. Reads can finish late, so page
 * reads carry _generation and searches carry _searchGeneration, and a result with an outdated
 * number is dropped. Broadcasts and sheet results patch the lists in memory, while a store change
 * makes the pages read so far be read again.
 */
#include "screens/store_users/store_users_list.h"

#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/sale_follower.h"
#include "db/db.h"
#include "screens/auth/busy_indicator.h"
#include "screens/components/page_back_button.h"
#include "screens/store_users/add_new_user.h"
#include "screens/store_users/customer_parts.h"
#include "screens/store_users/edite_store_user.h"
#include "theme/accent_gradients.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/json_number.h"
#include "util/digits.h"
#include "util/worker_result.h"
#include "db/customer_store.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kNoName = QStringLiteral("بدون نام");

// The labels sit on top of a QPushButton, so they must let the mouse through or a click on the
// text would never reach the row. The optional name becomes the object name, which stylesheets can
// select on.
QLabel* passive(QLabel* label, const char* name = nullptr) {
    if (name) {
        label->setObjectName(QLatin1String(name));
    }
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

StoreUsersList::StoreUsersList(DB& db, const InvoiceScreenServices& services, QWidget* parent)
    : QWidget(parent), _db(db), _services(services.resolved()) {
    setObjectName(QStringLiteral("StoreUsersList"));
    customerparts::styleScreen(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 10);
    column->setSpacing(10);

    QFrame* header = customerparts::headerCard(this, QStringLiteral("مشتری‌های من"),
                                               QStringLiteral("لیست و مدیریت خریداران فروشگاه"));
    auto* headerRow = new QHBoxLayout;
    headerRow->addWidget(header, 1);
    auto* add = new QToolButton(this);
    add->setObjectName(QStringLiteral("addCustomer"));
    add->setToolTip(QStringLiteral("افزودن مشتری جدید"));
    add->setFixedSize(44, 44);
    AppTheme::whenApplied(add, [add](const ThemeColors& c) {
        add->setIcon(materialIcon(QStringLiteral("add"), IconStyle::Round, 26, c.onPrimary));
        add->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 22px; }")
                               .arg(c.primary.name()));
    });
    connect(add, &QToolButton::clicked, this, &StoreUsersList::_addNewUser);
    auto* actions = new QVBoxLayout;
    actions->addWidget(add);
    actions->addWidget(new PageBackButton(this, this));
    actions->addStretch(1);
    headerRow->addLayout(actions);
    column->addLayout(headerRow);

    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("customerSearch"));
    _search->setPlaceholderText(QStringLiteral("جستجو بر اساس نام یا شماره تلفن..."));
    _search->setMinimumHeight(44);
    auto* searchIcon = new QAction(_search);
    AppTheme::whenApplied(searchIcon, [searchIcon](const ThemeColors& c) {
        searchIcon->setIcon(
            materialIcon(QStringLiteral("search"), IconStyle::Outlined, 20, c.icon));
    });
    _search->addAction(searchIcon, QLineEdit::LeadingPosition);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(_search, 1);
    _clear = new QToolButton(this);
    _clear->setObjectName(QStringLiteral("customerSearchClear"));
    _clear->setAutoRaise(true);
    AppTheme::whenApplied(_clear, [this](const ThemeColors& c) {
        _clear->setIcon(materialIcon(QStringLiteral("close"), IconStyle::Round, 20, c.icon));
    });
    _clear->hide();
    // Clearing the box emits textChanged at once, so _onSearchChanged has already switched back to
    // the paged list before the old hits are dropped here. The debounce it started later calls
    // _runSearch with empty text, which also outdates a search still running.
    connect(_clear, &QToolButton::clicked, this, [this] {
        _search->clear();
        _searchResults.clear();
        _showList();
    });
    searchRow->addWidget(_clear);
    column->addLayout(searchRow);
    connect(_search, &QLineEdit::textChanged, this, &StoreUsersList::_onSearchChanged);

    // Each keystroke restarts this single-shot timer, so a search starts only after 400 ms without
    // typing and reads the box as it stands then.
    _debounce.setSingleShot(true);
    _debounce.setInterval(400);
    connect(&_debounce, &QTimer::timeout, this, [this] { _runSearch(_search->text()); });

    auto* chips = new QHBoxLayout;
    const std::array<std::array<QString, 3>, 3> chipTable = {{
        {QStringLiteral("sort_by_alpha"), QStringLiteral("حروف الفبا"), QStringLiteral("alphabet")},
        {QStringLiteral("trending_up"), QStringLiteral("بیشترین خرید"),
         QStringLiteral("most_purchase")},
        {QStringLiteral("trending_down"), QStringLiteral("کمترین خرید"),
         QStringLiteral("least_purchase")},
    }};
    for (const auto& [icon, label, key] : chipTable) {
        auto* chip = new QPushButton(label, this);
        chip->setObjectName(QStringLiteral("sortChip_") + key);
        // _restyleChips() reads the icon name back from this property, because the icon is drawn
        // again whenever the selection or the theme changes.
        chip->setProperty("iconName", icon);
        chip->setCursor(Qt::PointingHandCursor);
        // The key is copied into the lambda because chipTable is local to the constructor and is
        // gone by the time a chip is clicked.
        connect(chip, &QPushButton::clicked, this, [this, key = key] { chooseSort(key); });
        chips->addWidget(chip);
        _chips.append({key, chip});
    }
    chips->addStretch(1);
    column->addLayout(chips);

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("customerScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(_scroll);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    // Rows get a layout of their own, nested above the loading row and the empty notice. Adding a
    // row to its end therefore keeps those two below the customers without computing an insert
    // position.
    _rowsLayout = new QVBoxLayout;
    _rowsLayout->setSpacing(8);
    list->addLayout(_rowsLayout);
    _loadingRow = new QWidget(content);
    auto* loadingLayout = new QHBoxLayout(_loadingRow);
    auto* busy = new BusyIndicator(26, _loadingRow);
    AppTheme::whenApplied(busy, [busy](const ThemeColors& c) { busy->setColor(c.primary); });
    loadingLayout->addWidget(busy, 0, Qt::AlignCenter);
    _loadingRow->hide();
    list->addWidget(_loadingRow);
    _empty = new QWidget(content);
    auto* emptyLayout = new QVBoxLayout(_empty);
    auto* emptyIcon = new QLabel(_empty);
    AppTheme::whenApplied(emptyIcon, [emptyIcon](const ThemeColors& c) {
        emptyIcon->setPixmap(
            materialIcon(QStringLiteral("people_outline"), IconStyle::Outlined, 72, c.mutedIcon)
                .pixmap(72, 72));
    });
    emptyLayout->addWidget(emptyIcon, 0, Qt::AlignCenter);
    _emptyTitle = new QLabel(_empty);
    _emptyTitle->setObjectName(QStringLiteral("customerTitle"));
    emptyLayout->addWidget(_emptyTitle, 0, Qt::AlignCenter);
    _emptyText = new QLabel(_empty);
    _emptyText->setObjectName(QStringLiteral("customerMuted"));
    emptyLayout->addWidget(_emptyText, 0, Qt::AlignCenter);
    _empty->hide();
    list->addWidget(_empty);
    list->addStretch(1);
    _scroll->setWidget(content);
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &StoreUsersList::_onScroll);
    column->addWidget(_scroll, 1);

    // The rows take their colours when they are made: a new look makes them again.
    AppTheme::whenApplied(this, [this](const ThemeColors&) {
        // Chips are restyled even when there are no rows, since they too hold colours written into
        // their stylesheets.
        _restyleChips();
        if (!_rows.isEmpty()) {
            _showList();
        }
    });
    // Customers added or edited on any device (their broadcasts) show while the page lives.
    SafeBackgroundService& bus = _services.busOrShared();
    _subscriptions.push_back(bus.on(
        busevent::approvedAddNewStoreUser,
        [this](const QVariantMap& data) {
            // A missing or unreadable id becomes 0, which _followStoredUser ignores.
            _followStoredUser(jsonnum::readInt(data.value(QStringLiteral("id"))).value_or(0));
        },
        this));
    _subscriptions.push_back(bus.on(
        busevent::approvedUpdateStoreUser,
        [this](const QVariantMap& data) {
            _followStoredUser(jsonnum::readInt(data.value(QStringLiteral("userId"))).value_or(0));
        },
        this));
    // A sale makes customers (here or on another device) and settles the id of one made here:
    // after any change of the store the rows shown are read again.
    _seqIdMark = CustomerStore(_db).readLastSeqId().value;
    // The mark was read just before, ahead of the first page. It stays fixed for the life of the
    // page, so a later re-read can tell customers numbered after the opening from those that were
    // already there.
    new SaleFollower(
        this, [this] { _readShownAgain(); }, &bus);
    _loadUsersPage();
}

// Refreshes what is on screen without resetting the paging. The search is repeated if there is
// one, and the paged list is re-read as one block so that it can replace _loaded in a single step.
void StoreUsersList::_readShownAgain() {
    if (!_search->text().trimmed().isEmpty()) {
        _runSearch(_search->text());
    }
    // Every page read so far again, at least the first; a page still under way is dropped.
    const int count =
        int(std::max<qsizetype>(1, (_loaded.size() + kPageSize - 1) / kPageSize)) * kPageSize;
    // The block size is the held rows rounded up to whole pages: if kPageSize were 20, 45 held
    // rows would give (45 + 19) / 20 = 3 pages, so 60, and an empty list would still ask for 20.
    // Raising the generation makes a page already under way arrive outdated.
    const quint64 generation = ++_generation;
    // Keeps scrolling from starting a page read while the block is being fetched; the new page
    // could otherwise be appended to a list about to be replaced.
    _loading = true;
    const qint64 mark = _seqIdMark;
    workerresult::onResult(
        this,
        CustomerStore(_db).readStoreUsersAgainAsync(CustomerStore::customerOrderFromKey(_sortKey),
                                                    mark, count),
        [this, generation, count, mark](const ReadResult<QList<StoreUser>>& read) {
            // An outdated result leaves _loading alone, because the flag now belongs to whichever
            // newer read or sort change raised the generation.
            if (generation != _generation) {
                return;
            }
            _loading = false;
            if (!read.ok) {
                return;  // logged by the read; the rows shown stay
            }
            const auto others =
                std::count_if(read.value.cbegin(), read.value.cend(),
                              [mark](const StoreUser& u) { return u.seqId <= mark; });
            // Customers numbered above the mark are left out of this count, so new arrivals cannot
            // make a short list look full. With count 60 and 62 rows returned, 4 of them above the
            // mark, 58 is less than 60 and the end has been reached.
            _end = others < count;
            // Paging continues after the block: 60 rows at 20 a page make page 4 the next one.
            _page = count / kPageSize + 1;
            const auto same = [](const StoreUser& a, const StoreUser& b) {
                return a.id == b.id && a.name == b.name && a.phone == b.phone &&
                       a.address == b.address;
            };
            const bool changed = !std::equal(_loaded.cbegin(), _loaded.cend(), read.value.cbegin(),
                                             read.value.cend(), same);
            // The list is replaced even when the comparison finds no difference. The rows are
            // rebuilt only on a difference, and the indexes held by the existing rows stay valid
            // because equal lists have the same ids in the same order.
            _loaded = read.value;
            if (changed) {
                _showList();
            }
        });
}

bool StoreUsersList::_holds(qint64 id) const {
    return std::any_of(_loaded.cbegin(), _loaded.cend(),
                       [id](const StoreUser& user) { return user.id == id; });
}

// The broadcast only supplies the id; the values shown come from the local database. An id of 0 or
// below, or one the database does not have, changes nothing. Both lists are patched, so the
// customer is up to date whether or not a search is showing.
void StoreUsersList::_followStoredUser(qint64 id) {
    const std::optional<StoreUser> stored =
        id > 0 ? CustomerStore(_db).getStoreUserById(id) : std::nullopt;
    if (!stored) {
        return;
    }
    for (QList<StoreUser>* list : {&_loaded, &_searchResults}) {
        for (StoreUser& user : *list) {
            if (user.id == id) {
                user.name = stored->name;
                user.phone = stored->phone;
                user.address = stored->address;
            }
        }
    }
    if (!_holds(id)) {
        // A new customer comes first, as one added here does; the pages read later skip it.
        _loaded.prepend(*stored);
    }
    _showList();
}

// A row's index is a position in whichever list this returns, so code that switches or reorders
// the lists has to rebuild the rows. The result is a reference to a member and follows later
// changes to that list.
const QList<StoreUser>& StoreUsersList::shownUsers() const {
    return _search->text().isEmpty() ? _loaded : _searchResults;
}

// Reads the next page unless the end was reached or a read is under way, so it can be called
// freely from scrolling.
void StoreUsersList::_loadUsersPage() {
    if (_end || _loading) {
        return;
    }
    _loading = true;
    _loadingRow->show();
    _empty->hide();
    // The generation is noted but not raised, since a further page extends the current list
    // instead of replacing it.
    const quint64 generation = _generation;
    const CustomerStore::CustomerOrder order = CustomerStore::customerOrderFromKey(_sortKey);
    // Pages count from 1, so page 1 starts at offset 0 and, with 20 a page, page 3 starts at 40.
    const int offset = (_page - 1) * kPageSize;
    if (order == CustomerStore::CustomerOrder::Alphabet) {
        // The alphabetical page is read on the calling thread and appended before this function
        // returns.
        _appendPage(CustomerStore(_db).readStoreUsersPage(order, offset), generation);
        return;
    }
    // The purchase orders rank every customer's total: read on a worker.
    workerresult::onResult(this, CustomerStore(_db).readStoreUsersPageAsync(order, offset),
                           [this, generation](const ReadResult<QList<StoreUser>>& page) {
                               _appendPage(page, generation);
                           });
}

// Both the direct and the worker read end here. The generation test must come first: after a sort
// change or a re-read, _loading describes a newer read, and clearing it for an old page would let
// two reads overlap.
void StoreUsersList::_appendPage(const ReadResult<QList<StoreUser>>& page, quint64 generation) {
    if (generation != _generation) {
        return;  // read for an order no longer chosen
    }
    _loading = false;
    _loadingRow->hide();
    if (!page.ok) {
        // Logged by the read; the rows shown stay, and the next scroll tries again.
        _showList();
        // _page has not moved, so the retry asks for the same offset.
        return;
    }
    // Only an empty page marks the end, not a short one, so after the last customers one more read
    // is needed to find it.
    if (page.value.isEmpty()) {
        _end = true;
        _showList();
        return;
    }
    const qsizetype first = _loaded.size();
    for (const StoreUser& user : page.value) {
        // A customer put first since the paging began comes again in a later page.
        if (!_holds(user.id)) {
            _loaded.append(user);
        }
    }
    // The page number advances even if all its customers were already held. The offset depends on
    // pages read, not on the length of _loaded, so customers put at the front do not shift it.
    ++_page;
    // If the rows on screen matched _loaded before this page, only the new ones are built and the
    // existing rows stay in place. Their indexes continue from the old length: with 20 held, the
    // first new row gets index 20. During a search, or when the row count differs, everything is
    // rebuilt.
    if (_search->text().isEmpty() && _rows.size() == first) {
        for (qsizetype i = first; i < _loaded.size(); ++i) {
            QPushButton* row = _row(_loaded.at(i), int(i));
            _rowsLayout->addWidget(row);
            _rows.append(row);
        }
        _empty->hide();
    } else {
        _showList();
    }
}

void StoreUsersList::_onScroll(int value) {
    // Loading begins 100 pixels before the bottom, so with a maximum of 1200 it starts at 1100.
    // Further scroll events in that zone are absorbed by the _loading check.
    if (value >= _scroll->verticalScrollBar()->maximum() - 100) {
        _loadUsersPage();
    }
}

// Lets a number typed with Persian digits be searched in ASCII digits, so ۰۹۱۲ becomes 0912.
QString StoreUsersList::convertPersianToEnglishNumbers(const QString& text) {
    return asciiDigits(text);
}

void StoreUsersList::_onSearchChanged(const QString& text) {
    _clear->setVisible(!text.isEmpty());
    _debounce.start();
    // The list switches at once, without waiting for the timer: emptying the box brings back the
    // paged customers, while typing shows the hits held from the last search until new ones
    // arrive.
    _showList();
}

void StoreUsersList::_runSearch(const QString& text) {
    const QString wanted = convertPersianToEnglishNumbers(text.trimmed());
    // Raised before the empty check, so that clearing the box also outdates a search still
    // running; its hits would otherwise refill the list just cleared.
    const quint64 generation = ++_searchGeneration;
    if (wanted.isEmpty()) {
        _searchResults.clear();
        _showList();
        return;
    }
    // "%" and "_" typed by the user act as wildcards, but only ever as a bound value.
    const QString pattern = QLatin1Char('%') + wanted.toLower() + QLatin1Char('%');
    // The pattern matches anywhere in the text: " Ali ۱۲ " is trimmed, its digits converted and
    // its letters lowered, giving "%ali 12%". The hits come in the same order as the chosen chip.
    workerresult::onResult(this,
                           CustomerStore(_db).searchStoreUsersAsync(
                               pattern, CustomerStore::customerOrderFromKey(_sortKey)),
                           [this, generation](const ReadResult<QList<StoreUser>>& found) {
                               // The latest search wins; a failed one leaves the previous results
                               // shown.
                               if (generation != _searchGeneration || !found.ok) {
                                   return;
                               }
                               _searchResults = found.value;
                               _showList();
                           });
}

// Starts the paging over in the new order. Choosing the current order again returns early and
// keeps the pages already read.
void StoreUsersList::chooseSort(const QString& key) {
    if (key == _sortKey) {
        return;
    }
    _sortKey = key;
    _page = 1;
    _end = false;
    _loaded.clear();
    ++_generation;
    // The page just outdated will return from _appendPage without clearing this flag, so it must
    // be cleared here or _loadUsersPage() below would refuse to start.
    _loading = false;
    _restyleChips();
    _showList();
    _loadUsersPage();
    if (!_search->text().isEmpty()) {
        // Search hits are ordered by the query, so an active search has to run again; going
        // through here gives it the usual delay.
        _onSearchChanged(_search->text());
    }
}

// Depends on _sortKey being set already, and takes its colours from the theme in force at the time
// of the call.
void StoreUsersList::_restyleChips() {
    const ThemeColors& c = AppTheme::current().colors;
    for (const auto& [key, chip] : std::as_const(_chips)) {
        const bool current = key == _sortKey;
        chip->setIcon(materialIcon(chip->property("iconName").toString(), IconStyle::Round, 18,
                                   current ? QColor(Qt::white) : c.icon));
        chip->setStyleSheet(
            current
                ? QStringLiteral("QPushButton { background: %1; color: white; font-weight: "
                                 "bold; border-radius: 16px; padding: 6px 14px; border: none; }")
                      .arg(c.primary.name())
                : QStringLiteral("QPushButton { background: %1; color: %2; border-radius: "
                                 "16px; padding: 6px 14px; border: 1px solid %3; }")
                      .arg(cssColor(c.surface), c.bodyLarge.name(), cssColor(c.divider)));
    }
}

// Returns a single character for the avatar: "  Reza" gives "R". An empty name, one of spaces only
// and the "no name" text all share the same fallback letter.
QString StoreUsersList::_getInitials(const QString& name) {
    if (name.isEmpty() || name == kNoName) {
        return QStringLiteral("م");
    }
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("م") : QString(trimmed.at(0));
}

// The colour is derived from the name alone, so a customer keeps it across rebuilds and sort
// orders as long as the name and the palette stay the same. The UTF-16 values are summed and
// reduced by the palette size: "Ab" gives 65 + 98 = 163, which with 5 gradients picks index 3. The
// colours are returned as hex text, ready for a stylesheet.
QPair<QString, QString> StoreUsersList::_getAvatarGradient(const QString& name) {
    auto hex = [](const AccentGradient& gradient) {
        return QPair<QString, QString>{gradient.first.name().toUpper(),
                                       gradient.second.name().toUpper()};
    };
    if (name.isEmpty() || name == kNoName) {
        return hex(namelessAvatarGradient());
    }
    const QList<AccentGradient>& gradients = avatarGradients();
    quint64 sum = 0;
    for (const QChar c : name) {
        sum += c.unicode();
    }
    return hex(gradients.at(qsizetype(sum % quint64(gradients.size()))));
}

// Builds one row with the current theme's colours written into it, which is why a theme change
// needs new rows. The caller adds it to the layout and to _rows.
QPushButton* StoreUsersList::_row(const StoreUser& user, int index) {
    auto* row = new QPushButton(_scroll->widget());
    row->setObjectName(QStringLiteral("customerRow"));
    row->setMinimumHeight(76);
    row->setCursor(Qt::PointingHandCursor);
    const ThemeColors& c = AppTheme::current().colors;
    row->setStyleSheet(QStringLiteral("QPushButton#customerRow { background: %1; border: 1px solid "
                                      "%2; border-radius: 14px; }")
                           .arg(cssColor(c.surface), cssColor(c.divider)));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(12);
    const auto [from, to] = _getAvatarGradient(user.name);
    auto* avatar = passive(new QLabel(_getInitials(user.name), row), "customerAvatar");
    avatar->setFixedSize(52, 52);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(
        QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 "
                       "%2); color: white; font-weight: bold; font-size: 16pt; border-radius: "
                       "26px;")
            .arg(from, to));
    line->addWidget(avatar);
    auto* texts = new QVBoxLayout;
    auto* name = passive(new QLabel(row), "customerName");
    const QString shownName = user.name.isEmpty() ? kNoName : user.name;
    name->setText(shownName);
    name->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(c.title.name()));
    name->setMinimumWidth(40);
    // With the Ignored policy a long name does not force the row wider; the label takes what space
    // is left, down to its 40 pixel minimum. The text itself is cut with an ellipsis at 420
    // pixels.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setText(name->fontMetrics().elidedText(shownName, Qt::ElideRight, 420));
    customerparts::startAligned(name);
    texts->addWidget(name);
    auto* phoneLine = new QHBoxLayout;
    auto* phoneIcon = passive(new QLabel(row));
    phoneIcon->setPixmap(
        materialIcon(QStringLiteral("phone"), IconStyle::Outlined, 16, c.bodyMedium)
            .pixmap(16, 16));
    phoneLine->addWidget(phoneIcon);
    auto* phone = passive(new QLabel(user.phone, row), "customerPhone");
    customerparts::startAligned(phone);
    phone->setStyleSheet(QStringLiteral("color: %1;").arg(c.bodyMedium.name()));
    phoneLine->addWidget(phone);
    phoneLine->addStretch(1);
    texts->addLayout(phoneLine);
    line->addLayout(texts, 1);
    line->addWidget(
        passive(new QLabel(QStringLiteral("شماره اشتراک: ") + QString::number(user.seqId), row),
                "customerBadge"));
    auto* edit = passive(new QLabel(row));
    edit->setPixmap(
        materialIcon(QStringLiteral("edit"), IconStyle::Outlined, 22, c.success).pixmap(22, 22));
    line->addWidget(edit);
    // The row holds its index, not the customer, so a click opens the values in the list at that
    // moment, including edits made since the row was built.
    connect(row, &QPushButton::clicked, this, [this, index] { _editUser(index); });
    return row;
}

void StoreUsersList::_showList() {
    for (QPushButton* row : std::as_const(_rows)) {
        // Hiding takes the row out of the layout at once, while the deletion waits for the event
        // loop. A rebuild can thus run during a row's own click handling without destroying the
        // button under it.
        row->hide();
        row->deleteLater();
    }
    _rows.clear();
    const QList<StoreUser>& shown = shownUsers();
    for (int i = 0; i < shown.size(); ++i) {
        QPushButton* row = _row(shown.at(i), i);
        _rowsLayout->addWidget(row);
        _rows.append(row);
    }
    _loadingRow->setVisible(_loading);
    const bool searching = !_search->text().isEmpty();
    _emptyTitle->setText(searching
                             ? QStringLiteral("مشتری پیدا نشد!")
                             : QStringLiteral("هنوز مشتری ثبت نکرده‌اید!"));
    _emptyText->setText(
        searching
            ? QStringLiteral("لطفاً نام یا شماره دیگری را امتحان کنید.")
            : QStringLiteral(
                  "با زدن دکمه + بالا می‌توانید مشتری جدید اضافه کنید."));
    // The empty notice waits until no read is running, so a list that is still loading is not
    // presented as having no customers.
    _empty->setVisible(shown.isEmpty() && !_loading);
}

void StoreUsersList::_addNewUser() {
    BottomSheetOptions options;
    if (window()) {
        options.height = window()->height() * 0.7;
    }
    // The sheet reports back later, when the page may already be destroyed; the guarded pointer
    // turns null in that case and the result is dropped.
    QPointer<StoreUsersList> self(this);
    customModalBottomSheet(
        this, new AddNewUser(_db, _services),
        [self](const QVariant& result) {
            // Anything other than a map, such as an invalid variant, means there is no customer to
            // add.
            if (self && result.typeId() == QMetaType::QVariantMap) {
                self->applyNewUser(result.toMap());
            }
        },
        options);
}

// Puts the customer from the add sheet at the top of the paged list, whatever the sort order. If
// the broadcast comes after this instead of before, _followStoredUser finds the id held and only
// updates it, so either order leaves one entry.
void StoreUsersList::applyNewUser(const QVariantMap& result) {
    StoreUser user;
    user.id = jsonnum::readInt(result.value(QStringLiteral("id"))).value_or(0);
    user.seqId = jsonnum::readInt(result.value(QStringLiteral("seqId"))).value_or(0);
    user.name = result.value(QStringLiteral("name")).toString();
    user.phone = result.value(QStringLiteral("phone")).toString();
    user.address = result.value(QStringLiteral("address")).toString();
    user.selected = true;
    // Its broadcast may have put it in the list already.
    _loaded.removeIf([&user](const StoreUser& held) { return held.id == user.id; });
    _loaded.prepend(user);
    _showList();
}

void StoreUsersList::_editUser(int shownIndex) {
    const QList<StoreUser>& shown = shownUsers();
    // The index was fixed when the row was built, so it is checked against the list as it is now.
    if (shownIndex < 0 || shownIndex >= shown.size()) {
        return;
    }
    // A copy is taken because the lists can change while the sheet is open. The result is later
    // applied by id, so it reaches the right customer even if the order has changed.
    const StoreUser user = shown.at(shownIndex);
    QPointer<StoreUsersList> self(this);
    openEditeStoreUser(
        _db, this, user.name, user.phone, user.address, user.id,
        [self, id = user.id](std::optional<QVariantMap> result) {
            if (self && result) {
                self->applyEditedUser(id, *result);
            }
        },
        _services);
}

// Name and address are taken from the result and the phone is left as it was. Both lists are
// patched, so the edit shows during a search and remains after the search is cleared.
void StoreUsersList::applyEditedUser(qint64 userId, const QVariantMap& result) {
    const QString name = result.value(QStringLiteral("name")).toString();
    const QString address = result.value(QStringLiteral("address")).toString();
    for (QList<StoreUser>* list : {&_loaded, &_searchResults}) {
        for (StoreUser& user : *list) {
            if (user.id == userId) {
                user.name = name;
                user.address = address;
            }
        }
    }
    _showList();
    // The approval's branch stored the same values already; a failed write here changes nothing
    // that is shown.
    (void)CustomerStore(_db).updateStoreUser(userId, name, address);
}
