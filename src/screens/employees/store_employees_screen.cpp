/*
 * Shows the staff page: a foldable summary of four figures and three tabs of cards for employees,
 * attendance and salary slips. Each load reads the tables and computes the summary on a worker;
 * _applyTables then stores both and rebuilds the three lists. The constructor, the refresh button,
 * a staff broadcast and the slip toggle start such a load. Lists grow page by page, when the
 * scroll bar reaches its end or when the cards are too few to scroll. Card buttons only send an
 * action; the cards change when a later load rebuilds them.
 */
#include "screens/employees/store_employees_screen.h"
#include "db/db.h"
#include "db/staff_store.h"
#include "db/db_record_helpers.h"

#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "constants.h"
#include "screens/employees/attendance_form.h"
#include "screens/employees/employee_form.h"
#include "screens/employees/salary_slip_form.h"
#include "screens/employees/staff_action.h"
#include "screens/employees/staff_sheet.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/json_number.h"
#include "util/worker_result.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Rows added by one loadMore step: a list showing 20 rows goes on to 30.
constexpr int kPage = 10;

// The four tables with their summary, both made on the worker.
struct LoadedStaff {
    // The summary is computed from these same tables, so the figures and the lists come from one
    // read.
    StaffTables tables;
    staff::Summary summary;
};

// Missing, null and empty values all give the fallback, so a phone stored as "" shows the same
// text as no phone.
QString textOr(const QVariantMap& row, const char* key, const QString& fallback) {
    const QVariant value = row.value(QLatin1String(key));
    const QString text = value.isValid() && !value.isNull() ? value.toString() : QString();
    return text.isEmpty() ? fallback : text;
}

// Falls back to 0 for a missing or unreadable value, so the flag tests against 1 in the cards
// treat such a flag as off.
qint64 whole(const QVariantMap& row, const char* key) {
    return jsonnum::truncatedOr(row.value(QLatin1String(key)), 0);
}

// A number as the lists show it: "1.5", "2" (no trailing ".0").
QString plainNumber(double value) {
    // The 'g' format drops trailing zeros, and twelve significant digits hide binary rounding: 0.1
    // + 0.2 shows as "0.3".
    return QString::number(value, 'g', 12);
}

QFrame* card(QWidget* parent) {
    auto* frame = new QFrame(parent);
    // This name is used twice elsewhere: _restyle selects it in the style sheet and builtCards
    // counts by it. Changing it here alone would lose the card's look and make the count 0.
    frame->setObjectName(QStringLiteral("staffCard"));
    return frame;
}

QLabel* badge(const QString& text, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QColor fill = colour;
    fill.setAlphaF(0.15);
    // The fill is written with HexArgb because the plain colour name drops the alpha, which would
    // give a solid background in the same colour as the text.
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px;"
                                        " padding: 2px 8px; font-weight: bold; }")
                             .arg(fill.name(QColor::HexArgb), colour.name()));
    return label;
}

QLabel* iconLabel(const QString& icon, const QColor& colour, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(materialPixmap(icon, IconStyle::Round, size, colour));
    return label;
}

QLabel* centred(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(120);
    return label;
}

}  // namespace

StoreEmployeesScreen::StoreEmployeesScreen(DB& db, QWidget* parent)
    : StoreEmployeesScreen(db, Options{}, parent) {}

StoreEmployeesScreen::StoreEmployeesScreen(DB& db, Options options, QWidget* parent)
    : QWidget(parent), _db(db), _options(std::move(options)) {
    // Set before _build, which ends by filling the summary cards and puts this month's name into
    // their titles.
    _summary.lastMonthName =
        staff::monthName(staff::previousMonth(staff::jalaliMonthOf(_options.today())).month);
    _build();
    // The event's content is not looked at: a staff action from this or another device reloads
    // everything. Subscribing before the first load means a change announced during that load
    // starts a newer one, which replaces it.
    _subscription = constants::newService().on(
        busevent::storeEmployeeActionBroadcast, [this](const QVariantMap&) { loadDashboardData(); },
        this);
    loadDashboardData();
}

void StoreEmployeesScreen::_build() {
    setLayoutDirection(Qt::RightToLeft);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 12, 20, 12);
    root->setSpacing(10);

    auto* top = new QHBoxLayout();
    top->addStretch(1);
    auto* title = new QLabel(QStringLiteral("مدیریت پرسنل و حقوق"), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(19);
    titleFont.setBold(true);
    title->setFont(titleFont);
    top->addWidget(title);
    top->addStretch(1);
    auto* refresh = new QToolButton(this);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setAutoRaise(true);
    refresh->setToolTip(QStringLiteral("بروزرسانی داده‌ها"));
    refresh->setIconSize(QSize(22, 22));
    AppTheme::whenApplied(refresh, [refresh](const ThemeColors& c) {
        refresh->setIcon(materialIcon(QStringLiteral("refresh"), IconStyle::Round, 22, c.icon));
    });
    connect(refresh, &QToolButton::clicked, this, &StoreEmployeesScreen::loadDashboardData);
    top->addWidget(refresh);
    root->addLayout(top);

    // Page 0 is the loading text and page 1 the content. _applyTables switches to page 1 by its
    // index, so the two addWidget calls must keep this order.
    _body = new QStackedWidget(this);
    auto* spinner = centred(QStringLiteral("در حال بارگذاری..."), _body);
    _body->addWidget(spinner);
    auto* content = new QWidget(_body);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // The tab order is a contract: 0 employees, 1 attendance, 2 slips. _lists, _rowCount,
    // _rebuildList, _openForm and the label arrays in _restyle all use these indexes.
    _tabs = new QTabBar(content);
    _tabs->setExpanding(true);
    _tabs->addTab(QStringLiteral("کارمندان"));
    _tabs->addTab(QStringLiteral("حضور و غیاب"));
    _tabs->addTab(QStringLiteral("حقوق و دستمزد"));
    layout->addWidget(_tabs);

    // Summary: a header that folds the four cards.
    auto* header = new QPushButton(content);
    header->setObjectName(QStringLiteral("summaryHeader"));
    header->setFlat(true);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(8, 4, 8, 4);
    auto* headerIcon = new QLabel(header);
    auto* headerText = new QLabel(QStringLiteral("خلاصه وضعیت و عملکرد پرسنل"), header);
    QFont bold = headerText->font();
    bold.setBold(true);
    headerText->setFont(bold);
    _summaryArrow = new QLabel(header);
    headerLayout->addWidget(headerIcon);
    headerLayout->addWidget(headerText);
    headerLayout->addStretch(1);
    headerLayout->addWidget(_summaryArrow);
    // A button takes its size from its own text and icon, not from a layout placed inside it. This
    // one has neither, so its height is set by hand.
    header->setMinimumHeight(40);
    AppTheme::whenApplied(header, [headerIcon](const ThemeColors& c) {
        headerIcon->setPixmap(
            materialPixmap(QStringLiteral("analytics"), IconStyle::Round, 20, c.primary));
    });
    // Folding only redraws the summary from the stored figures; nothing is read again.
    connect(header, &QPushButton::clicked, this, [this] {
        _reportExpanded = !_reportExpanded;
        _rebuildSummary();
    });
    layout->addWidget(header);

    _summaryCards = new QWidget(content);
    auto* grid = new QGridLayout(_summaryCards);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    for (int i = 0; i < 4; ++i) {
        QFrame* box = card(_summaryCards);
        // Replaces the name given by card(), so that the style sheet and lookups can tell summary
        // boxes from list cards.
        box->setObjectName(QStringLiteral("summaryCard"));
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(14, 10, 14, 10);
        auto* titleLabel = new QLabel(box);
        auto* value = new QLabel(box);
        QFont valueFont = value->font();
        valueFont.setPixelSize(18);
        valueFont.setBold(true);
        value->setFont(valueFont);
        auto* subtitle = new QLabel(box);
        boxLayout->addWidget(titleLabel);
        boxLayout->addWidget(value);
        boxLayout->addWidget(subtitle);
        _cardTitles.append(titleLabel);
        _cardValues.append(value);
        _cardSubtitles.append(subtitle);
        // Cards 0 and 1 fill the first row, 2 and 3 the second. The labels are appended in the
        // same order, which _rebuildSummary relies on when it writes texts by index.
        grid->addWidget(box, i / 2, i % 2);
    }
    layout->addWidget(_summaryCards);

    _stack = new QStackedWidget(content);
    for (int tab = 0; tab < 3; ++tab) {
        List& list = _lists[tab];
        list.area = new QScrollArea(_stack);
        list.area->setWidgetResizable(true);
        list.area->setFrameShape(QFrame::NoFrame);
        auto* inner = new QWidget(list.area);
        list.layout = new QVBoxLayout(inner);
        list.layout->setContentsMargins(0, 0, 6, 80);  // room for the floating button
        list.layout->setSpacing(8);
        list.area->setWidget(inner);
        list.area->setStyleSheet(QStringLiteral(
            "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        connect(list.area->verticalScrollBar(), &QScrollBar::valueChanged, this,
                [this, tab](int value) {
                    // Reaching the end of the bar asks for the next page. The signal can come
                    // several times for one scroll; loadMore ignores the repeats while a page is
                    // pending.
                    if (value == _lists[tab].area->verticalScrollBar()->maximum()) {
                        loadMore(tab);
                    }
                });
        _stack->addWidget(list.area);
    }
    layout->addWidget(_stack, 1);
    _body->addWidget(content);
    root->addWidget(_body, 1);

    // Connected only after the tabs are added: the first addTab already selects tab 0, and
    // _restyle needs the floating button, which is created further down.
    connect(_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        _stack->setCurrentIndex(tab);
        _restyle();
        _fillShortList(tab);
    });

    // A direct child of the page that belongs to no layout, so it floats over the lists; _placeFab
    // positions it.
    _fab = new QPushButton(this);
    _fab->setObjectName(QStringLiteral("staffFab"));
    _fab->setMinimumHeight(48);
    connect(_fab, &QPushButton::clicked, this, &StoreEmployeesScreen::_openForm);

    // Registered at the end because _restyle touches the floating button, the summary arrow and
    // the card labels, which must all exist by then.
    AppTheme::whenApplied(this, [this](const ThemeColors&) { _restyle(); });
    _rebuildSummary();
}

int StoreEmployeesScreen::currentTab() const {
    return _tabs->currentIndex();
}

void StoreEmployeesScreen::setCurrentTab(int tab) {
    // Goes through the tab bar, so its currentChanged handler switches the list, the button and
    // the page filling. Setting the tab that is already current emits nothing.
    _tabs->setCurrentIndex(tab);
}

void StoreEmployeesScreen::loadDashboardData() {
    // Numbers the loads so that only the newest is applied. If a broadcast starts load 2 while
    // load 1 is still reading, load 1 comes back with 1 against a counter of 2 and is dropped,
    // whichever ends first.
    const int generation = ++_loadGeneration;
    // The summary walks every attendance row: worked out on the worker beside the read.
    const QDate today = _options.today();
    workerresult::onResult(
        this,
        dbrecords::readOnWorker(
            _db,
            [today](QSqlDatabase connection) {
                // Uses the connection handed in by readOnWorker. A failed read passes its error on
                // without computing a summary.
                ReadResult<StaffTables> read = StaffStore::readStaffTables(connection);
                if (!read.ok) {
                    return ReadResult<LoadedStaff>::failure(read.error);
                }
                const staff::Summary summary = staff::summarize(read.value, today);
                return ReadResult<LoadedStaff>::success({std::move(read.value), summary});
            }),
        [this, generation](ReadResult<LoadedStaff> loaded) {
            // A failed read changes nothing; an older load that ends late is dropped.
            if (!loaded.ok || generation != _loadGeneration) {
                return;
            }
            // From here on the work changes widgets: the tables are moved rather than copied, and
            // the screen takes them over.
            _applyTables(std::move(loaded.value.tables), loaded.value.summary);
        });
}

void StoreEmployeesScreen::_applyTables(StaffTables tables, const staff::Summary& summary) {
    // The tables must be in place before the lists are rebuilt, because the cards are made from
    // them and employeeName searches them. The number of visible rows is not reset, so a reload
    // keeps the pages the user has already opened.
    _tables = std::move(tables);
    _summary = summary;
    _isLoading = false;
    _body->setCurrentIndex(1);
    _rebuildSummary();
    for (int tab = 0; tab < 3; ++tab) {
        _rebuildList(tab);
    }
    // Only the tab on screen is filled up; the others get their turn when they are selected.
    _fillShortList(currentTab());
    // Emitted last, when the summary and all three lists already show the new data.
    emit loaded();
}

// Redraws the summary from _summary and _reportExpanded alone, so it can be called at any time
// after the widgets exist: on building, folding, a theme or tab change, and after a load.
void StoreEmployeesScreen::_rebuildSummary() {
    _summaryCards->setVisible(_reportExpanded);
    _summaryArrow->setPixmap(materialPixmap(
        _reportExpanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
        IconStyle::Round, 22, AppTheme::current().colors.icon));
    const staff::Summary& s = _summary;
    const QString month = s.lastMonthName;
    const QStringList titles = {QStringLiteral("تعداد کل پرسنل"), QStringLiteral("حاضرین امروز"),
                                QStringLiteral("حقوق ") + month,
                                QStringLiteral("مساعده معوق ") + month};
    // Texts are in card order, matching the titles above and the subtitles below. A paid total
    // below 1, negative ones included, is shown as zero.
    const QStringList values = {
        QString::number(s.total) + QStringLiteral(" نفر"),
        QString::number(s.presentToday) + QStringLiteral(" نفر"),
        s.paidLastMonth < 1 ? staff::rialText(0) : staff::rialText(s.paidLastMonth),
        QString::number(s.pendingAdvancesLastMonth) + QStringLiteral(" مورد")};
    const QStringList subtitles = {
        QStringLiteral("فعال: ") + QString::number(s.active), QStringLiteral("بروزرسانی زنده"),
        QStringLiteral("پرداخت شده در ") + month, QStringLiteral("کسر نشده در ") + month};
    for (int i = 0; i < 4; ++i) {
        _cardTitles[i]->setText(titles.at(i));
        _cardValues[i]->setText(values.at(i));
        _cardSubtitles[i]->setText(subtitles.at(i));
    }
}

int StoreEmployeesScreen::_rowCount(int tab) const {
    switch (tab) {
        case 0:
            return int(_tables.employees.size());
        case 1:
            return int(_tables.attendance.size());
        // Tab 2 and any other index fall through to the slips.
        default:
            return int(_tables.salarySlips.size());
    }
}

int StoreEmployeesScreen::builtCards(int tab) const {
    // Looks only at direct children of the list's inner widget, by the name card() sets. Widgets
    // replaced by _rebuildList remain children until their deferred deletion has run.
    return int(_lists[tab]
                   .area->widget()
                   ->findChildren<QFrame*>(QStringLiteral("staffCard"), Qt::FindDirectChildrenOnly)
                   .size());
}

// Throws away the tab's widgets and builds them anew from _tables, up to the visible count. Used
// both after a load and after a page step, so nothing stored in a card survives: an opened
// employee card comes back folded.
void StoreEmployeesScreen::_rebuildList(int tab) {
    List& list = _lists[tab];
    QWidget* inner = list.area->widget();
    // takeAt hands over the layout item but not its widget, so each is released separately; the
    // stretch at the end has no widget. The widgets are hidden at once because deleteLater keeps
    // them until control returns to the event loop, which also spares a widget that is still
    // handling an event.
    while (QLayoutItem* item = list.layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const int rows = _rowCount(tab);
    if (rows == 0) {
        static const QString empty[] = {QStringLiteral("هیچ کارمندی ثبت نشده است."),
                                        QStringLiteral("ثبت حضور و غیابی یافت نشد."),
                                        QStringLiteral("هیچ فیش حقوقی ثبت نشده است.")};
        list.layout->addWidget(centred(empty[tab], inner));
        list.layout->addStretch(1);
        // Returns before the paging part: an empty table gets its message and no loading row.
        return;
    }
    // The visible count grows in whole pages and may pass the end: with 30 visible and 25 rows, 25
    // cards are built.
    const int shown = std::min(list.visible, rows);
    for (int i = 0; i < shown; ++i) {
        QWidget* item = tab == 0   ? _employeeCard(_tables.employees.at(i), inner)
                        : tab == 1 ? _attendanceCard(_tables.attendance.at(i), inner)
                                   : _slipCard(_tables.salarySlips.at(i), inner);
        list.layout->addWidget(item);
    }
    // The loading row stays while rows remain. With 25 rows it shows at 10 and 20 visible and is
    // gone at 30. The second condition keeps it when a reload rebuilds the list during the page
    // delay.
    if (list.visible < rows || list.loadingMore) {
        auto* more = centred(QStringLiteral("در حال بارگذاری..."), inner);
        more->setObjectName(QStringLiteral("loadingMore"));
        more->setMinimumHeight(40);
        list.layout->addWidget(more);
    }
    list.layout->addStretch(1);
    // The new cards are shown at once, not on the event loop's next turn: meanwhile the layout
    // would count only the old ones just hidden, the list would shrink for a moment and its
    // scroll bar, clamped to the end, would ask for one more page nobody scrolled to.
    for (int i = 0; i < list.layout->count(); ++i) {
        if (QWidget* w = list.layout->itemAt(i)->widget()) {
            w->show();
        }
    }
}

void StoreEmployeesScreen::loadMore(int tab) {
    List& list = _lists[tab];
    // Nothing happens when all rows are shown or a page is already on its way, so several requests
    // in a row add one page.
    if (list.visible >= _rowCount(tab) || list.loadingMore) {
        return;
    }
    list.loadingMore = true;
    // The delay is bound to this object, so it does not fire once the screen is gone. The list is
    // looked up again by its index inside the lambda.
    QTimer::singleShot(_options.pageDelayMilliseconds, this, [this, tab] {
        List& list = _lists[tab];
        list.visible += kPage;
        list.loadingMore = false;
        _rebuildList(tab);
        // One page may still be too short to scroll, so the check runs again; the steps repeat
        // until a scroll range appears or all rows are shown.
        _fillShortList(tab);
    });
}

void StoreEmployeesScreen::_fillShortList(int tab) {
    // Rows that do not fill the list give no scroll to reach the end: load the next page then.
    QTimer::singleShot(0, this, [this, tab] {
        // Runs on a later turn of the event loop, when the user may have changed tab or left the
        // page. A hidden page loads no further rows.
        if (tab != currentTab() || !isVisible()) {
            return;
        }
        const QScrollBar* bar = _lists[tab].area->verticalScrollBar();
        // A maximum of 0 means that everything fits. By this turn the layout has had the chance to
        // take in the new cards, which it had not when the call was made.
        if (bar->maximum() == 0) {
            loadMore(tab);
        }
    });
}

// Searches the loaded employees one by one. An unreadable id matches nobody, since two empty ids
// would otherwise count as equal; an unknown id and a nameless employee both give the same
// "unknown" text.
QString StoreEmployeesScreen::employeeName(const QVariant& employeeId) const {
    const auto id = jsonnum::readWhole(employeeId);
    for (const QVariantMap& row : _tables.employees) {
        if (id && jsonnum::readWhole(row.value(QStringLiteral("id"))) == id) {
            return textOr(row, "name", QStringLiteral("نامشخص"));
        }
    }
    return QStringLiteral("نامشخص");
}

// Builds a header button with a hidden detail part beneath it. The texts, the badge and the button
// actions are fixed from this row when the card is made; later changes appear only through a
// rebuild.
QWidget* StoreEmployeesScreen::_employeeCard(const QVariantMap& employee, QWidget* parent) {
    const ThemeColors& c = AppTheme::current().colors;
    QFrame* box = card(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(14, 10, 14, 10);
    auto* head = new QPushButton(box);
    head->setObjectName(QStringLiteral("employeeHeader"));
    head->setFlat(true);
    head->setMinimumHeight(52);
    auto* headLayout = new QHBoxLayout(head);
    headLayout->setContentsMargins(0, 0, 0, 0);
    headLayout->addWidget(iconLabel(QStringLiteral("person"), c.primary, 28, head));
    auto* names = new QVBoxLayout();
    auto* name = new QLabel(textOr(employee, "name", QString()), head);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    names->addWidget(name);
    names->addWidget(new QLabel(textOr(employee, "role", QStringLiteral("بدون نقش")), head));
    headLayout->addLayout(names, 1);
    const bool active = whole(employee, "isActive") == 1;
    headLayout->addWidget(active ? badge(QStringLiteral("فعال"), c.success, head)
                                 : badge(QStringLiteral("غیرفعال"), c.danger, head),
                          0, Qt::AlignVCenter);
    layout->addWidget(head);

    auto* details = new QWidget(box);
    details->setObjectName(QStringLiteral("employeeDetails"));
    // Hidden explicitly, so that showing the card in _rebuildList does not show its details as
    // well.
    details->setVisible(false);
    auto* detailLayout = new QVBoxLayout(details);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    // Kept as a raw value to tell a missing salary, shown as unknown, from a stored 0, shown as
    // zero rials.
    const QVariant salary = employee.value(QStringLiteral("baseSalary"));
    const QString unknown = QStringLiteral("نامشخص");
    detailLayout->addWidget(staffsheet::detailRow(QStringLiteral("phone"),
                                                  QStringLiteral("شماره تماس"),
                                                  textOr(employee, "phone", unknown), details));
    detailLayout->addWidget(staffsheet::detailRow(QStringLiteral("badge"), QStringLiteral("کد ملی"),
                                                  textOr(employee, "nationalCode", unknown),
                                                  details));
    detailLayout->addWidget(staffsheet::detailRow(
        QStringLiteral("payments"), QStringLiteral("حقوق پایه"),
        salary.isValid() && !salary.isNull() ? staff::rialText(jsonnum::truncatedOr(salary, 0))
                                             : unknown,
        details));
    detailLayout->addWidget(staffsheet::detailRow(QStringLiteral("calendar_month"),
                                                  QStringLiteral("تاریخ استخدام"),
                                                  textOr(employee, "hireDate", unknown), details));
    auto* buttons = new QGridLayout();
    // Creates a button in the detail grid at the given row and column; the span of 2 lets the last
    // one fill both columns.
    const auto button = [&](const QString& text, int row, int column, int span = 1) {
        auto* b = new QPushButton(text, details);
        b->setProperty("variant", QStringLiteral("outlined"));
        buttons->addWidget(b, row, column, 1, span);
        return b;
    };
    const qint64 id = whole(employee, "id");
    const QString employeeName = textOr(employee, "name", QString());
    // The lambda keeps its own copy of the row, because the parameter refers into _tables, which
    // the next load replaces.
    connect(button(QStringLiteral("ویرایش کارمند"), 0, 0), &QPushButton::clicked, this,
            [this, employee] { EmployeeForm::open(this, employee); });
    QPushButton* toggle =
        button(active ? QStringLiteral("غیرفعال کردن") : QStringLiteral("فعال کردن"), 0, 1);
    toggle->setObjectName(QStringLiteral("toggleButton"));
    toggle->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; }").arg((active ? c.danger : c.success).name()));
    // Sent without waiting for an answer and without touching the card: the broadcast that follows
    // reloads the page. The new state is the opposite of the one this card was built with.
    connect(toggle, &QPushButton::clicked, this, [id, active] {
        StaffActionWait::send(QStringLiteral("toggle"),
                              {{QStringLiteral("id"), id}, {QStringLiteral("isActive"), !active}});
    });
    connect(button(QStringLiteral("گزارش حضور و غیاب"), 1, 0), &QPushButton::clicked, this,
            [this, id, employeeName] { showAttendanceSheet(id, employeeName); });
    connect(button(QStringLiteral("لیست مساعده‌ها"), 1, 1), &QPushButton::clicked,
            this, [this, id, employeeName] { showAdvancesSheet(id, employeeName); });
    connect(button(QStringLiteral("فیش‌های حقوقی"), 2, 0, 2), &QPushButton::clicked,
            this, [this, id, employeeName] { showSalarySlipsSheet(id, employeeName); });
    detailLayout->addLayout(buttons);
    layout->addWidget(details);
    connect(head, &QPushButton::clicked, details,
            [details] { details->setVisible(!details->isVisible()); });
    return box;
}

// Shows one attendance row. An absent row replaces the entry and exit times with a single word and
// leaves out any overtime.
QWidget* StoreEmployeesScreen::_attendanceCard(const QVariantMap& record, QWidget* parent) {
    const ThemeColors& c = AppTheme::current().colors;
    const bool absent = whole(record, "absence") == 1;
    QFrame* box = card(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->addWidget(absent ? iconLabel(QStringLiteral("cancel"), c.danger, 24, box)
                             : iconLabel(QStringLiteral("check_circle"), c.success, 24, box));
    auto* texts = new QVBoxLayout();
    // The record carries only the employee's id, so the name comes from the loaded employees.
    auto* name = new QLabel(employeeName(record.value(QStringLiteral("employeeId"))), box);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    texts->addWidget(name);
    texts->addWidget(new QLabel(
        absent ? QStringLiteral("غایب")
               : QStringLiteral("ورود: ") + textOr(record, "checkIn", QStringLiteral("-")) +
                     QStringLiteral(" | خروج: ") + textOr(record, "checkOut", QStringLiteral("-")),
        box));
    layout->addLayout(texts, 1);
    auto* end = new QVBoxLayout();
    end->addWidget(
        new QLabel(staff::storedDateAsJalali(record.value(QStringLiteral("date")).toString()), box),
        0, Qt::AlignLeft);
    const double overtime = jsonnum::realOr(record.value(QStringLiteral("overtimeHours")), 0.0);
    // Overtime appears only above zero: 1.5 is shown as "+1.5" with its unit, while 0 or a missing
    // value adds no line.
    if (!absent && overtime > 0) {
        auto* extra = new QLabel(QStringLiteral("+") + plainNumber(overtime) +
                                     QStringLiteral(" ساعت اضافه‌کاری"),
                                 box);
        extra->setStyleSheet(QStringLiteral("color: %1;").arg(c.success.name()));
        end->addWidget(extra, 0, Qt::AlignLeft);
    }
    layout->addLayout(end);
    return box;
}

// Shows one slip with its period, net amount and state. The row itself is attached to the card as
// a property, so a click can open the details without looking the slip up again.
QWidget* StoreEmployeesScreen::_slipCard(const QVariantMap& slip, QWidget* parent) {
    const ThemeColors& c = AppTheme::current().colors;
    const bool paid = whole(slip, "isPaid") == 1;
    QFrame* box = card(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->addWidget(paid ? iconLabel(QStringLiteral("paid"), c.success, 24, box)
                           : iconLabel(QStringLiteral("pending"), c.danger, 24, box));
    auto* texts = new QVBoxLayout();
    auto* name = new QLabel(employeeName(slip.value(QStringLiteral("employeeId"))), box);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    texts->addWidget(name);
    texts->addWidget(new QLabel(QStringLiteral("فیش حقوقی ماه ") +
                                    QString::number(whole(slip, "year")) + QLatin1Char('/') +
                                    QString::number(whole(slip, "month")),
                                box));
    layout->addLayout(texts, 1);
    auto* end = new QVBoxLayout();
    end->addWidget(new QLabel(staff::rialText(whole(slip, "netSalary")), box), 0, Qt::AlignLeft);
    end->addWidget(paid ? badge(QStringLiteral("پرداخت شده"), c.success, box)
                        : badge(QStringLiteral("معوقه"), c.danger, box),
                   0, Qt::AlignLeft);
    layout->addLayout(end);
    // The whole card opens the slip's details (see eventFilter).
    box->setProperty("slip", slip);
    box->setCursor(Qt::PointingHandCursor);
    // The labels inside do not handle the mouse, so a release over them travels up to the card and
    // reaches the filter from there.
    box->installEventFilter(this);
    return box;
}

void StoreEmployeesScreen::_openForm() {
    switch (currentTab()) {
        case 0:
            EmployeeForm::open(this);
            break;
        case 1:
            // Both forms below receive the full loaded list, inactive employees included; no
            // filtering is done here.
            AttendanceForm::open(this, _tables.employees);
            break;
        default:
            SalarySlipForm::open(this, _tables.employees);
            break;
    }
}

// Shared frame of the three per-employee sheets. rowCard is called for each row before this
// function returns, so a caller's lambda may hold references to its own locals; it must not be
// stored for later use. Rows are built all at once, without paging.
void StoreEmployeesScreen::_openRowsSheet(
    const QString& title, const QList<QVariantMap>& rows, const QString& emptyText,
    const std::function<QWidget*(const QVariantMap&, QWidget*)>& rowCard) {
    auto* content = new QScrollArea;
    content->setWidgetResizable(true);
    content->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(content);
    auto* layout = new QVBoxLayout(inner);
    if (rows.isEmpty()) {
        layout->addWidget(centred(emptyText, inner));
    }
    for (const QVariantMap& row : rows) {
        layout->addWidget(rowCard(row, inner));
    }
    layout->addStretch(1);
    content->setWidget(inner);
    staffsheet::open(this, title, content);
}

void StoreEmployeesScreen::showAttendanceSheet(qint64 employeeId, const QString& name) {
    const ThemeColors& c = AppTheme::current().colors;
    // Reads the employee's rows from the database on the calling thread instead of filtering
    // _tables, so the sheet does not depend on the last load.
    _openRowsSheet(
        QStringLiteral("کارکرد و حضور ") + name, StaffStore(_db).getAttendance(employeeId),
        QStringLiteral("ثبت کارکردی یافت نشد."), [&c](const QVariantMap& row, QWidget* inner) {
            const bool absent = whole(row, "absence") == 1;
            QFrame* box = card(inner);
            auto* line = new QHBoxLayout(box);
            line->addWidget(absent ? iconLabel(QStringLiteral("cancel"), c.danger, 22, box)
                                   : iconLabel(QStringLiteral("check_circle"), c.success, 22, box));
            auto* texts = new QVBoxLayout();
            texts->addWidget(new QLabel(
                staff::storedDateAsJalali(row.value(QStringLiteral("date")).toString()), box));
            // Unlike the card in the list, this line keeps the entry and exit texts for an absent
            // day too, with "-" for a missing time.
            texts->addWidget(new QLabel(
                QStringLiteral("ورود: ") + textOr(row, "checkIn", QStringLiteral("-")) +
                    QStringLiteral(" | خروج: ") + textOr(row, "checkOut", QStringLiteral("-")),
                box));
            line->addLayout(texts, 1);
            // Overtime is written even when it is zero, and a value that does not read as a number
            // shows as 0.
            auto* end =
                new QLabel(absent ? QStringLiteral("غایب")
                                  : QStringLiteral("اضافه‌کاری: ") +
                                        plainNumber(jsonnum::realOr(
                                            row.value(QStringLiteral("overtimeHours")), 0.0)) +
                                        QStringLiteral(" ساعت"),
                           box);
            end->setStyleSheet(
                QStringLiteral("color: %1;").arg((absent ? c.danger : c.success).name()));
            line->addWidget(end);
            return box;
        });
}

void StoreEmployeesScreen::showAdvancesSheet(qint64 employeeId, const QString& name) {
    const ThemeColors& c = AppTheme::current().colors;
    _openRowsSheet(
        QStringLiteral("مساعده‌های ") + name, StaffStore(_db).getAdvances(employeeId),
        QStringLiteral("مساعده‌ای یافت نشد."),
        [&c](const QVariantMap& row, QWidget* inner) {
            const bool deducted = whole(row, "isDeducted") == 1;
            QFrame* box = card(inner);
            auto* line = new QHBoxLayout(box);
            line->addWidget(deducted ? iconLabel(QStringLiteral("check_circle"), c.success, 22, box)
                                     : iconLabel(QStringLiteral("pending"), c.warning, 22, box));
            auto* texts = new QVBoxLayout();
            // The request date is shown as stored, without the calendar conversion the attendance
            // rows get.
            auto* date = new QLabel(textOr(row, "requestDate", QString()), box);
            QFont bold = date->font();
            bold.setBold(true);
            date->setFont(bold);
            texts->addWidget(date);
            const QString description = textOr(row, "description", QString());
            if (!description.isEmpty()) {
                texts->addWidget(new QLabel(description, box));
            }
            line->addLayout(texts, 1);
            auto* end = new QVBoxLayout();
            end->addWidget(new QLabel(staff::rialText(whole(row, "amount")), box));
            auto* state =
                new QLabel(deducted ? QStringLiteral("کسر شده") : QStringLiteral("معوقه"), box);
            state->setStyleSheet(
                QStringLiteral("color: %1;").arg((deducted ? c.success : c.warning).name()));
            end->addWidget(state);
            line->addLayout(end);
            return box;
        });
}

// Lists one employee's slips. These cards carry no "slip" property and no event filter, so unlike
// those in the main list they do not open the details.
void StoreEmployeesScreen::showSalarySlipsSheet(qint64 employeeId, const QString& name) {
    const ThemeColors& c = AppTheme::current().colors;
    _openRowsSheet(
        QStringLiteral("فیش‌های حقوقی ") + name,
        StaffStore(_db).getSalarySlips(employeeId), QStringLiteral("فیش حقوقی یافت نشد."),
        [&c](const QVariantMap& slip, QWidget* inner) {
            const bool paid = whole(slip, "isPaid") == 1;
            QFrame* box = card(inner);
            auto* line = new QHBoxLayout(box);
            line->addWidget(paid ? iconLabel(QStringLiteral("paid"), c.success, 22, box)
                                 : iconLabel(QStringLiteral("pending"), c.danger, 22, box));
            auto* texts = new QVBoxLayout();
            texts->addWidget(
                new QLabel(QStringLiteral("فیش ماه ") + QString::number(whole(slip, "year")) +
                               QLatin1Char('/') + QString::number(whole(slip, "month")),
                           box));
            texts->addWidget(new QLabel(
                QStringLiteral("پرداختی خالص: ") + staff::rialText(whole(slip, "netSalary")), box));
            line->addLayout(texts, 1);
            auto* state = new QLabel(
                paid ? QStringLiteral("پرداخت شده") : QStringLiteral("پرداخت نشده"), box);
            state->setStyleSheet(
                QStringLiteral("color: %1;").arg((paid ? c.success : c.danger).name()));
            line->addWidget(state);
            return box;
        });
}

// Works from the row it is given and reads nothing again, so the sheet shows the slip as it was
// when its card was built.
void StoreEmployeesScreen::showSalarySlipDetailsSheet(const QVariantMap& slip) {
    const ThemeColors& c = AppTheme::current().colors;
    auto* content = new QScrollArea;
    content->setWidgetResizable(true);
    content->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(content);
    auto* layout = new QVBoxLayout(inner);
    QFrame* box = card(inner);
    auto* rows = new QVBoxLayout(box);
    // A missing amount reads as 0 and is shown as zero rials rather than left out.
    const auto amount = [&](const char* key) { return staff::rialText(whole(slip, key)); };
    rows->addWidget(staffsheet::detailRow(QStringLiteral("date_range"), QStringLiteral("دوره فیش"),
                                          QString::number(whole(slip, "year")) + QLatin1Char('/') +
                                              QString::number(whole(slip, "month")),
                                          box));
    // Three earnings followed by four deductions, the same order staff::netSalary uses. The net
    // line further down shows the stored netSalary and is not recalculated from these.
    const std::pair<const char*, const char*> amounts[] = {
        {"baseSalary", "حقوق پایه"},
        {"overtimePay", "اضافه‌کاری"},
        {"bonuses", "پاداش و مزایا"},
        {"deductionsAdvance", "کسر مساعده"},
        {"deductionsInsurance", "حق بیمه کارمند"},
        {"deductionsTax", "مالیات حقوق"},
        {"otherDeductions", "سایر کسورات"}};
    for (const auto& [key, label] : amounts) {
        rows->addWidget(staffsheet::detailRow(QStringLiteral("payments"), QString::fromUtf8(label),
                                              amount(key), box));
    }
    const std::pair<const char*, const char*> texts[] = {
        {"trackingCode", "کد رهگیری"}, {"paymentDate", "تاریخ پرداخت"}, {"description", "توضیحات"}};
    for (const auto& [key, label] : texts) {
        // These texts are optional: an empty or missing one gets no line at all.
        const QString value = textOr(slip, key, QString());
        if (!value.isEmpty()) {
            rows->addWidget(staffsheet::detailRow(QStringLiteral("info"), QString::fromUtf8(label),
                                                  value, box));
        }
    }
    auto* divider = new QFrame(box);
    divider->setFrameShape(QFrame::HLine);
    rows->addWidget(divider);
    QWidget* net = staffsheet::detailRow(QStringLiteral("account_balance_wallet"),
                                         QStringLiteral("خالص دریافتی"), amount("netSalary"), box);
    // detailRow returns only the whole row, so its value label is found by the object name set
    // there. If that name changes, the colour is silently not applied.
    if (auto* value = net->findChild<QLabel*>(QStringLiteral("detailValue"))) {
        value->setStyleSheet(QStringLiteral("color: %1;").arg(c.primary.name()));
    }
    rows->addWidget(net);
    layout->addWidget(box);
    // The state at opening decides the button's text, its colour and the value it sends.
    const bool paid = whole(slip, "isPaid") == 1;
    auto* toggle = new QPushButton(
        paid ? QStringLiteral("تغییر وضعیت به معوقه") : QStringLiteral("تغییر وضعیت به پرداخت شده"),
        inner);
    toggle->setObjectName(QStringLiteral("slipToggle"));
    toggle->setStyleSheet(QStringLiteral("QPushButton { background: %1; }")
                              .arg((paid ? c.danger : c.success).name()));
    const qint64 id = whole(slip, "id");
    connect(toggle, &QPushButton::clicked, this, [this, toggle, id, paid] {
        // Sends the opposite state as 0 or 1, where the employee toggle sends a boolean.
        StaffActionWait::send(
            QStringLiteral("toggle_salary_slip_paid"),
            {{QStringLiteral("id"), id}, {QStringLiteral("isPaid"), paid ? 0 : 1}});
        CustomModalBottomSheet::closeEnclosing(toggle);
        // Reloads at once without waiting for the broadcast. If the broadcast starts a second load
        // in the meantime, the generation counter drops this one.
        loadDashboardData();
    });
    layout->addWidget(toggle);
    layout->addStretch(1);
    content->setWidget(inner);
    staffsheet::open(this,
                     QStringLiteral("جزئیات فیش حقوقی ") +
                         employeeName(slip.value(QStringLiteral("employeeId"))),
                     content);
}

// Brings the theme's colours and the current tab's button up to date; it runs on each theme
// callback and on each tab change.
void StoreEmployeesScreen::_restyle() {
    const ThemeColors& c = AppTheme::current().colors;
    static const QString labels[] = {QStringLiteral("افزودن کارمند"),
                                     QStringLiteral("ثبت حضور و غیاب"),
                                     QStringLiteral("ثبت فیش حقوقی")};
    static const QString icons[] = {QStringLiteral("person_add"), QStringLiteral("event_available"),
                                    QStringLiteral("receipt_long")};
    // A tab bar without a selected tab reports -1; clamping keeps the index within the two arrays.
    const int tab = std::clamp(currentTab(), 0, 2);
    _fab->setText(labels[tab]);
    _fab->setIcon(materialIcon(icons[tab], IconStyle::Round, 20, Qt::white));
    _fab->adjustSize();
    // The labels differ in width, so the button is placed again after its text has changed.
    _placeFab();
    // Set on the page itself, so it reaches cards built later as well, through their object names.
    // HexArgb keeps any transparency of the theme colours.
    setStyleSheet(QStringLiteral("QFrame#staffCard, QFrame#summaryCard { background: %1;"
                                 " border: 1px solid %2; border-radius: 14px; }")
                      .arg(c.surface.name(QColor::HexArgb), c.divider.name(QColor::HexArgb)));
    _rebuildSummary();
}

void StoreEmployeesScreen::_placeFab() {
    _fab->adjustSize();
    // The reading end of a right-to-left page is its left side.
    _fab->move(24, height() - _fab->height() - 20);
    // Keeps the button above the page's other children, which would otherwise be able to cover it.
    _fab->raise();
}

// Turns a mouse release on a slip card into opening its details. The "slip" property marks the
// cards concerned; on any other watched object it is invalid and the event takes its normal way.
// The release of any mouse button counts.
bool StoreEmployeesScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const QVariant slip = watched->property("slip");
        if (slip.isValid()) {
            showSalarySlipDetailsSheet(slip.toMap());
            // Ends the event here, so the card and the widgets around it do not handle the same
            // release again.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StoreEmployeesScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout moves the floating button, and its position depends on the page's height, so it is
    // set again after each resize.
    _placeFab();
}
