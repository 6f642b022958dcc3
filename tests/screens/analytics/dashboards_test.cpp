#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QThreadPool>
#include <QToolButton>
#include <QAbstractButton>
#include <QtTest>

#include <functional>
#include <memory>

#include "components/custom_modal_bottom_sheet.h"
#include "components/jalali_date_range_picker.h"
#include "db/db.h"
#include "route/navigator.h"
#include "screens/analytics/analytics_dashboard_screen.h"
#include "screens/analytics/figure_row_list.h"
#include "screens/analytics/inventory_alerts_sheet.h"
#include "screens/analytics/management_openers.h"
#include "screens/analytics/profit_loss_dashboard_screen.h"
#include "screens/components/management_ports.h"
#include "support/recording_access_gate.h"
#include "support/test_env.h"
#include "theme/app_theme.h"

#include <QGlyphRun>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>

// The analytics and profit-and-loss pages and the stock-alerts sheet on small stores: loading
// then figures, the live reload and its stop, best-seller paging, the peak hour, the filter
// cards, the copied statement, the report access check, the reads kept off the shared pool and
// the days and categories painted as rows.
class DashboardsTest : public QObject {
    Q_OBJECT
    FlagAnswer _reports = FlagAnswer::Granted;
    RecordingAccessGate _gate;

private slots:
    void initTestCase() {
        _gate.answer = [this](AccessFlag) { return _reports; };
    }
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("dashboards"))));
        _reports = FlagAnswer::Granted;
    }
    void cleanup() { DB::instance().close(); }

    void liveReloadOnlyForToday();
    void customRangeChosenInOnePicker();
    void copiedStatement();
    void bestSellersPageOn();
    void peakHourPrefersTheLaterTie();
    void hourLabelsUseOneKindOfDigits_data();
    void hourLabelsUseOneKindOfDigits();
    void alertFilterCardsToggle();
    void reportsNeedTheirAccess();
    void unreadableFiguresAreNotShownAsZeros_data();
    void unreadableFiguresAreNotShownAsZeros();
    void ratiosReadWithTheirSignAndBase_data();
    void ratiosReadWithTheirSignAndBase();
    void deductionsKeepTheirMinusBeforeTheDigits();
    void grossProfitNoteReadsALossAsALoss_data();
    void grossProfitNoteReadsALossAsALoss();
    void pagesLeaveTheSharedPoolToOthers();
    void dailyTrendIsPaintedRows();
    void reloadedPageShowsWhatAFreshPageShows_data();
    void reloadedPageShowsWhatAFreshPageShows();
    void writtenTabsGiveEveryButtonItsHeight();
    void stockTileWritesItsCountAsAQuantity_data();
    void stockTileWritesItsCountAsAQuantity();
};

namespace {

void addInvoice(qint64 id, const QString& date, const QString& time, qint64 finalPrice,
                const QString& lines = QStringLiteral("[]")) {
    QVERIFY(DB::instance().exec(
        QStringLiteral("INSERT INTO StoreMainInvoices (id, off, phone, paymentItems, date, time, "
                       "allOrders, debt, hasDebt, finalPrice, remindPrice) VALUES "
                       "(?, 0, '', '{}', ?, ?, ?, 0, 0, ?, 0)"),
        {id, date, time, lines, finalPrice}));
}

QString today() {
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

void DashboardsTest::liveReloadOnlyForToday() {
    addInvoice(1, today(), "10:00", 5000);
    ProfitLossDashboardScreen::setLiveIntervalMilliseconds(50);
    ProfitLossDashboardScreen page(DB::instance());
    QVERIFY(page.isLoading());
    QTRY_VERIFY(!page.isLoading());
    QCOMPARE(page.statement().netRevenue, 5000.0);
    QVERIFY(page.isLive());
    // The timer reloads silently: the figures stay on screen.
    const int loads = page.loadCount();
    QTRY_VERIFY(page.loadCount() > loads);
    QVERIFY(!page.isLoading() || page.loadCount() == loads + 1);
    page.selectPeriod(AnalyticsPeriod::yesterday);
    QVERIFY(!page.isLive());
    QTRY_VERIFY(!page.isLoading());
    QCOMPARE(page.statement().netRevenue, 0.0);
    page.setCustomRange(QDate::currentDate(), QDate::currentDate());
    QVERIFY(!page.isLive());
    QTRY_VERIFY(!page.isLoading());
    QCOMPARE(page.statement().netRevenue, 5000.0);
    page.selectPeriod(AnalyticsPeriod::today);  // clears the range, live again
    QVERIFY(page.isLive());
    ProfitLossDashboardScreen::setLiveIntervalMilliseconds(30'000);
}

// The range chip asks for both days in one picker; the statement then covers only them.
void DashboardsTest::customRangeChosenInOnePicker() {
    addInvoice(1, QStringLiteral("2024-03-10"), "10:00", 7000);
    addInvoice(2, QStringLiteral("2024-03-20"), "10:00", 3000);
    QWidget window;
    window.resize(1200, 800);
    auto* page = new ProfitLossDashboardScreen(DB::instance(), &window);
    page->resize(window.size());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!page->isLoading());
    auto* chip = page->findChild<QPushButton*>(QStringLiteral("customRangeChip"));
    QVERIFY(chip);
    chip->click();
    JalaliDateRangePicker* picker = nullptr;
    QTRY_VERIFY((picker = window.findChild<JalaliDateRangePicker*>()) != nullptr);
    picker->startField()->setText(QStringLiteral("۱۴۰۲/۱۲/۲۰"));  // 2024-03-10
    picker->endField()->setText(QStringLiteral("1402/12/25"));
    picker->confirmButton()->click();
    QTRY_VERIFY(!page->isLoading());
    QTRY_COMPARE(page->statement().netRevenue, 7000.0);
    QVERIFY(!page->isLive());
    QVERIFY(chip->isChecked());
}

void DashboardsTest::copiedStatement() {
    ProfitLossDashboardScreen page(DB::instance());
    QTRY_VERIFY(!page.isLoading());
    page.showPrintStatementDialog();
    auto* copy = page.findChild<QPushButton*>(QStringLiteral("copyStatement"));
    QVERIFY(copy);
    copy->click();
    QCOMPARE(QApplication::clipboard()->text(), ProfitLossService::summaryText(page.statement()));
    QCOMPARE(QApplication::clipboard()->text().count(u'\n'), 13);
}

void DashboardsTest::bestSellersPageOn() {
    QString lines = QStringLiteral("[");
    for (int id = 1; id <= 16; ++id) {
        lines += QStringLiteral(R"(%1{"productId":%2,"name":"p%2","count":1,"basePrice":%2})")
                     .arg(id == 1 ? "" : ",")
                     .arg(id);
    }
    lines += u']';
    addInvoice(1, today(), "10:00", 100, lines);
    AnalyticsDashboardScreen page(DB::instance());
    QTRY_VERIFY(!page.isLoading());
    QCOMPARE(page.selectedPeriod(), AnalyticsPeriod::last7Days);
    QCOMPARE(page.topProducts().size(), 15);
    QVERIFY(page.hasMoreProducts());
    page.loadMoreTopProducts();
    QTRY_COMPARE(page.topProducts().size(), 16);
    QVERIFY(!page.hasMoreProducts());
    // A chip already chosen loads nothing.
    const int loads = page.loadCount();
    page.changePeriod(AnalyticsPeriod::last7Days);
    QCOMPARE(page.loadCount(), loads);
}

void DashboardsTest::peakHourPrefersTheLaterTie() {
    QList<HourlySalesInsight> hours;
    for (int h = 0; h < 24; ++h) {
        hours.append({h, QString(), 0, 0});
    }
    hours[7].sales = 900;  // before 8:00, never shown
    QCOMPARE(AnalyticsDashboardScreen::peakHour(hours), -1);
    hours[9].sales = 300;
    hours[14].sales = 300;
    QCOMPARE(AnalyticsDashboardScreen::peakHour(hours), 14);
}

void DashboardsTest::hourLabelsUseOneKindOfDigits_data() {
    QTest::addColumn<QString>("saleTime");
    QTest::addColumn<QString>("shownHour");
    QTest::newRow("a morning hour, its leading zero kept")
        << QStringLiteral("09:30") << QStringLiteral("09:00");
    QTest::newRow("an hour written without its zero")
        << QStringLiteral("9:05") << QStringLiteral("09:00");
    QTest::newRow("the last hour") << QStringLiteral("23:59") << QStringLiteral("23:00");
}

// An hour read "09:۰۰": Latin hours beside Persian minutes. Every hour of the peak card, its badge
// included, is written in the digits of the amounts beside it.
void DashboardsTest::hourLabelsUseOneKindOfDigits() {
    QFETCH(QString, saleTime);
    QFETCH(QString, shownHour);
    addInvoice(1, today(), saleTime, 12000);
    AnalyticsDashboardScreen page(DB::instance());
    page.changePeriod(AnalyticsPeriod::today);
    QTRY_VERIFY(!page.isLoading());
    auto* badge = page.findChild<QLabel*>(QStringLiteral("peakBadge"));
    QVERIFY(badge);
    QCOMPARE(badge->text(), QStringLiteral("اوج شلوغی: ساعت ") + shownHour);
    const QList<QLabel*> labels = badge->parentWidget()->findChildren<QLabel*>();
    const auto shows = [&labels](const QString& text) {
        return std::any_of(labels.begin(), labels.end(),
                           [&text](const QLabel* l) { return l->text() == text; });
    };
    QVERIFY(shows(shownHour));
    QVERIFY(shows(QStringLiteral("08:00")));  // an hour without sales
    for (const QLabel* label : labels) {
        const QString text = label->text();
        const bool persian = std::any_of(text.begin(), text.end(), [](QChar c) {
            return c >= QChar(0x06F0) && c <= QChar(0x06F9);
        });
        QVERIFY2(!persian, qPrintable(text));
    }
}

void DashboardsTest::alertFilterCardsToggle() {
    QVERIFY(DB::instance().exec(
        "INSERT INTO StoreProducts (id, name, items, count, pCount, unit, expired, price, off, "
        "productionPrice, finalPrice, saleCount, pSaleCount, kID, image, category) VALUES (1, 'شیر', '', 0, 0, 'عدد', '', 10, 0, 5, 10, 0, 0, '', '', 'لبنیات'), (2, 'نان', '', 3, 0, 'عدد', '', 10, 0, 5, 10, 0, 0, '', '', 'نانوایی')"));
    InventoryAlertsSheet sheet;
    QTRY_VERIFY(!sheet.isLoading());
    QCOMPARE(sheet.items().size(), 2);
    sheet.tapFilter(QStringLiteral("critical"));
    QCOMPARE(sheet.filteredItems().size(), 1);
    sheet.tapFilter(QStringLiteral("critical"));
    QCOMPARE(sheet.filter(), QStringLiteral("all"));
    // A search finds a product by its category; blanks alone are no search.
    sheet.searchField()->setText(QStringLiteral("نانوا"));
    QCOMPARE(sheet.filteredItems().size(), 1);
    sheet.searchField()->setText(QStringLiteral("   "));
    QCOMPARE(sheet.filteredItems().size(), 2);
    QVERIFY(!sheet.hasMore());
}

void DashboardsTest::reportsNeedTheirAccess() {
    QWidget window;
    window.resize(1000, 700);
    Navigator navigator(&window);
    navigator.resize(window.size());
    auto* home = new QWidget;
    navigator.push(QStringLiteral("home"), home);
    window.show();
    _reports = FlagAnswer::Denied;
    openProfitLossDashboard(DB::instance(), home);
    openInventoryAlertsSheet(home, 0.85);
    QCOMPARE(navigator.currentPage(), home);
    QVERIFY(CustomModalBottomSheet::openSheets(&window).isEmpty());
    _reports = FlagAnswer::Granted;
    openProfitLossDashboard(DB::instance(), home);
    QVERIFY(qobject_cast<ProfitLossDashboardScreen*>(navigator.currentPage()));
}

void DashboardsTest::unreadableFiguresAreNotShownAsZeros_data() {
    QTest::addColumn<bool>("profitAndLoss");
    QTest::addColumn<QString>("table");  // renamed away, so the page's read fails
    QTest::newRow("analytics: sales") << false << "StoreMainInvoices";
    QTest::newRow("analytics: stock") << false << "StoreProducts";
    QTest::newRow("profit and loss: sales") << true << "StoreMainInvoices";
    QTest::newRow("profit and loss: salaries") << true << "EmployeeSalarySlips";
}

void DashboardsTest::unreadableFiguresAreNotShownAsZeros() {
    QFETCH(bool, profitAndLoss);
    QFETCH(QString, table);
    addInvoice(1, today(), "10:00", 5000);
    QVERIFY(DB::instance().exec(QStringLiteral("ALTER TABLE ") + table +
                                QStringLiteral(" RENAME TO Unreadable")));
    std::unique_ptr<QWidget> page;
    std::function<bool()> loading;
    std::function<bool()> failed;
    if (profitAndLoss) {
        auto* p = new ProfitLossDashboardScreen(DB::instance());
        page.reset(p);
        loading = [p] { return p->isLoading(); };
        failed = [p] { return p->readFailed(); };
    } else {
        auto* p = new AnalyticsDashboardScreen(DB::instance());
        page.reset(p);
        loading = [p] { return p->isLoading(); };
        failed = [p] { return p->readFailed(); };
    }
    QTRY_VERIFY(!loading());
    QVERIFY(failed());
    auto* notice = page->findChild<QLabel*>(QStringLiteral("figuresUnreadable"));
    QVERIFY(notice != nullptr);
    QCOMPARE(notice->text(), QStringLiteral("خواندن ارقام ممکن نشد"));
    auto* body = qobject_cast<QStackedWidget*>(notice->parentWidget());
    QVERIFY(body != nullptr);
    QCOMPARE(body->currentWidget(), notice);
    QCOMPARE(page->findChild<QTabWidget*>()->count(), 0);  // no tab of zero figures was built

    // Once the table is back, a reload shows the figures again.
    QVERIFY(DB::instance().exec(QStringLiteral("ALTER TABLE Unreadable RENAME TO ") + table));
    if (profitAndLoss) {
        static_cast<ProfitLossDashboardScreen*>(page.get())->loadStatement();
    } else {
        static_cast<AnalyticsDashboardScreen*>(page.get())->loadAllAnalytics();
    }
    QTRY_VERIFY(!loading());
    QVERIFY(!failed());
    QVERIFY(body->currentWidget() != notice);
}

void DashboardsTest::ratiosReadWithTheirSignAndBase_data() {
    QTest::addColumn<qint64>("sales");
    QTest::addColumn<qint64>("expense");
    QTest::addColumn<QString>("caption");  // the line is found by its caption
    QTest::addColumn<QString>("expected");
    const QString lre = QChar(0x202A);
    const QString pdf = QChar(0x202C);
    const QString zero = lre + u'0' + pdf;
    // Thousands grouped, and the percent sign inside the number's left-to-right run: outside it,
    // right-to-left text put the sign on the far side of the digits ("%26413.1").
    QTest::newRow("expenses far above sales")
        << qint64(94650) << qint64(25000000) << QStringLiteral("حقوق: ")
        << QStringLiteral("حقوق: ") + zero + QStringLiteral(" ت (") + lre +
               QStringLiteral("26,413.1%") + pdf + QStringLiteral(" فروش)");
    QTest::newRow("a small share")
        << qint64(200000) << qint64(1234) << QStringLiteral("حقوق: ")
        << QStringLiteral("حقوق: ") + zero + QStringLiteral(" ت (") + lre + QStringLiteral("0.6%") +
               pdf + QStringLiteral(" فروش)");
    QTest::newRow("a loss keeps its minus before the digits")
        << qint64(100000) << qint64(112500) << QStringLiteral("حاشیه سود: ")
        << QStringLiteral("حاشیه سود: ") + lre + QStringLiteral("-12.5%") + pdf;
    // With no sales a share of sales is no number at all, not "0.0%" beside a real expense.
    QTest::newRow("no sales: no share of them")
        << qint64(0) << qint64(1000) << QStringLiteral("حقوق: ")
        << QStringLiteral("حقوق: ") + zero + QStringLiteral(" ت (— فروش)");
    QTest::newRow("no sales: no margin")
        << qint64(0) << qint64(1000) << QStringLiteral("حاشیه سود: ")
        << QStringLiteral("حاشیه سود: —");
}

void DashboardsTest::ratiosReadWithTheirSignAndBase() {
    QFETCH(qint64, sales);
    QFETCH(qint64, expense);
    QFETCH(QString, caption);
    QFETCH(QString, expected);
    if (sales > 0) {
        addInvoice(1, today(), "10:00", sales);
    }
    QVERIFY(DB::instance().exec(
        QStringLiteral("INSERT INTO Expenses (id, name, date, price) VALUES (1, 'اجاره', ?, ?)"),
        {today(), QString::number(expense)}));
    ProfitLossDashboardScreen page(DB::instance());
    QTRY_VERIFY(!page.isLoading());
    QString shown;
    for (const QLabel* line : page.findChildren<QLabel*>()) {
        if (line->text().startsWith(caption)) {
            shown = line->text();
            break;
        }
    }
    QCOMPARE(shown, expected);
}

// The breakdown writes costs and discounts as deductions, "- 850 تومان". In a right-to-left line
// the minus went to the digits' right ("850 -"), read as a sign after the number; it stays at
// their left, where a minus of Latin digits is written.
void DashboardsTest::deductionsKeepTheirMinusBeforeTheDigits() {
    addInvoice(1, today(), "10:00", 12000);
    AnalyticsDashboardScreen page(DB::instance());
    page.changePeriod(AnalyticsPeriod::today);
    QTRY_VERIFY(!page.isLoading());
    int deductions = 0;
    for (const QLabel* label : page.findChildren<QLabel*>()) {
        const QString text = label->text();
        const qsizetype minus = text.indexOf(QStringLiteral("- "));
        if (minus < 0 || !text.endsWith(QStringLiteral(" تومان"))) {
            continue;
        }
        ++deductions;
        QTextLayout layout(text, label->font());
        QTextOption option;
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(400);
        layout.endLayout();
        const qsizetype digit = text.indexOf(QRegularExpression(QStringLiteral("[0-9]")));
        QVERIFY(digit > minus);
        // Where the minus and the first digit are drawn.
        const auto drawnAt = [&layout](qsizetype at) {
            const QList<QGlyphRun> runs = layout.glyphRuns(int(at), 1);
            return runs.isEmpty() ? -1.0 : runs.first().boundingRect().center().x();
        };
        const qreal minusX = drawnAt(minus);
        const qreal digitX = drawnAt(digit);
        QVERIFY(minusX >= 0 && digitX >= 0);
        QVERIFY2(minusX < digitX, qPrintable(text));
    }
    QCOMPARE(deductions, 2);  // the cost of goods and the discounts
}

void DashboardsTest::grossProfitNoteReadsALossAsALoss_data() {
    QTest::addColumn<qint64>("cost");
    QTest::addColumn<bool>("loss");
    QTest::newRow("a profit") << qint64(600) << false;
    // A loss was written in the profit's green.
    QTest::newRow("a loss") << qint64(5000) << true;
}

// The gross-profit card's margin line, for one sale of 1000 toman that cost `cost`.
void DashboardsTest::grossProfitNoteReadsALossAsALoss() {
    QFETCH(qint64, cost);
    QFETCH(bool, loss);
    addInvoice(
        1, today(), "10:00", 1000,
        QStringLiteral(R"([{"productId":1,"count":1,"basePrice":1000,"productionPrice":%1}])")
            .arg(cost));
    AnalyticsDashboardScreen page(DB::instance());
    page.changePeriod(AnalyticsPeriod::today);
    QTRY_VERIFY(!page.isLoading());
    const ThemeColors& colours = AppTheme::current().colors;
    const QLabel* note = nullptr;
    for (const QLabel* label : page.findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("حاشیه سود: ")) &&
            label->text().endsWith(QStringLiteral("٪ از فروش خالص"))) {
            note = label;
            break;
        }
    }
    QVERIFY(note);
    const QString sheet = note->styleSheet();
    QCOMPARE(sheet.contains(colours.danger.name()), loss);
    QCOMPARE(sheet.contains(colours.success.name()), !loss);
}

// Periods switched back and forth on both pages: their reads wait on their own thread, each load
// superseding the one before, and never take the shared pool that home's figures, a search or a
// list read on. The latest choice is what both show.
void DashboardsTest::pagesLeaveTheSharedPoolToOthers() {
    addInvoice(1, today(), "10:00", 12000);
    addInvoice(2, "2020-01-05", "10:00", 3000);
    QThreadPool::globalInstance()->waitForDone();
    AnalyticsDashboardScreen analytics(DB::instance());
    ProfitLossDashboardScreen profitLoss(DB::instance());
    for (const AnalyticsPeriod period : {AnalyticsPeriod::allTime, AnalyticsPeriod::last30Days,
                                         AnalyticsPeriod::today, AnalyticsPeriod::allTime}) {
        analytics.changePeriod(period);
        profitLoss.selectPeriod(period);
        QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
    }
    QTRY_VERIFY(!analytics.isLoading() && !profitLoss.isLoading());
    QVERIFY(!analytics.readFailed() && !profitLoss.readFailed());
    QCOMPARE(analytics.summary().invoiceCount, 2);
    QCOMPARE(profitLoss.statement().invoiceCount, 2);
}

// The daily and category tabs are lists of painted rows, a row a day or a category, whatever
// their number: no card of labels per row.
void DashboardsTest::dailyTrendIsPaintedRows() {
    for (int day = 0; day < 40; ++day) {
        addInvoice(1 + day, QDate::currentDate().addDays(-day).toString(Qt::ISODate), "10:00",
                   1000 + day,
                   QStringLiteral(R"([{"count":1,"basePrice":%1,"category":"دسته %2"}])")
                       .arg(1000 + day)
                       .arg(day % 7));
    }
    ProfitLossDashboardScreen page(DB::instance());
    page.selectPeriod(AnalyticsPeriod::allTime);
    QTRY_VERIFY(!page.isLoading());
    const ProfitLossStatement& s = page.statement();
    QCOMPARE(s.dailyTrend.size(), 40);
    QCOMPARE(s.categoryProfitability.size(), 7);
    for (const auto& [tab, rows] : {std::pair{1, 40}, std::pair{3, 7}}) {
        auto* list = qobject_cast<FigureRowList*>(page.tabs()->widget(tab));
        QVERIFY(list);
        QCOMPARE(list->model()->rowCount(), rows);
        QVERIFY(list->findChildren<QLabel*>().isEmpty());
    }
    const QAbstractItemModel* days = qobject_cast<FigureRowList*>(page.tabs()->widget(1))->model();
    QCOMPARE(days->index(39, 0).data().toString(), s.dailyTrend.last().label);
    QVERIFY(days->index(39, 0)
                .data(FigureRowList::DetailRole)
                .toString()
                .startsWith(QStringLiteral("فروش: ")));
    const QAbstractItemModel* categories =
        qobject_cast<FigureRowList*>(page.tabs()->widget(3))->model();
    QCOMPARE(categories->index(0, 0).data().toString(), s.categoryProfitability.first().category);
}

namespace {

QString yesterday() {
    return QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
}

// One line of a stored sale.
QString saleLine(int product, int count, int price, int cost, const QString& category) {
    return QStringLiteral(R"({"productId":%1,"name":"کالای %1","count":%2,"basePrice":%3,)"
                          R"("productionPrice":%4,"category":"%5"})")
        .arg(product)
        .arg(count)
        .arg(price)
        .arg(cost)
        .arg(category);
}

// Today: two sales at a profit, an expense, three products, the peak at 14:00. Yesterday: one
// sale at a loss, no expense, one product, the peak at 09:00. Two products short of stock.
void twoDifferentDays() {
    addInvoice(
        1, today(), "10:00", 2500,
        u'[' + saleLine(1, 2, 1000, 600, "لبنیات") + u',' + saleLine(2, 1, 500, 200, "نان") + u']');
    addInvoice(2, today(), "14:00", 3000, u'[' + saleLine(3, 1, 3000, 1000, "نوشیدنی") + u']');
    addInvoice(3, yesterday(), "09:00", 1000, u'[' + saleLine(1, 1, 1000, 5000, "لبنیات") + u']');
    QVERIFY(DB::instance().exec(
        QStringLiteral("INSERT INTO Expenses (id, name, date, price) VALUES (1, 'اجاره', ?, 700)"),
        {today()}));
    QVERIFY(DB::instance().exec(QStringLiteral(
        "INSERT INTO StoreProducts (id, name, items, count, pCount, unit, expired, price, off, "
        "productionPrice, finalPrice, saleCount, pSaleCount, kID, image, category) VALUES "
        "(1, 'شیر', '', 0, 0, 'عدد', '', 10, 0, 5, 10, 0, 0, '', '', 'لبنیات'), "
        "(2, 'نان', '', 3, 0, 'عدد', '', 10, 0, 5, 10, 0, 0, '', '', 'نان')")));
}

// What happens on the shown day between two loads: a sale in the evening, and the first
// product's stock counted again (its alert changes from out of stock to short).
void laterOn(const QString& day) {
    addInvoice(4, day, "20:00", 1500, u'[' + saleLine(2, 3, 500, 100, "نان") + u']');
    QVERIFY(DB::instance().exec(QStringLiteral("UPDATE StoreProducts SET count = 2 WHERE id = 1")));
}

// What each tab of the page shows, tab by tab, in the order it is laid out (top to bottom, then
// by side): the visible labels with their colours and weight, the bars, and every painted row.
QStringList shownTabs(QTabWidget* tabs) {
    QStringList shown;
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QWidget* page = tabs->widget(i);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        shown << QStringLiteral("tab ") + tabs->tabText(i);
        if (const auto* list = qobject_cast<FigureRowList*>(page)) {
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                const QModelIndex at = list->model()->index(row, 0);
                shown << at.data(Qt::AccessibleTextRole).toString() + u'|' +
                             at.data(FigureRowList::GoodRole).toString() + u'|' +
                             at.data(FigureRowList::ShareRole).toString();
            }
        }
        QList<std::pair<QPoint, QString>> placed;
        for (const QLabel* label : page->findChildren<QLabel*>()) {
            if (label->isVisible()) {
                placed.append({label->mapTo(page, QPoint()),
                               label->text() + u'|' + label->styleSheet() + u'|' +
                                   QString::number(label->font().bold())});
            }
        }
        for (const QProgressBar* bar : page->findChildren<QProgressBar*>()) {
            if (bar->isVisible()) {
                placed.append({bar->mapTo(page, QPoint()),
                               QString::number(bar->value()) + u'|' + bar->styleSheet()});
            }
        }
        std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
            return std::pair{a.first.y(), a.first.x()} < std::pair{b.first.y(), b.first.x()};
        });
        for (const auto& [at, text] : placed) {
            shown << text;
        }
    }
    return shown;
}

// The buttons of every tab that the tab's scrolling squeezed below their own height (their text
// then out of sight).
QStringList squeezedButtons(QTabWidget* tabs) {
    QStringList squeezed;
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        for (const QAbstractButton* button : tabs->widget(i)->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button->height() < button->sizeHint().height()) {
                squeezed << tabs->tabText(i) + QStringLiteral(": ") + button->text();
            }
        }
    }
    return squeezed;
}

}  // namespace

void DashboardsTest::reloadedPageShowsWhatAFreshPageShows_data() {
    QTest::addColumn<bool>("profitAndLoss");
    QTest::addColumn<bool>("fromToday");  // else from yesterday
    QTest::addColumn<bool>("toToday");    // the same day: the quiet reload after a sale
    QTest::newRow("profit and loss: from a profit to a loss") << true << true << false;
    QTest::newRow("profit and loss: from a loss to a profit") << true << false << true;
    QTest::newRow("profit and loss: a sale while shown") << true << true << true;
    QTest::newRow("analytics: from three best sellers to one") << false << true << false;
    QTest::newRow("analytics: from one best seller to three") << false << false << true;
    QTest::newRow("analytics: a sale while shown") << false << true << true;
}

// The pages write each load into the widgets of the one before: whatever the first load showed,
// the second shows exactly what a page opened on it shows, tab by tab.
void DashboardsTest::reloadedPageShowsWhatAFreshPageShows() {
    QFETCH(bool, profitAndLoss);
    QFETCH(bool, fromToday);
    QFETCH(bool, toToday);
    ProfitLossDashboardScreen::setLiveIntervalMilliseconds(3'600'000);
    twoDifferentDays();
    const auto periodOf = [](bool isToday) {
        return isToday ? AnalyticsPeriod::today : AnalyticsPeriod::yesterday;
    };
    const auto open = [&](std::unique_ptr<QWidget>& page, bool isToday) {
        if (profitAndLoss) {
            auto* p = new ProfitLossDashboardScreen(DB::instance());
            page.reset(p);
            p->selectPeriod(periodOf(isToday));
            QTRY_VERIFY(!p->isLoading());
        } else {
            auto* p = new AnalyticsDashboardScreen(DB::instance());
            page.reset(p);
            p->changePeriod(periodOf(isToday));
            QTRY_VERIFY(!p->isLoading());
        }
        page->resize(1200, 800);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    };
    const auto tabsOf = [](QWidget* page) { return page->findChild<QTabWidget*>(); };

    std::unique_ptr<QWidget> shown;
    open(shown, fromToday);
    QVERIFY(shown && !QTest::currentTestFailed());
    const QStringList first = shownTabs(tabsOf(shown.get()));
    laterOn(toToday ? today() : yesterday());
    if (profitAndLoss) {
        auto* p = static_cast<ProfitLossDashboardScreen*>(shown.get());
        if (fromToday == toToday) {
            const qint64 before = p->statement().invoiceCount;
            p->loadStatement(true);
            QTRY_VERIFY(p->statement().invoiceCount > before);
        } else {
            p->selectPeriod(periodOf(toToday));
            QTRY_VERIFY(!p->isLoading());
        }
    } else {
        auto* p = static_cast<AnalyticsDashboardScreen*>(shown.get());
        if (fromToday == toToday) {
            const qint64 before = p->summary().invoiceCount;
            p->loadAllAnalytics(true);
            QTRY_VERIFY(p->summary().invoiceCount > before);
        } else {
            p->changePeriod(periodOf(toToday));
            QTRY_VERIFY(!p->isLoading());
        }
    }
    const QStringList reloaded = shownTabs(tabsOf(shown.get()));
    shown.reset();

    std::unique_ptr<QWidget> fresh;
    open(fresh, toToday);
    QVERIFY(fresh && !QTest::currentTestFailed());
    const QStringList expected = shownTabs(tabsOf(fresh.get()));
    QVERIFY(reloaded != first);  // the second load changed what is shown
    QCOMPARE(reloaded, expected);
    ProfitLossDashboardScreen::setLiveIntervalMilliseconds(30'000);
}

// In the window's own look, where a text button may shrink: a page written in place (a sale
// while shown adds hour rows, best sellers, alerts) still gives every button its height, so none
// is squeezed out of sight at the bottom of its tab.
void DashboardsTest::writtenTabsGiveEveryButtonItsHeight() {
    AppTheme::apply(AppTheme::lightTheme());
    twoDifferentDays();
    for (const bool profitAndLoss : {false, true}) {
        std::unique_ptr<QWidget> page;
        if (profitAndLoss) {
            auto* p = new ProfitLossDashboardScreen(DB::instance());
            page.reset(p);
            p->selectPeriod(AnalyticsPeriod::allTime);
            QTRY_VERIFY(!p->isLoading());
        } else {
            auto* p = new AnalyticsDashboardScreen(DB::instance());
            page.reset(p);
            p->changePeriod(AnalyticsPeriod::allTime);
            QTRY_VERIFY(!p->isLoading());
        }
        page->resize(1000, 560);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        auto* tabs = page->findChild<QTabWidget*>();
        QCOMPARE(squeezedButtons(tabs), QStringList());
        laterOn(today());
        if (profitAndLoss) {
            auto* p = static_cast<ProfitLossDashboardScreen*>(page.get());
            const qint64 before = p->statement().invoiceCount;
            p->loadStatement(true);
            QTRY_VERIFY(p->statement().invoiceCount > before);
        } else {
            auto* p = static_cast<AnalyticsDashboardScreen*>(page.get());
            const qint64 before = p->summary().invoiceCount;
            p->loadAllAnalytics(true);
            QTRY_VERIFY(p->summary().invoiceCount > before);
        }
        QCOMPARE(squeezedButtons(tabs), QStringList());
        QVERIFY(DB::instance().exec(QStringLiteral("DELETE FROM StoreMainInvoices WHERE id = 4")));
    }
    qApp->setStyleSheet(QString());
}

// A stock count on an alert's tile is written as every quantity is: whole counts bare.
void DashboardsTest::stockTileWritesItsCountAsAQuantity_data() {
    QTest::addColumn<double>("count");
    QTest::addColumn<QString>("written");
    QTest::newRow("whole") << 4.0 << QStringLiteral("4");
    QTest::newRow("none left") << 0.0 << QStringLiteral("0");
    QTest::newRow("below zero") << -2.0 << QStringLiteral("-2");
    QTest::newRow("weighed") << 2.5 << QStringLiteral("2.5");
    QTest::newRow("to the gram") << 0.375 << QStringLiteral("0.375");
}

void DashboardsTest::stockTileWritesItsCountAsAQuantity() {
    QFETCH(double, count);
    QFETCH(QString, written);
    InventoryAlertItem item;
    item.name = QStringLiteral("شیر");
    item.count = count;
    item.unit = QStringLiteral("عدد");
    item.severity = AlertSeverity::warning;
    QWidget parent;
    alertview::tile(item, &parent);
    QStringList texts;
    for (const QLabel* label : parent.findChildren<QLabel*>()) {
        texts << label->text();
    }
    QVERIFY2(texts.contains(QStringLiteral("موجودی فعلی: ") + written + QStringLiteral(" عدد")),
             qPrintable(texts.join(u'|')));
}

QTEST_MAIN(DashboardsTest)
#include "dashboards_test.moc"
