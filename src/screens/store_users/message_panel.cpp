/*
 * Lets the user choose customers and prepare one text message for them. The list in _users comes
 * from one of two sources: the full customer list, read page by page, or a single background query
 * for a preset, a date range or a product. Starting a list raises _generation, and an answer that
 * carries an older number is dropped. _rebuildRows recreates the row widgets when the list
 * changes, while _refresh updates just the texts and counts. send() collects the selected phones,
 * asks for a refusal reason and, without one, opens the approval sheet.
 */
#include "screens/store_users/message_panel.h"

#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/help_icon_widget.h"
#include "components/jalali_date_picker.h"
#include "components/jalali_date_range_picker.h"
#include "components/show_message.h"
#include "constants.h"
#include "db/db.h"
#include "platform/clock.h"
#include "route/navigator.h"
#include "screens/components/page_back_button.h"
#include "screens/store_users/select_product.h"
#include "screens/store_users/sms_panel_report.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/date_text.h"
#include "util/json_number.h"
#include "db/customer_store.h"
#include "util/worker_result.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The object name ties the label to the style sheet that _build sets on the panel, so the parent
// must lie inside the panel for the colour and bold weight to apply.
QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("smsSection"));
    return label;
}

}  // namespace

// The balance is a function and not a stored number, so send() reads the count current at the
// click. The clock stays unset here, and _today() then uses the system clock.
MessagePanel::Ports MessagePanel::defaultPorts() {
    Ports ports;
    ports.balance = [] { return constants::smsCount(); };
    ports.post = SendMessageApprove::defaultPost();
    return ports;
}

MessagePanel::MessagePanel(DB& db, QWidget* parent) : MessagePanel(db, defaultPorts(), parent) {}

MessagePanel::MessagePanel(DB& db, Ports ports, QWidget* parent)
    : QWidget(parent), _db(db), _ports(std::move(ports)) {
    setObjectName(QStringLiteral("MessagePanel"));
    setLayoutDirection(Qt::RightToLeft);
    // A caller may fill in just some of the ports. The empty ones get their defaults here, because
    // send() calls the balance without testing it first.
    if (!_ports.post) {
        _ports.post = SendMessageApprove::defaultPost();
    }
    if (!_ports.balance) {
        _ports.balance = [] { return constants::smsCount(); };
    }
    // The widgets must exist before a bus event or the first list load arrives, since both end in
    // _rebuildRows and _refresh, which write to them without null checks.
    _build();
    SafeBackgroundService& bus = constants::newService();
    // The two events carry the customer id under different keys: "id" for an added customer,
    // "userId" for an edited one. A missing key reads as 0, which _followStoredUser ignores.
    _addedUsers = bus.on(
        busevent::approvedAddNewStoreUser,
        [this](const QVariantMap& data) {
            _followStoredUser(data.value(QStringLiteral("id")).toLongLong());
        },
        this);
    _editedUsers = bus.on(
        busevent::approvedUpdateStoreUser,
        [this](const QVariantMap& data) {
            _followStoredUser(data.value(QStringLiteral("userId")).toLongLong());
        },
        this);
    fetchInitialUsers();
}

// Takes just the id from the event and reads the customer again from the database, so the row
// shows what was stored. A customer already listed is updated in place and keeps the selected
// flag.
void MessagePanel::_followStoredUser(qint64 id) {
    const std::optional<StoreUser> stored =
        id > 0 ? CustomerStore(_db).getStoreUserById(id) : std::nullopt;
    if (!stored) {
        return;
    }
    for (StoreUser& user : _users) {
        if (user.id == id) {
            user.name = stored->name;
            user.phone = stored->phone;
            user.address = stored->address;
            _rebuildRows();
            return;
        }
    }
    // Whether a new customer matches the current filter is not known here, so a filtered list
    // stays as the query returned it.
    if (_filtered) {
        return;
    }
    // The full list runs newest first; the page reader skips ids already held.
    StoreUser user = *stored;
    // A customer added this way starts selected, like the rows that _addUserRows makes.
    user.selected = true;
    _users.prepend(user);
    _rebuildRows();
}

QDate MessagePanel::_today() const {
    return (_ports.clock ? *_ports.clock : Clock::system()).now().date();
}

void MessagePanel::_build() {
    // The callback builds the whole style sheet from the given colours, so a theme change replaces
    // all of it. The badge fill is the primary colour at alpha 30 of 255, about 12%;
    // QColor::name() would drop that alpha, hence cssColor.
    AppTheme::whenApplied(this, [this](const ThemeColors& colours) {
        setStyleSheet(QStringLiteral("QLabel#smsSection { color: %1; font-weight: bold; }"
                                     "QLabel#smsBadge { color: %2; background: %3;"
                                     " border-radius: 8px; padding: 2px 8px; }"
                                     "QFrame#smsUser, QLabel#smsDateBox { background: %4;"
                                     " border: 1px solid %5; border-radius: 12px; padding: 6px; }"
                                     "QLabel#smsMuted { color: %6; }")
                          .arg(colours.title.name(), colours.primary.name(),
                               cssColor(QColor(colours.primary.red(), colours.primary.green(),
                                               colours.primary.blue(), 30)),
                               cssColor(colours.surface), cssColor(colours.divider),
                               colours.bodyMedium.name()));
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 14, 20, 12);
    column->setSpacing(8);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new PageBackButton(this, this));
    auto* title = new QLabel(QStringLiteral("ارسال پیامک گروهی"), this);
    QFont font = title->font();
    font.setBold(true);
    font = AppFonts::scaled(font, 1.25);
    title->setFont(font);
    bar->addWidget(title);
    bar->addStretch(1);
    bar->addWidget(
        new HelpIconWidget(constants::siteAPI() + QStringLiteral("media/help/messagePanel.mp4"),
                           QStringLiteral("آموزش پنل پیامکی"), this));
    auto* menuButton = new QToolButton(this);
    menuButton->setObjectName(QStringLiteral("smsPanelMenu"));
    menuButton->setAutoRaise(true);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    AppTheme::whenApplied(menuButton, [menuButton](const ThemeColors& colours) {
        menuButton->setIcon(
            materialIcon(QStringLiteral("more_vert"), IconStyle::Round, 24, colours.icon));
    });
    auto* menu = new QMenu(menuButton);
    connect(menu->addAction(QStringLiteral("سوابق ارسال پیامک")), &QAction::triggered, this,
            [this] {
                // The navigator is looked up at the click, when the panel has its final place in
                // the widget tree. Without one above the panel the root navigator is used, and
                // with neither the click does nothing.
                Navigator* nav = Navigator::of(this);
                if (!nav) {
                    nav = Navigator::root();
                }
                if (nav) {
                    // The report gets the panel's own post port, so a replaced port serves both
                    // the sending and the report.
                    nav->push(QStringLiteral("SMSPanelReport"), new SMSPanelReport(_ports.post));
                }
            });
    menuButton->setMenu(menu);
    bar->addWidget(menuButton);
    column->addLayout(bar);

    auto* audience = new QHBoxLayout;
    auto* byProduct = new QToolButton(this);
    byProduct->setObjectName(QStringLiteral("smsByProduct"));
    byProduct->setToolTip(QStringLiteral("انتخاب بر اساس فروش محصول"));
    AppTheme::whenApplied(byProduct, [byProduct](const ThemeColors& colours) {
        byProduct->setIcon(
            materialIcon(QStringLiteral("filter_alt"), IconStyle::Round, 24, colours.primary));
    });
    connect(byProduct, &QToolButton::clicked, this, &MessagePanel::openProductPicker);
    audience->addWidget(byProduct);
    _presets = new QComboBox(this);
    _presets->setObjectName(QStringLiteral("smsPresets"));
    _presets->setMinimumHeight(40);
    // The entries are added in table order, so the row number that the combo box reports is also
    // the index choosePreset uses in groupsms::presets().
    for (const groupsms::Preset& preset : groupsms::presets()) {
        _presets->addItem(preset.label);
    }
    _presets->setPlaceholderText(_filterLabel);
    // With index -1 the combo box shows its placeholder, which holds the current filter label.
    _presets->setCurrentIndex(-1);
    // activated fires on a user's choice, even of the same entry again, but not on
    // setCurrentIndex. _refresh can therefore move the index without starting another query.
    connect(_presets, &QComboBox::activated, this, &MessagePanel::choosePreset);
    audience->addWidget(_presets, 1);
    column->addLayout(audience);

    auto* dateTitle = new QHBoxLayout;
    dateTitle->addWidget(sectionTitle(QStringLiteral("فیلتر بر اساس بازه زمانی"), this));
    auto* info = new QLabel(this);
    info->setToolTip(QStringLiteral(
        "با انتخاب بازه زمانی مشخص، مشتریانی که در این تاریخ خرید داشته‌اند انتخاب می‌شوند"));
    AppTheme::whenApplied(info, [info](const ThemeColors& colours) {
        info->setPixmap(materialIcon(QStringLiteral("info"), IconStyle::Outlined, 18, colours.icon)
                            .pixmap(18, 18));
    });
    dateTitle->addWidget(info);
    dateTitle->addStretch(1);
    column->addLayout(dateTitle);
    auto* dates = new QHBoxLayout;
    for (QLabel** box : {&_startBox, &_endBox}) {
        *box = new QLabel(this);
        (*box)->setObjectName(QStringLiteral("smsDateBox"));
        (*box)->setCursor(Qt::PointingHandCursor);
        dates->addWidget(*box, 1);
    }
    _clearDates = new QPushButton(QStringLiteral("حذف فیلتر"), this);
    _clearDates->setToolTip(QStringLiteral("حذف فیلتر"));
    _clearDates->setProperty("variant", QStringLiteral("text"));
    connect(_clearDates, &QPushButton::clicked, this, &MessagePanel::clearDates);
    dates->addWidget(_clearDates);
    auto* pick = new QPushButton(QStringLiteral("انتخاب بازه"), this);
    pick->setObjectName(QStringLiteral("smsPickDates"));
    pick->setProperty("variant", QStringLiteral("outlined"));
    connect(pick, &QPushButton::clicked, this, &MessagePanel::_pickDates);
    dates->addWidget(pick);
    column->addLayout(dates);

    auto* textTitle = new QHBoxLayout;
    textTitle->addWidget(sectionTitle(QStringLiteral("متن پیامک"), this));
    textTitle->addStretch(1);
    _lengthBadge = new QLabel(this);
    _lengthBadge->setObjectName(QStringLiteral("smsBadge"));
    textTitle->addWidget(_lengthBadge);
    column->addLayout(textTitle);
    _message = new QPlainTextEdit(this);
    _message->setObjectName(QStringLiteral("smsText"));
    _message->setPlaceholderText(QStringLiteral("متن پیامک ارسالی به مشتریان را اینجا بنویسید..."));
    // Room for five lines of the current font plus 16 pixels: a line spacing of 18 gives 18 * 5 +
    // 16 = 106.
    _message->setFixedHeight(_message->fontMetrics().lineSpacing() * 5 + 16);
    // Typing passes through setMessage, which may write a shortened text back. It blocks the
    // editor's signals while doing so, otherwise it would be entered again from here.
    connect(_message, &QPlainTextEdit::textChanged, this,
            [this] { setMessage(_message->toPlainText()); });
    column->addWidget(_message);

    auto* listTitle = new QHBoxLayout;
    listTitle->addWidget(sectionTitle(QStringLiteral("لیست مشتریان منتخب"), this));
    _countBadge = new QLabel(this);
    _countBadge->setObjectName(QStringLiteral("smsBadge"));
    listTitle->addWidget(_countBadge);
    listTitle->addStretch(1);
    auto* all = new QPushButton(QStringLiteral("انتخاب همه"), this);
    auto* none = new QPushButton(QStringLiteral("لغو همه"), this);
    for (QPushButton* b : {all, none}) {
        b->setProperty("variant", QStringLiteral("text"));
        listTitle->addWidget(b);
    }
    connect(all, &QPushButton::clicked, this, [this] { selectAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { selectAll(false); });
    column->addLayout(listTitle);

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("smsUsers"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget;
    _rows = new QVBoxLayout(holder);
    _rows->setContentsMargins(0, 4, 0, 4);
    _rows->setSpacing(6);
    _emptyText = new QLabel(QStringLiteral("هیچ مشتری یافت نشد"), holder);
    _emptyText->setAlignment(Qt::AlignCenter);
    _emptyText->setObjectName(QStringLiteral("smsMuted"));
    // The empty text and the stretch stay the last two items of this layout. _rebuildRows counts
    // on that when it removes and inserts rows, so another fixed item here means changing its
    // numbers too.
    _rows->addWidget(_emptyText);
    _rows->addStretch(1);
    _scroll->setWidget(holder);
    // Asks for the next page within 200 pixels of the end: with a maximum of 1000, from value 800
    // on. In a filtered list _hasMore is false, so scrolling loads nothing.
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        const QScrollBar* bar = _scroll->verticalScrollBar();
        if (bar->maximum() - value <= 200 && !_loading && _hasMore) {
            loadMoreUsers();
        }
    });
    column->addWidget(_scroll, 1);

    auto* bottom = new QHBoxLayout;
    _bottomCount = new QLabel(this);
    _bottomParts = new QLabel(this);
    bottom->addWidget(_bottomCount);
    bottom->addSpacing(16);
    bottom->addWidget(_bottomParts);
    bottom->addStretch(1);
    auto* sendButton = new QPushButton(QStringLiteral("ارسال پیام"), this);
    sendButton->setObjectName(QStringLiteral("smsSend"));
    sendButton->setFixedHeight(46);
    sendButton->setMinimumWidth(180);
    connect(sendButton, &QPushButton::clicked, this, &MessagePanel::send);
    bottom->addWidget(sendButton);
    column->addLayout(bottom);
}

// Counts afresh over the loaded customers at each call, so no separate counter has to follow the
// flags. Customers on pages not yet read are not included.
int MessagePanel::selectedCount() const {
    return int(std::count_if(_users.cbegin(), _users.cend(),
                             [](const StoreUser& user) { return user.selected; }));
}

QString MessagePanel::messageText() const {
    return _message->toPlainText();
}

// Starts the full list again from page 0. A page or query still on its way becomes outdated
// through the raised _generation.
void MessagePanel::fetchInitialUsers() {
    ++_generation;
    _filtered = false;
    _page = 0;
    _hasMore = true;
    // An outdated answer returns before it clears _loading, so the flag is reset here. Left true,
    // it would make the loadMoreUsers call below return at once.
    _loading = false;
    _users.clear();
    _rebuildRows();
    loadMoreUsers();
}

// Reads one page after the delay set in the ports. The guard allows a single page read at a time
// and none once the list has ended or is filtered.
void MessagePanel::loadMoreUsers() {
    if (_loading || !_hasMore || _filtered) {
        return;
    }
    _loading = true;
    // Shows the loading text, which stands below the rows already there.
    _refresh();
    const quint64 generation = _generation;
    QPointer<MessagePanel> self(this);
    // The number copied above is compared when the timer fires. If the user chose a filter during
    // the delay, the page is not read and cannot mix with the filtered rows.
    QTimer::singleShot(_ports.pageDelayMs, this, [self, generation] {
        if (!self || generation != self->_generation) {
            return;  // a newer list request took over
        }
        const QList<StoreUser> page = CustomerStore(self->_db).getPagedUsers(self->_page);
        // A customer added since the last read sits at the top of the list and pushes the others
        // down, so the next page can begin with a row already held. Without this set that customer
        // would be listed, and sent to, twice.
        QSet<qint64> held;
        for (const StoreUser& user : std::as_const(self->_users)) {
            held.insert(user.id);
        }
        for (const StoreUser& user : page) {
            if (!held.contains(user.id)) {
                self->_users.append(user);
            }
        }
        // The size of the page as read decides, not the number of rows appended; skipped
        // duplicates would otherwise end the list early. When the customers fill exactly two
        // pages, a third read returns nothing and clears _hasMore.
        if (page.size() >= kPageSize) {
            ++self->_page;
        } else {
            self->_hasMore = false;
        }
        self->_loading = false;
        self->_rebuildRows();
        // Sent last, so a listener finds the flags, the list and the rows already up to date.
        emit self->listLoaded();
    });
}

// Empties the list and switches paging off before a query. It must run before _runQuery, which
// copies _generation: in the other order the query's own answer would count as outdated. _loading
// stays true until that answer arrives.
void MessagePanel::_enterFiltered() {
    ++_generation;
    _filtered = true;
    _page = 0;
    _hasMore = false;
    _users.clear();
    _loading = true;
    _rebuildRows();
}

// Waits for a query's rows and puts them in the list that _enterFiltered emptied. On failure the
// error is shown and the list stays empty. An empty labelAfter leaves the filter label as it is.
void MessagePanel::_runQuery(QFuture<ReadResult<QList<QVariantMap>>> query, const QString& failure,
                             const QString& labelAfter) {
    const quint64 generation = _generation;
    workerresult::onResult(
        this, query,
        [this, generation, failure, labelAfter](const ReadResult<QList<QVariantMap>>& read) {
            // Returns without touching _loading, which by now belongs to the newer request.
            if (generation != _generation) {
                return;  // a newer list request took over
            }
            _loading = false;
            if (!read.ok) {
                showError(this, failure, 3);
            } else {
                _addUserRows(read.value);
            }
            if (!labelAfter.isEmpty()) {
                _filterLabel = labelAfter;
            }
            _rebuildRows();
            emit listLoaded();
        });
}

void MessagePanel::choosePreset(int index) {
    const QList<groupsms::Preset>& table = groupsms::presets();
    // Also stops -1, the index of a combo box with nothing chosen.
    if (index < 0 || index >= table.size()) {
        return;
    }
    const groupsms::Preset& preset = table.at(index);
    _enterFiltered();
    QFuture<ReadResult<QList<QVariantMap>>> query;
    switch (preset.kind) {
        case groupsms::Preset::Kind::Newest:
            query = CustomerStore(_db).getNewestBuyersAsync(preset.value);
            break;
        case groupsms::Preset::Kind::Debtors:
            query = CustomerStore(_db).getUsersWithDebtAsync();
            break;
        // The remaining kinds are periods, turned into a first and last date counted from today.
        default: {
            const groupsms::Bounds bounds = groupsms::boundsOf(preset, _today());
            query = CustomerStore(_db).getUsersByDateRangeAsync(bounds.from, bounds.to);
        }
    }
    _runQuery(query, QStringLiteral("خطا در دریافت اطلاعات"), preset.label);
}

// The same two dates are written twice: in Jalali form for the boxes, and through writeDate for
// the query. The box texts are set first because _enterFiltered already redraws them.
void MessagePanel::filterByDates(const QDate& from, const QDate& to) {
    _startText = datetext::writeJalali(from);
    _endText = datetext::writeJalali(to);
    _enterFiltered();
    _runQuery(CustomerStore(_db).getUsersByDateRangeAsync(datetext::writeDate(from),
                                                          datetext::writeDate(to)),
              QStringLiteral("خطای نامشخص در دریافت لیست مشتریان"), QString());
}

// The texts are cleared before the reload, whose first redraw then shows the empty boxes and hides
// the clear button. The list goes back to the full, paged one.
void MessagePanel::clearDates() {
    _startText.clear();
    _endText.clear();
    fetchInitialUsers();
}

void MessagePanel::_pickDates() {
    // The picker accepts Jalali dates from 1385/8/1 to 1450/9/1 and opens with today as both ends
    // of the range.
    const QDate first = JalaliDatePicker::fromJalali(1385, 8, 1);
    const QDate last = JalaliDatePicker::fromJalali(1450, 9, 1);
    const QDate today = _today();
    // The picker answers later, when the panel may already be gone, so the callback holds a
    // guarded pointer. Without a chosen range the current list stays.
    QPointer<MessagePanel> self(this);
    showJalaliDateRangePicker(this, today, today, first, last,
                              [self](std::optional<QPair<QDate, QDate>> range) {
                                  if (self && range) {
                                      self->filterByDates(range->first, range->second);
                                  }
                              });
}

void MessagePanel::filterByProduct(qint64 productId, int limit) {
    _enterFiltered();
    _runQuery(CustomerStore(_db).getUsersByProductIdAsync(productId, limit),
              QStringLiteral("خطا در دریافت اطلاعات"), QString());
}

void MessagePanel::openProductPicker() {
    BottomSheetOptions options;
    options.height = window()->height() * 0.9;
    QPointer<MessagePanel> self(this);
    customModalBottomSheet(
        this, new SelectProduct,
        [self](const QVariant& result) {
            // A result that is not a map becomes an empty one. It then has no "id", and the list
            // stays unchanged.
            const QVariantMap chosen = result.toMap();
            if (!self || !chosen.contains(QStringLiteral("id"))) {
                return;
            }
            self->filterByProduct(chosen.value(QStringLiteral("id")).toLongLong(),
                                  chosen.value(QStringLiteral("limit")).toInt());
        },
        options);
}

// Turns query rows into customers, all selected. A row whose id is not a whole number is logged
// and skipped, and the rest are still added.
void MessagePanel::_addUserRows(const QList<QVariantMap>& rows) {
    for (const QVariantMap& row : rows) {
        const std::optional<qint64> id = jsonnum::readWhole(row.value(QStringLiteral("id")));
        if (!id) {
            qWarning().noquote() << "Error parsing user: id is not a whole number";
            continue;
        }
        StoreUser user;
        user.id = *id;
        const QString name = row.value(QStringLiteral("name")).toString();
        // A name made only of spaces counts as missing and gets the substitute text. Any other
        // name is kept as stored, outer spaces included.
        user.name = name.trimmed().isEmpty() ? QStringLiteral("بدون نام") : name;
        user.phone = row.value(QStringLiteral("phone")).toString();
        user.address = row.value(QStringLiteral("address")).toString();
        user.selected = true;
        _users.append(user);
    }
}

// Serves both typing, where the editor already holds the text, and a caller that passes a new one.
// Either way the text goes through limitText, and the badge is updated from the result.
void MessagePanel::setMessage(const QString& text) {
    const groupsms::Limited limited = groupsms::limitText(text);
    if (limited.cut) {
        const QSignalBlocker quiet(_message);
        _message->setPlainText(limited.text);
        // setPlainText puts the cursor at the start, so it is moved to the end, where the user can
        // go on typing.
        QTextCursor cursor = _message->textCursor();
        cursor.movePosition(QTextCursor::End);
        _message->setTextCursor(cursor);
        // The comparison above matters while typing: writing the same text back at each key would
        // reset the cursor and the undo history.
        showError(
            this,
            QStringLiteral(
                "طول متن نوشته شده نمی‌تواند بیش از ۵ پیام باشد"),
            3);
    } else if (_message->toPlainText() != text) {
        const QSignalBlocker quiet(_message);
        _message->setPlainText(text);
    }
    // Measured on the limited text, so the part count that send() uses belongs to what the editor
    // now holds.
    _length = groupsms::lengthOf(limited.text);
    _refresh();
}

void MessagePanel::toggle(int index) {
    if (index >= 0 && index < _users.size()) {
        _users[index].selected = !_users[index].selected;
        _refresh();
    }
}

// Covers the loaded customers; pages read later bring their own flags. The rows are rebuilt
// because the check boxes take their state from the flags at creation.
void MessagePanel::selectAll(bool on) {
    for (StoreUser& user : _users) {
        user.selected = on;
    }
    _rebuildRows();
}

// Sends nothing itself. It hands the trimmed text, the phones in list order, the part count and
// the post port to the approval sheet.
void MessagePanel::send() {
    QStringList phones;
    for (const StoreUser& user : std::as_const(_users)) {
        if (user.selected) {
            phones.append(user.phone);
        }
    }
    const QString text = messageText();
    // The balance is read at this moment and judged with the part count, the number of phones and
    // the text. A refusal brings its own message and display time, and no sheet opens.
    if (const std::optional<groupsms::Refusal> refusal =
            groupsms::sendRefusal(_ports.balance(), _length.parts, int(phones.size()), text)) {
        showError(this, refusal->text, refusal->seconds);
        return;
    }
    BottomSheetOptions options;
    options.height = window()->height() * 0.45;
    customModalBottomSheet(this,
                           new SendMessageApprove(_length.parts, int(phones.size()), text.trimmed(),
                                                  phones, _ports.post),
                           {}, options);
}

// Deletes the customer rows at once and makes new ones from _users. It must not be called from a
// signal of a row's own widget, which would be destroyed while still sending; the check box
// handler below calls _refresh instead.
void MessagePanel::_rebuildRows() {
    // Stops at the two fixed items, the empty text and the stretch. With three customers the
    // layout holds five items, and three are taken from the front.
    while (_rows->count() > 2) {
        QLayoutItem* item = _rows->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < _users.size(); ++i) {
        const StoreUser& user = _users.at(i);
        auto* row = new QFrame;
        row->setObjectName(QStringLiteral("smsUser"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 4, 8, 4);
        auto* check = new QCheckBox(row);
        check->setObjectName(QStringLiteral("smsUserCheck"));
        check->setChecked(user.selected);
        // Connected after setChecked, so setting the first state does not call it. The captured
        // index stays right because each change to the order or length of _users is followed by a
        // rebuild.
        connect(check, &QCheckBox::toggled, this, [this, i](bool on) {
            if (i < _users.size()) {
                _users[i].selected = on;
                _refresh();
            }
        });
        line->addWidget(check);
        auto* initial =
            new QLabel(user.name.isEmpty() ? QStringLiteral("?") : user.name.left(1), row);
        initial->setObjectName(QStringLiteral("smsBadge"));
        initial->setFixedSize(30, 30);
        initial->setAlignment(Qt::AlignCenter);
        line->addWidget(initial);
        line->addWidget(
            new QLabel(user.name.isEmpty() ? QStringLiteral("بدون نام") : user.name, row), 1);
        line->addWidget(new QLabel(user.phone, row));
        auto* code = new QLabel(QStringLiteral("کد: ") + QString::number(user.id), row);
        code->setObjectName(QStringLiteral("smsMuted"));
        line->addWidget(code);
        // Inserts before the two fixed items: the first row goes in at 2 - 2 = 0, the next at 3 -
        // 2 = 1, which keeps the order of _users. The layout also gives the row its parent.
        _rows->insertWidget(_rows->count() - 2, row);
    }
    _refresh();
}

// Writes the state into the existing widgets and leaves the customer rows alone, so it is cheap
// enough for each key typed and each box ticked.
void MessagePanel::_refresh() {
    const int selected = selectedCount();
    _presets->setPlaceholderText(_filterLabel);
    if (_presets->currentText() != _filterLabel) {
        // A label that matches no preset gives -1 from findText, and the placeholder set above
        // then shows it.
        _presets->setCurrentIndex(_presets->findText(_filterLabel));
    }
    _startBox->setText(_startText.isEmpty() ? QStringLiteral("از تاریخ...")
                                            : QStringLiteral("از: ") + _startText);
    _endBox->setText(_endText.isEmpty() ? QStringLiteral("تا تاریخ...")
                                        : QStringLiteral("تا: ") + _endText);
    _clearDates->setVisible(!_startText.isEmpty() || !_endText.isEmpty());
    _lengthBadge->setText(QString::number(_length.parts) + QStringLiteral(" پیامک (") +
                          QString::number(_length.characters) + QStringLiteral(" کاراکتر)"));
    // Selected out of loaded, so the second number grows as further pages are read.
    _countBadge->setText(QString::number(selected) + QStringLiteral(" از ") +
                         QString::number(_users.size()));
    _emptyText->setText(_loading ? QStringLiteral("در حال بارگذاری...")
                                 : QStringLiteral("هیچ مشتری یافت نشد"));
    // Visible during a load even when rows are present, so it also marks the reading of a further
    // page.
    _emptyText->setVisible(_loading || _users.isEmpty());
    _bottomCount->setText(QStringLiteral("مشتریان منتخب: ") + QString::number(selected) +
                          QStringLiteral(" نفر"));
    // One message of several parts counts once per part and customer: 120 selected with 2 parts
    // gives 240. The count is widened to 64 bits before multiplying, so the product cannot
    // overflow an int.
    _bottomParts->setText(QStringLiteral("تعداد کل پیامک: ") +
                          QString::number(qint64(selected) * _length.parts));
}
