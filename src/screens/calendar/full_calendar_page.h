#pragma once

#include <QCalendarWidget>
#include <QDate>
#include <QWidget>

#include <optional>

#include "bus/safe_background_service.h"
#include "services/calendar_events.h"

class DB;
class QLabel;
class QVBoxLayout;

// The month view of the calendar page: Jalali months, weeks from Saturday, each day cell drawn
// with its Jalali number and a dot for purchase records (amber) and for reminders (indigo).
class JalaliMonthView : public QCalendarWidget {
    Q_OBJECT
public:
    explicit JalaliMonthView(QWidget* parent = nullptr);
    void setMarkers(QSet<QDate> cheques, QSet<QDate> reminders);
    void setToday(const QDate& today) { _today = today; }

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;

private:
    QSet<QDate> _cheques;
    QSet<QDate> _reminders;
    QDate _today;
};

// The store owner's month calendar (side-bar page 15): purchase records by due day, the owner's
// reminders (added, edited and deleted through the server), the credit sales of the shown days
// and the products running low. The month is read on a worker; only the latest read is taken.
class FullCalendarPage : public QWidget {
    Q_OBJECT
public:
    explicit FullCalendarPage(DB& db, QWidget* parent = nullptr);

    JalaliMonthView* monthView() const { return _view; }
    QDate selectedDay() const { return _selectedDay; }
    bool isLoading() const { return _loading; }
    const CalendarEvents& events() const { return _events; }
    calendarevents::Days loadedDays() const { return _days; }

    void selectDay(const QDate& day);
    void goToToday();
    // Reads the shown month again.
    void reload();
    // The reminder dialog; none adds a reminder for the selected day.
    void addOrEditReminder(const std::optional<Reminder>& reminder = std::nullopt);
    // Sends what the dialog holds; false (with its message) when refused.
    bool saveReminder(const std::optional<Reminder>& reminder, const QString& title,
                      const QString& description);
    void deleteReminder(const Reminder& reminder);
    // Deletes a purchase record through the server, as its detail does.
    void deleteCheck(qint64 checkId);

private:
    void _loadPage(int jalaliYear, int jalaliMonth);
    void _renderTitle();
    void _renderList();
    void _confirmDeleteCheck(const StoreCheck& check);

    DB& _db;
    QLabel* _title = nullptr;
    JalaliMonthView* _view = nullptr;
    QVBoxLayout* _listLayout = nullptr;
    QDate _selectedDay;
    bool _loading = true;
    int _generation = 0;
    calendarevents::Days _days;
    CalendarEvents _events;
    BusSubscription _added;
    BusSubscription _updated;
    BusSubscription _deleted;
    BusSubscription _checkDeleted;
};
