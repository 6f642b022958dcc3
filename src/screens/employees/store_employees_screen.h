#pragma once

#include <QDate>
#include <QList>
#include <QVariantMap>
#include <QWidget>

#include <functional>

#include "bus/safe_background_service.h"
#include "db/db.h"
#include "db/staff_store.h"
#include "platform/clock.h"
#include "screens/employees/staff_records.h"

class DB;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

// The staff page: a summary of the previous Jalali month above three tabs (employees,
// attendance, payroll). It only reads the staff tables; changes go to the server and the page
// reloads when their broadcast has been applied.
class StoreEmployeesScreen : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::function<QDate()> today = [] { return Clock::system().now().date(); };
        int pageDelayMilliseconds = 600;  // before a list shows 10 more rows
    };

    explicit StoreEmployeesScreen(DB& db, QWidget* parent = nullptr);
    StoreEmployeesScreen(DB& db, Options options, QWidget* parent = nullptr);

    void loadDashboardData();

    bool isLoading() const { return _isLoading; }
    const staff::Summary& summary() const { return _summary; }
    const StaffTables& tables() const { return _tables; }
    int currentTab() const;
    void setCurrentTab(int tab);
    // Rows shown in a tab's list (0 employees, 1 attendance, 2 payroll).
    int visibleRows(int tab) const { return _lists[tab].visible; }
    int builtCards(int tab) const;
    QScrollArea* listArea(int tab) const { return _lists[tab].area; }
    QPushButton* actionButton() const { return _fab; }
    QWidget* summaryCards() const { return _summaryCards; }
    void loadMore(int tab);

    // The per-employee sheets and the slip details.
    void showAttendanceSheet(qint64 employeeId, const QString& name);
    void showAdvancesSheet(qint64 employeeId, const QString& name);
    void showSalarySlipsSheet(qint64 employeeId, const QString& name);
    void showSalarySlipDetailsSheet(const QVariantMap& slip);

    QString employeeName(const QVariant& employeeId) const;

signals:
    void loaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct List {
        QScrollArea* area = nullptr;
        QVBoxLayout* layout = nullptr;
        int visible = 10;
        bool loadingMore = false;
    };

    void _build();
    void _applyTables(StaffTables tables, const staff::Summary& summary);
    void _rebuildSummary();
    void _rebuildList(int tab);
    void _fillShortList(int tab);
    int _rowCount(int tab) const;
    QWidget* _employeeCard(const QVariantMap& employee, QWidget* parent);
    QWidget* _attendanceCard(const QVariantMap& record, QWidget* parent);
    QWidget* _slipCard(const QVariantMap& slip, QWidget* parent);
    void _openForm();
    // A sheet listing `rows` one card each (all at once), or `emptyText` when there are none.
    void _openRowsSheet(const QString& title, const QList<QVariantMap>& rows,
                        const QString& emptyText,
                        const std::function<QWidget*(const QVariantMap&, QWidget*)>& rowCard);
    void _placeFab();
    void _restyle();

    DB& _db;
    Options _options;
    StaffTables _tables;
    staff::Summary _summary;
    bool _isLoading = true;
    bool _reportExpanded = true;
    int _loadGeneration = 0;
    QTabBar* _tabs = nullptr;
    QStackedWidget* _stack = nullptr;
    QStackedWidget* _body = nullptr;
    QWidget* _summaryCards = nullptr;
    QLabel* _summaryArrow = nullptr;
    QList<QLabel*> _cardValues;
    QList<QLabel*> _cardTitles;
    QList<QLabel*> _cardSubtitles;
    List _lists[3];
    QPushButton* _fab = nullptr;
    BusSubscription _subscription;
};
