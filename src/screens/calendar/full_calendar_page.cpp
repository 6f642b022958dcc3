/*
 * Draws a Jalali month with dots on the days that have events, and under it the cards of the
 * selected day. Data comes in by one path: the constructor, a page turn, the today button and the
 * bus events all lead to _loadPage, whose answer fills _events, the markers and the list. Picking
 * a day on the shown page only redraws the list from _events. Changes go out as bus messages and
 * are not written to _events here, so the page shows them after an event has led to a new read.
 */
#include "screens/calendar/full_calendar_page.h"

#include "bus/bus_events.h"
#include "components/choice_dialog.h"
#include "components/sale_follower.h"
#include "components/show_message.h"
#include "db/db.h"
#include "platform/clock.h"
#include "providers/access_gate.h"
#include "screens/components/dashboard_parts.h"
#include "screens/components/management_ports.h"
#include "screens/components/page_back_button.h"
#include "screens/store_provider/check_detail.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/date_text.h"
#include "util/digits.h"
#include "util/ordered_json.h"
#include "util/worker_result.h"

#include <QCalendar>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One shared calendar, built on first use. Every conversion in this file goes through it, so day,
// month and year numbers agree with those the month view reports.
const QCalendar& jalali() {
    static const QCalendar calendar(QCalendar::System::Jalali);
    return calendar;
}

// Indexed by Jalali month minus one: month 1 is at index 0 and month 12 at index 11.
const QStringList kMonthNames{"فروردین", "اردیبهشت", "خرداد", "تیر", "مرداد", "شهریور",
                              "مهر",     "آبان",     "آذر",   "دی",  "بهمن",  "اسفند"};

// Monday 1 .. Sunday 7, as Qt numbers them.
QString weekdayLetter(int dayOfWeek) {
    // The order must follow Qt's numbering and not the Saturday-first week on screen: Friday is 5
    // and reads index 4. An invalid date has day 0, and value(-1) then gives an empty string
    // instead of an out-of-range access.
    static const QStringList letters{"د", "س", "چ", "پ", "ج", "ش", "ی"};
    return letters.value(dayOfWeek - 1);
}

// Gives day, month name and year with Persian digits. For example 2024-03-20 is day 1 of month 1
// of 1403, so the text is the digit for 1, kMonthNames[0] and 1403.
QString jalaliLong(const QDate& day) {
    const auto j = jalali().partsFromDate(day);
    return persianDigits(QString::number(j.day)) + u' ' + kMonthNames.value(j.month - 1) + u' ' +
           persianDigits(QString::number(j.year));
}

// The day comes from the database's clock and not from QDate::currentDate, so the title, the today
// mark and the times put into messages all rest on the same clock.
QDate today(DB& db) {
    return db.clock().now().date();
}

QLabel* bold(const QString& text, int pixels, QWidget* parent) {
    return dashboard::label(text, pixels, true, parent);
}

}  // namespace

JalaliMonthView::JalaliMonthView(QWidget* parent) : QCalendarWidget(parent) {
    // From here on monthShown(), yearShown() and the page-change signal speak in Jalali numbers.
    // paintCell and _loadPage rely on that.
    setCalendar(jalali());
    setLocale(QLocale(QLocale::Persian, QLocale::Iran));
    setFirstDayOfWeek(Qt::Saturday);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    setGridVisible(false);
    // The limits are Gregorian dates and bound both paging and selection; in Jalali terms the view
    // runs from month 10 of 1398 to month 10 of 1409.
    setDateRange(QDate(2020, 1, 1), QDate(2030, 12, 31));
    // The weekday formats store plain colours, so they are set again from the palette handed to
    // this callback. They serve the row of weekday letters, since paintCell picks the colours of
    // the day numbers itself.
    AppTheme::whenApplied(this, [this](const ThemeColors& c) {
        QTextCharFormat friday;
        friday.setForeground(c.danger);
        setWeekdayTextFormat(Qt::Friday, friday);
        QTextCharFormat other;
        other.setForeground(c.bodyMedium);
        // Friday is left out of the list on purpose: including it would overwrite the danger
        // colour set just above.
        for (Qt::DayOfWeek d :
             {Qt::Saturday, Qt::Sunday, Qt::Monday, Qt::Tuesday, Qt::Wednesday, Qt::Thursday}) {
            setWeekdayTextFormat(d, other);
        }
        update();
    });
}

// Replaces both sets whole, so a day that is missing from the new sets loses its dot. The cells
// must be repainted explicitly, because Qt knows nothing of these sets.
void JalaliMonthView::setMarkers(QSet<QDate> cheques, QSet<QDate> reminders) {
    _cheques = std::move(cheques);
    _reminders = std::move(reminders);
    updateCells();
}

// Paints a cell entirely by itself, without calling the base class. A day that is both selected
// and today takes the selected colour, and a filled circle overrides the Friday colour of the
// number.
void JalaliMonthView::paintCell(QPainter* painter, const QRect& rect, QDate date) const {
    const auto j = jalali().partsFromDate(date);
    if (j.month != monthShown() || j.year != yearShown()) {
        return;  // the neighbouring months' days are not shown
    }
    // The palette is read at paint time, so a repaint is enough to follow a theme change.
    const ThemeColors& c = AppTheme::current().colors;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = date == selectedDate();
    const bool isToday = date == _today;
    // The 10 pixels taken off leave room for the dots under the circle. In a cell 50 wide and 48
    // high the circle is 38 across and covers rows 3 to 40; the dots start at row 42 and end at
    // row 46, still inside the cell.
    const int side = std::min(rect.width(), rect.height()) - 10;
    const QRect circle(rect.center().x() - side / 2, rect.top() + 3, side, side);
    QFont font = painter->font();
    font.setPixelSize(14);
    font.setBold(selected || isToday);
    painter->setFont(font);
    if (selected || isToday) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(selected ? c.primary : c.success);
        painter->drawEllipse(circle);
        painter->setPen(c.onPrimary);
    } else {
        painter->setPen(date.dayOfWeek() == Qt::Friday ? c.danger : c.bodyLarge);
    }
    painter->drawText(circle, Qt::AlignCenter, persianDigits(QString::number(j.day)));
    QList<QColor> dots;
    if (_cheques.contains(date)) {
        dots << c.warning;
    }
    if (_reminders.contains(date)) {
        dots << c.reminderDot;
    }
    painter->setPen(Qt::NoPen);
    const int y = circle.bottom() + 2;
    // Each dot takes 8 pixels, 5 for itself and 3 for the gap, and the row is centred on the cell.
    // Two dots start at centre - 7 and centre + 1; a single one starts at centre - 3. The cheque
    // dot is added first, so it is the left one of a pair.
    int x = rect.center().x() - (dots.size() * 8) / 2 + 1;
    for (const QColor& dot : dots) {
        painter->setBrush(dot);
        painter->drawEllipse(QRect(x, y, 5, 5));
        x += 8;
    }
    // Qt uses the same painter for the other cells, so the font, pen, brush and render hint set
    // here must not leak into them.
    painter->restore();
}

// Builds the widgets first, then subscribes to the bus, and only then selects a day and reads. The
// order matters because a read draws into _listLayout and sets markers on _view, so both must
// exist before anything can trigger one.
FullCalendarPage::FullCalendarPage(DB& db, QWidget* parent) : QWidget(parent), _db(db) {
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new PageBackButton(this, this));
    _title = bold(QString(), 17, this);
    bar->addWidget(_title, 1);
    auto* todayButton = new QToolButton(this);
    todayButton->setToolTip(QStringLiteral("امروز"));
    todayButton->setAutoRaise(true);
    AppTheme::whenApplied(todayButton, [todayButton](const ThemeColors& c) {
        todayButton->setIcon(
            materialIcon(QStringLiteral("today"), IconStyle::Outlined, 22, c.icon));
    });
    connect(todayButton, &QToolButton::clicked, this, &FullCalendarPage::goToToday);
    bar->addWidget(todayButton);
    layout->addLayout(bar);

    _view = new JalaliMonthView(this);
    _view->setMinimumHeight(320);
    _view->setToday(today(_db));
    layout->addWidget(_view);
    connect(_view, &QCalendarWidget::clicked, this, &FullCalendarPage::selectDay);
    // A page turn changes what is loaded but not _selectedDay, so the list below still answers for
    // the selected day.
    connect(_view, &QCalendarWidget::currentPageChanged, this,
            [this](int year, int month) { _loadPage(year, month); });

    auto* heading = new QHBoxLayout;
    heading->addWidget(
        bold(QStringLiteral("رویدادها و یادآوری‌های روز"), 15, this), 1);
    auto* add = new QPushButton(QStringLiteral("افزودن یادآوری"), this);
    add->setObjectName(QStringLiteral("addReminder"));
    add->setProperty("variant", QStringLiteral("text"));
    AppTheme::whenApplied(add, [add](const ThemeColors& c) {
        add->setIcon(materialIcon(QStringLiteral("add"), IconStyle::Round, 18, c.primary));
    });
    // The lambda drops the button's checked flag, so the call runs with its default argument and
    // opens the dialog for a new reminder.
    connect(add, &QPushButton::clicked, this, [this] { addOrEditReminder(); });
    heading->addWidget(add);
    layout->addLayout(heading);

    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(area);
    _listLayout = new QVBoxLayout(body);
    area->setWidget(body);
    layout->addWidget(area, 1);

    SafeBackgroundService& bus = managementPorts().bus();
    // Makes one handler per message. The success text is tied to the event that comes in and not
    // to the sending in saveReminder or deleteReminder, and the reload that follows brings the
    // change onto the page.
    auto follow = [this](const QString& message) {
        return [this, message](const QVariantMap&) {
            showSuccess(this, message, 3);
            reload();
        };
    };
    // The handlers capture this page, so the subscriptions are kept in its members instead of
    // being dropped at the end of the constructor.
    _added =
        bus.on(busevent::approvedAddNewReminder, follow(QStringLiteral("یادآوری جدید ثبت شد")));
    _updated =
        bus.on(busevent::approvedUpdateReminder, follow(QStringLiteral("یادآوری ویرایش شد")));
    _deleted = bus.on(busevent::approvedDeleteReminder, follow(QStringLiteral("یادآوری حذف شد")));
    _checkDeleted = bus.on(busevent::approvedDeleteCheck, [this](const QVariantMap&) { reload(); });
    // Cheques booked, edited or paid on any device show on their days.
    new SaleFollower(
        this,
        {busevent::addCheckFinalMessage, busevent::addInitCheckFinalMessage,
         busevent::finalChangeCheckSituation},
        [this] { reload(); }, &bus);

    _selectedDay = today(_db);
    // If this turns the page, the page-change signal already starts a read. If the month is
    // already shown no signal comes, which is why reload() is still called below; should both
    // happen, _generation lets only the later answer through.
    _view->setSelectedDate(_selectedDay);
    _renderTitle();
    reload();
}

void FullCalendarPage::selectDay(const QDate& day) {
    // Set before the view is told, because setSelectedDate can turn the page and so redraw the
    // list at once, and that redraw must already use the new day. When the day lies on the shown
    // page nothing is read and the list comes from _events.
    _selectedDay = day;
    _view->setSelectedDate(day);
    _renderTitle();
    _renderList();
}

void FullCalendarPage::goToToday() {
    // The view holds the date it was last given, so the today mark is renewed here from the clock
    // before the day is selected.
    _view->setToday(today(_db));
    selectDay(today(_db));
    // Needed when today was already selected but another month is on view: setting the same date
    // again does not turn the page, while this does.
    _view->showSelectedDate();
    reload();
}

void FullCalendarPage::reload() {
    _loadPage(_view->yearShown(), _view->monthShown());
}

// Starts a read of one Jalali month and shows the waiting text until its answer comes. The old
// markers stay on the calendar meanwhile.
void FullCalendarPage::_loadPage(int jalaliYear, int jalaliMonth) {
    // Numbers the reads. If two quick page turns start reads 5 and 6, the answer to 5 finds
    // _generation at 6 and is dropped whichever arrives first, and _loading stays true until 6 is
    // in.
    const int generation = ++_generation;
    _loading = true;
    _days = calendarevents::pageDays(jalaliYear, jalaliMonth);
    _renderList();
    workerresult::onResult(
        this, calendarevents::load(_db, _days, _db.clock().now()),
        [this, generation](const ReadResult<CalendarEvents>& answer) {
            if (generation != _generation) {
                return;  // a later page or reload replaced this read
            }
            _events = answer.value;
            // Both flags must hold: that of the read as a whole and the one the loaded events
            // carry. Either one being false leads to the error message below.
            _events.ok = answer.ok && _events.ok;
            _loading = false;
            // The keys of the two maps are the days that have entries, and the view needs no more
            // than that for its dots.
            QSet<QDate> cheques(_events.chequesByDay.keyBegin(), _events.chequesByDay.keyEnd());
            QSet<QDate> reminders(_events.remindersByDay.keyBegin(),
                                  _events.remindersByDay.keyEnd());
            _view->setMarkers(cheques, reminders);
            // Drawn for whatever day is selected by now, which may differ from the one selected
            // when the read began.
            _renderList();
            if (!_events.ok) {
                showError(this, QStringLiteral("بارگذاری رویدادهای این ماه با خطا همراه بود"), 3);
            }
        });
}

void FullCalendarPage::_renderTitle() {
    const QDate day = _selectedDay.isValid() ? _selectedDay : today(_db);
    _title->setText(weekdayLetter(day.dayOfWeek()) + u' ' + jalaliLong(day));
}

// Rebuilds the list from nothing and ends in one of three states: waiting text, a text for an
// empty day, or cards with cheques before reminders. Each ends with a stretch, which keeps the
// content at the top.
void FullCalendarPage::_renderList() {
    dashboard::clear(_listLayout);
    QWidget* body = _listLayout->parentWidget();
    if (_loading) {
        auto* wait = new QLabel(QStringLiteral("در حال بارگذاری..."), body);
        wait->setAlignment(Qt::AlignCenter);
        _listLayout->addWidget(wait);
        _listLayout->addStretch(1);
        return;
    }
    // value() gives an empty list for a day without an entry, and also for a selected day that is
    // not among the loaded ones, so no lookup needs a check first.
    const QList<StoreCheck> cheques = _events.chequesByDay.value(_selectedDay);
    const QList<Reminder> reminders = _events.remindersByDay.value(_selectedDay);
    if (cheques.isEmpty() && reminders.isEmpty()) {
        auto* none = bold(QStringLiteral("هیچ چک یا رویدادی در این روز ثبت نشده است"), 14, body);
        none->setAlignment(Qt::AlignCenter);
        _listLayout->addWidget(none);
        _listLayout->addStretch(1);
        return;
    }
    // Returns the frame together with its row so that the caller can append texts and buttons
    // after the badge. The badge is a pixmap in a fixed tint; the buttons made by iconButton
    // instead set their icon through the theme callback.
    auto cardFrame = [body](const QString& icon, const QColor& tint) {
        QFrame* frame = dashboard::card(body);
        auto* row = new QHBoxLayout(frame);
        auto* badge = new QLabel(frame);
        badge->setPixmap(materialIcon(icon, IconStyle::Outlined, 22, tint).pixmap(22, 22));
        row->addWidget(badge);
        return std::pair{frame, row};
    };
    auto iconButton = [](QWidget* parent, const QString& icon, const QString& tip, bool danger) {
        auto* button = new QToolButton(parent);
        button->setAutoRaise(true);
        button->setToolTip(tip);
        AppTheme::whenApplied(button, [button, icon, danger](const ThemeColors& c) {
            button->setIcon(
                materialIcon(icon, IconStyle::Outlined, 20, danger ? c.danger : c.icon));
        });
        return button;
    };
    const ThemeColors& colors = AppTheme::current().colors;
    for (const StoreCheck& check : cheques) {
        auto [frame, row] = cardFrame(QStringLiteral("account_balance_wallet"), colors.warning);
        auto* texts = new QVBoxLayout;
        QString head = QStringLiteral("فاکتور: ") + check.factorCode;
        if (check.isPassed == StoreCheck::kOpen) {
            head += QStringLiteral("  •  بدهی");
        }
        texts->addWidget(bold(head, 14, frame));
        auto* description = new QLabel(
            check.description.isEmpty() ? QStringLiteral("بدون توضیحات") : check.description,
            frame);
        texts->addWidget(description);
        row->addLayout(texts, 1);
        auto* view =
            iconButton(frame, QStringLiteral("visibility"), QStringLiteral("مشاهده"), false);
        // The handlers below run long after this function has returned and its local lists are
        // gone, so they capture the id or a copy of the cheque and not a reference.
        const qint64 id = check.id;
        connect(view, &QToolButton::clicked, this, [this, id] { openCheckDetail(_db, this, id); });
        row->addWidget(view);
        auto* remove = iconButton(frame, QStringLiteral("delete"), QStringLiteral("حذف چک"), true);
        remove->setObjectName(QStringLiteral("deleteCheque_%1").arg(id));
        connect(remove, &QToolButton::clicked, this, [this, check] { _confirmDeleteCheck(check); });
        row->addWidget(remove);
        _listLayout->addWidget(frame);
    }
    for (const Reminder& reminder : reminders) {
        // The kind of a reminder is read from words in its title and decides only icon and tint.
        // Debt is tested first, so a title with both words is shown as debt; a title with neither
        // gets the bell.
        const bool debt = reminder.title.contains(QStringLiteral("بدهی"));
        const bool stock = !debt && reminder.title.contains(QStringLiteral("کاهش"));
        auto [frame, row] = cardFrame(debt    ? QStringLiteral("payments")
                                      : stock ? QStringLiteral("inventory_2")
                                              : QStringLiteral("notifications"),
                                      debt    ? colors.warning
                                      : stock ? colors.primary
                                              : colors.reminderDot);
        auto* texts = new QVBoxLayout;
        texts->addWidget(bold(reminder.title, 14, frame));
        auto* description = new QLabel(reminder.description, frame);
        description->setWordWrap(true);
        texts->addWidget(description);
        row->addLayout(texts, 1);
        // Other reminders are shown without buttons, so editing and deleting can be started from
        // the list only for those that pass this test.
        if (calendarevents::isOwnReminder(reminder)) {
            auto* edit = iconButton(frame, QStringLiteral("edit"), QStringLiteral("ویرایش"), false);
            connect(edit, &QToolButton::clicked, this,
                    [this, reminder] { addOrEditReminder(reminder); });
            row->addWidget(edit);
            auto* remove = iconButton(frame, QStringLiteral("delete"), QStringLiteral("حذف"), true);
            connect(remove, &QToolButton::clicked, this,
                    [this, reminder] { deleteReminder(reminder); });
            row->addWidget(remove);
        }
        _listLayout->addWidget(frame);
    }
    _listLayout->addStretch(1);
}

// Checks the connection first, then the title; the description may be empty. True means that the
// message has been sent, not that the reminder is stored: the list changes when the approving
// event arrives.
bool FullCalendarPage::saveReminder(const std::optional<Reminder>& reminder, const QString& title,
                                    const QString& description) {
    if (!managementPorts().online(this)) {
        showError(this, QStringLiteral("ارتباط با سرور قطع می‌باشد"), 4);
        return false;
    }
    if (title.trimmed().isEmpty()) {
        showError(this, QStringLiteral("لطفاً عنوان را وارد کنید"), 3);
        return false;
    }
    // Read once, so that the day, the time of day and the creation moment in the message come from
    // the same instant.
    const QDateTime now = _db.clock().now();
    const QDate day = _selectedDay.isValid() ? _selectedDay : now.date();
    // A new reminder gets the selected day with the present time of day: with the 20th selected at
    // 14:30 it is set for the 20th at 14:30. For an edit no date is passed along, only the stored
    // reminder and the new texts.
    const QString message =
        reminder ? calendarevents::updateMessage(*reminder, title, description)
                 : calendarevents::addMessage(title, description, QDateTime(day, now.time()), now);
    managementPorts().bus().invoke(busevent::sendMessage, {{"message", message}});
    return true;
}

// One dialog serves both uses; whether a reminder is given decides the title, the filled-in texts
// and the date shown. It opens without blocking and deletes itself on closing.
void FullCalendarPage::addOrEditReminder(const std::optional<Reminder>& reminder) {
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLayoutDirection(Qt::RightToLeft);
    dialog->setWindowTitle(reminder ? QStringLiteral("ویرایش یادآوری")
                                    : QStringLiteral("افزودن یادآوری"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(bold(dialog->windowTitle(), 16, dialog));
    auto* title = new QLineEdit(dialog);
    title->setObjectName(QStringLiteral("reminderTitle"));
    title->setPlaceholderText(QStringLiteral("مثال: تماس با مشتری، تسویه حساب..."));
    auto* description = new QPlainTextEdit(dialog);
    description->setPlaceholderText(QStringLiteral("توضیحات تکمیلی را بنویسید..."));
    description->setMaximumHeight(90);
    if (reminder) {
        title->setText(reminder->title);
        description->setPlainText(reminder->description);
    }
    layout->addWidget(new QLabel(QStringLiteral("عنوان یادآوری"), dialog));
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("توضیحات (اختیاری)"), dialog));
    layout->addWidget(description);
    // For display only, as the dialog has no date field. An edit shows the stored date, or today
    // if that cannot be read; a new reminder shows the selected day.
    const QDate day = reminder ? datetext::readStoredDate(reminder->date).value_or(today(_db))
                               : (_selectedDay.isValid() ? _selectedDay : today(_db));
    layout->addWidget(new QLabel(QStringLiteral("تاریخ: ") + jalaliLong(day), dialog));
    auto* buttons = new QDialogButtonBox(dialog);
    auto* save = buttons->addButton(QStringLiteral("ذخیره یادآوری"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("انصراف"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The save button is handled through its own click, and the box's accepted signal is left
    // unconnected, so a refused save keeps the dialog open with the typed text. The reminder is
    // captured by copy because the argument may be gone by the time of the click.
    connect(save, &QPushButton::clicked, dialog, [this, dialog, title, description, reminder] {
        if (saveReminder(reminder, title->text(), description->toPlainText())) {
            dialog->accept();
        }
    });
    layout->addWidget(buttons);
    dialog->open();
}

// Only sends the request. The card stays in the list until the deletion event has come in and
// caused a reload.
void FullCalendarPage::deleteReminder(const Reminder& reminder) {
    if (!managementPorts().online(this)) {
        showError(this, QStringLiteral("ارتباط با سرور قطع می‌باشد"), 4);
        return;
    }
    managementPorts().bus().invoke(
        busevent::sendMessage,
        {{"message", calendarevents::deleteMessage(reminder.id.value_or(0))}});
}

void FullCalendarPage::_confirmDeleteCheck(const StoreCheck& check) {
    // A cheque is part of its purchase: the bin deletes the registered purchase itself.
    if (!accessgate::allow(this, GatedAction::CalendarChequeDelete)) {
        return;
    }
    // Copied before the question opens: the cheque belongs to the click handler of a card, and a
    // reload during the question can delete that card along with its handler.
    const qint64 checkId = check.id;
    ChoiceQuestion question;
    question.title = QStringLiteral("حذف فاکتور خرید");
    question.text =
        QStringLiteral(
            "با حذف این چک، فاکتور خرید «%1» با همه اقلام و چک آن از همه دستگاه‌های فروشگاه حذف می‌شود. آیا مطمئن هستید؟")
            .arg(check.factorCode);
    question.buttons = {{QStringLiteral("حذف فاکتور خرید"), ChoiceQuestion::Role::accept},
                        {QStringLiteral("انصراف"), ChoiceQuestion::Role::cancel}};
    // The page can be destroyed while the question waits for its answer, so it is checked before
    // the call. Answer 0 is the first button in the list, the deleting one; any other result
    // leaves the cheque alone.
    QPointer<FullCalendarPage> self(this);
    if (askChoice(this, question) == 0 && self) {
        deleteCheck(checkId);
    }
}

void FullCalendarPage::deleteCheck(qint64 checkId) {
    // The record lives on the server and every device: it is deleted there, and this page
    // reloads when the deletion's broadcast has been applied.
    if (!accessgate::allow(this, GatedAction::CalendarChequeDelete)) {
        return;
    }
    if (!managementPorts().online(this)) {
        showError(this, QStringLiteral("ارتباط با سرور قطع می‌باشد"), 4);
        return;
    }
    managementPorts().bus().invoke(
        busevent::sendMessage,
        {{"message",
          orderedJsonObject({{QStringLiteral("checkId"), checkId},
                             {QStringLiteral("type"), QStringLiteral("deleteCheck")}})}});
}
