#pragma once

#include <QDate>
#include <QWidget>

#include <optional>

#include "services/profit_loss_service.h"

class DB;
class DashboardBody;
class DashboardLoadingView;
class ExpenseBreakdownTab;
class FigureRowList;
class ProfitLossStatementTab;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
class QVBoxLayout;

// The live profit-and-loss page: the statement of a period or of a range of Jalali days, reloaded
// every 30 s while the period is today and no range is set. A load supersedes the read under way;
// only the latest load's statement is shown.
class ProfitLossDashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProfitLossDashboardScreen(DB& db, QWidget* parent = nullptr);
    ~ProfitLossDashboardScreen() override;

    // The live reload's interval (30 s; tests shorten it).
    static void setLiveIntervalMilliseconds(int milliseconds);

    AnalyticsPeriod selectedPeriod() const { return _selectedPeriod; }
    bool isLoading() const { return _isLoading; }
    // The last load could not read the statement; the page says so instead of showing zeros.
    bool readFailed() const { return _readFailed; }
    bool isLive() const;
    int loadCount() const { return _loadCount; }
    const ProfitLossStatement& statement() const { return _statement; }
    QTabWidget* tabs() const { return _tabs; }

    void selectPeriod(AnalyticsPeriod period);
    void setCustomRange(const QDate& start, const QDate& end);
    void loadStatement(bool isSilent = false);
    // The copyable summary dialog; "کپی متن" puts the text on the clipboard.
    void showPrintStatementDialog();
    void openAddNewExpenseModal();

private:
    void _setupLiveTimer();
    void _openCustomDateRangePicker();
    void _render();
    void _buildTabs();
    void _showDailyTrend();
    void _showCategories();
    // Puts `page` at `index` of the tabs in place of the one there, keeping the open tab.
    void _placeTab(int index, QWidget* page);

    DB& _db;
    AnalyticsPeriod _selectedPeriod = AnalyticsPeriod::today;
    std::optional<QDate> _customStart;
    std::optional<QDate> _customEnd;
    bool _isLoading = true;
    bool _readFailed = false;
    // A read is under way; a quiet reload asked meanwhile runs once it has answered, so a stream
    // of sales never keeps superseding the read that would show them.
    bool _reading = false;
    bool _readAgain = false;
    int _generation = 0;
    int _loadCount = 0;
    // The latest load's claim on its read, superseded by the next load and by the page's end.
    ReadTicketPtr _ticket = std::make_shared<ReadTicket>();
    ProfitLossStatement _statement = ProfitLossStatement::empty(AnalyticsPeriod::today);
    QTimer* _liveTimer = nullptr;
    QList<QPushButton*> _chips;
    QPushButton* _rangeChip = nullptr;
    DashboardBody* _body = nullptr;
    DashboardLoadingView* _loadingView = nullptr;
    QTabWidget* _tabs = nullptr;
    // The tabs' pages, built at the first statement shown and written by every one after it.
    ProfitLossStatementTab* _statementPage = nullptr;
    FigureRowList* _dailyList = nullptr;
    QWidget* _dailyEmpty = nullptr;
    ExpenseBreakdownTab* _expensesPage = nullptr;
    FigureRowList* _categoryList = nullptr;
    QWidget* _categoryEmpty = nullptr;
};
