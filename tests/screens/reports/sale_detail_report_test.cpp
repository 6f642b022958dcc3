// The sales report page against a local database under a fake clock: paging, filters, the
// customer search, removals, the detail sheet's results, the chart settings file and the PDF.
#include "bus/bus_events.h"
#include "bus/safe_background_service.h"
#include "components/background_work.h"
#include "components/animated_glass_message.h"
#include "constants.h"
#include "db/db.h"
#include "platform/clock.h"
#include "platform/documents_folder.h"
#include "platform/print_service.h"
#include "screens/reports/sale_detail_report.h"
#include "support/bus_event_count.h"
#include "support/invoice_builder.h"
#include "support/printed_pdf.h"
#include "support/test_env.h"
#include "theme/app_theme.h"
#include "db/customer_store.h"
#include "db/expense_store.h"
#include "db/sale_invoice_store.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QFrame>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

namespace {

const QDateTime kNow(QDate(2025, 3, 7), QTime(12, 0));

QString lastMessage(QWidget* window) {
    const auto cards = AnimatedGlassMessage::shownIn(window);
    return cards.isEmpty() ? QString() : cards.last()->text();
}

}  // namespace

class SaleDetailReportTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rowsArePagedByFifty();
    void aHiddenPageGivesItsRowsBack();
    void filtersByDeviceAndRangeAndClear();
    void customerSearchWaitsForThePause();
    void removalLowersTheCountOnceAndRecomputesTotals();
    void detailResultsChangeRowsInPlace();
    void failedReadLeavesTheLoadingState();
    void chartSettingsFile();
    void pdfHoldsTheRowsAndTotalsOfTheFilter();
    void pdfIsMadeOffTheUiThreadAndCancels();
    void totalsPopUpStaysInTheWindowAndCloses();
    void totalsPopUpLinesStartAtTheRightEdge();
    void profitCardKeepsItsSign_data();
    void profitCardKeepsItsSign();
    void profitCardReadsALossAsALoss_data();
    void profitCardReadsALossAsALoss();

private:
    SaleDetailReport* openPage();
    QFrame* profitCardOfOneSaleCosting(qint64 cost);
    void addInvoices(int count);

    FakeClock _clock{kNow};
    std::shared_ptr<RecordingPrintService> _print;
    std::unique_ptr<QWidget> _window;
    QString _dir;
};

void SaleDetailReportTest::init() {
    _dir = testenv::freshDir(QStringLiteral("sale_detail_report"));
    QVERIFY(DB::instance().open(_dir));
    DocumentsFolder::setOverride(_dir);
    _print = std::make_shared<RecordingPrintService>();
    PrintService::setInstance(_print);
    _window = std::make_unique<QWidget>();
    _window->resize(1200, 850);
}

void SaleDetailReportTest::cleanup() {
    BackgroundWork::setShowDelayMs(1000);
    _window.reset();
    PrintService::setInstance(nullptr);
    DocumentsFolder::setOverride({});
    DB::instance().close();
}

SaleDetailReport* SaleDetailReportTest::openPage() {
    auto* page = new SaleDetailReport(DB::instance(), _window.get(), &_clock);
    page->resize(_window->size());
    _window->show();
    [page] { QTRY_VERIFY(!page->isLoading()); }();
    return page;
}

// The totals pop-up opens inside the window, whole, even with its icon near the window's left
// edge; a click anywhere outside it closes it, and so does Escape.
void SaleDetailReportTest::totalsPopUpStaysInTheWindowAndCloses() {
    addInvoices(3);
    _window->resize(420, 850);
    SaleDetailReport* page = openPage();
    page->resize(_window->size());
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    auto* info = page->findChild<QToolButton*>(QStringLiteral("reportInfo"));
    QVERIFY(info);
    const auto tip = [this] {
        return _window->findChild<QLabel*>(QStringLiteral("reportTotalsTip"));
    };

    for (const bool byEscape : {false, true}) {
        info->click();
        QLabel* shown = tip();
        QVERIFY(shown);
        QVERIFY(!shown->isWindow());
        QVERIFY(shown->isVisible());
        QVERIFY2(_window->rect().contains(shown->geometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(shown->x())
                                .arg(shown->y())
                                .arg(shown->width())
                                .arg(shown->height())));
        QCOMPARE(shown->text(), page->infoText());
        if (byEscape) {
            QTest::keyClick(_window->windowHandle(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(page, Qt::LeftButton, {},
                              QPoint(page->width() - 5, page->height() - 5));
        }
        QTRY_VERIFY(!tip());
    }
}

// The pop-up is right to left; a plain right alignment would draw its lines from the left edge.
void SaleDetailReportTest::totalsPopUpLinesStartAtTheRightEdge() {
    addInvoices(3);
    SaleDetailReport* page = openPage();
    auto* info = page->findChild<QToolButton*>(QStringLiteral("reportInfo"));
    QVERIFY(info);
    info->click();
    auto* shown = _window->findChild<QLabel*>(QStringLiteral("reportTotalsTip"));
    QVERIFY(shown);
    QCOMPARE(shown->layoutDirection(), Qt::RightToLeft);
    QVERIFY(QStyle::visualAlignment(shown->layoutDirection(), shown->alignment())
                .testFlag(Qt::AlignRight));
}

void SaleDetailReportTest::profitCardKeepsItsSign_data() {
    QTest::addColumn<qint64>("cost");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a profit") << qint64(600) << QStringLiteral("400 تومان");
    // A loss drew "2,485,000- تومان": its minus went to the far side of the digits.
    QTest::newRow("a loss") << qint64(2486000) << QStringLiteral("\u2066-2,485,000\u2069 تومان");
}

// The page opened over one sale of 1000 toman that cost `cost`: its net profit card (the first
// summary card), or none when the sale could not be stored or the card is missing.
QFrame* SaleDetailReportTest::profitCardOfOneSaleCosting(qint64 cost) {
    const bool stored =
        SaleInvoiceStore(DB::instance())
            .insertStoreMainInvoice(
                InvoiceBuilder(1)
                    .date(kNow.date().toString(QStringLiteral("yyyy-MM-dd")))
                    .time("10:00")
                    .finalPrice(1000)
                    .lines(QStringLiteral(R"([{"count":1,"basePrice":1000,"productionPrice":%1}])")
                               .arg(cost)));
    if (!stored) {
        return nullptr;
    }
    const QList<QFrame*> cards = openPage()->findChildren<QFrame*>(QStringLiteral("summaryCard"));
    return cards.isEmpty() ? nullptr : cards.first();
}

// The net profit card of one sale of 1000 toman that cost `cost`.
void SaleDetailReportTest::profitCardKeepsItsSign() {
    QFETCH(qint64, cost);
    QFETCH(QString, shown);
    QFrame* card = profitCardOfOneSaleCosting(cost);
    QVERIFY(card);
    QString profit;
    for (const QLabel* label : card->findChildren<QLabel*>()) {
        if (!label->toolTip().isEmpty()) {
            profit = label->toolTip();
        }
    }
    QCOMPARE(profit, shown);
}

void SaleDetailReportTest::profitCardReadsALossAsALoss_data() {
    QTest::addColumn<qint64>("cost");
    QTest::addColumn<bool>("loss");
    QTest::newRow("a profit") << qint64(600) << false;
    QTest::newRow("even") << qint64(1000) << false;
    // A loss drew the card in the profit's teal.
    QTest::newRow("a loss") << qint64(2486000) << true;
}

// The net profit card of one sale of 1000 toman that cost `cost` wears the look's danger colour
// exactly when it is a loss.
void SaleDetailReportTest::profitCardReadsALossAsALoss() {
    QFETCH(qint64, cost);
    QFETCH(bool, loss);
    QFrame* card = profitCardOfOneSaleCosting(cost);
    QVERIFY(card);
    const QString danger = AppTheme::current().colors.danger.name();
    QCOMPARE(card->styleSheet().contains(danger), loss);
}

void SaleDetailReportTest::addInvoices(int count) {
    for (int i = 1; i <= count; ++i) {
        // One a minute on 2025-03-05, 1000 toman each, device D1 for odd ids.
        QVERIFY(SaleInvoiceStore(DB::instance())
                    .insertStoreMainInvoice(
                        InvoiceBuilder(i)
                            .date("2025-03-05")
                            .time(QTime(8, 0).addSecs(60 * i).toString("HH:mm"))
                            .device(i % 2 ? "D1" : "D2")
                            .phone(i == 1 ? "09121111111" : "")
                            .lines(R"([{"count":1,"basePrice":1000,"productionPrice":600}])")));
    }
}

void SaleDetailReportTest::rowsArePagedByFifty() {
    addInvoices(120);
    SaleDetailReport* page = openPage();
    QVERIFY(!page->isFirstLoad());
    QCOMPARE(page->totals().invoiceCount, 120);
    QCOMPARE(page->visibleRows().size(), 50);
    QCOMPARE(page->visibleRows().first().invoice.id, 120);  // newest first
    // A page more draws only its own rows: the rows shown stay the same widgets, in order.
    const auto rowCards = [page] {
        QList<QPointer<QFrame>> cards;
        for (QFrame* frame : page->rowsArea()->findChildren<QFrame*>(Qt::FindDirectChildrenOnly)) {
            if (frame->property("invoiceId").isValid()) {
                cards.append(frame);
            }
        }
        return cards;
    };
    const QList<QPointer<QFrame>> firstPage = rowCards();
    QCOMPARE(firstPage.size(), 50);
    page->loadMoreData();
    QCOMPARE(page->visibleRows().size(), 100);
    const QList<QPointer<QFrame>> twoPages = rowCards();
    QCOMPARE(twoPages.size(), 100);
    QCOMPARE(twoPages.mid(0, 50), firstPage);
    QVERIFY(std::all_of(firstPage.cbegin(), firstPage.cend(),
                        [](const QPointer<QFrame>& card) { return !card.isNull(); }));
    QCOMPARE(twoPages.at(50)->property("invoiceId").toLongLong(), 70);
    page->loadMoreData();
    QCOMPARE(page->visibleRows().size(), 120);
    QCOMPARE(rowCards().size(), 120);
    page->loadMoreData();
    QCOMPARE(page->visibleRows().size(), 120);
    QCOMPARE(page->deviceOptions(), (QStringList{"all", "D2", "D1"}));
    // Summary: the recent window of the fake clock.
    QCOMPARE(page->totals().recentSales, 120000);
    QCOMPARE(page->totals().recentNetProfit(), 120000 - 72000);
}

// Another page in its place: the rows and chart read go (a whole store's run to tens of
// megabytes), the totals stay, and the same filters are read again when it shows.
void SaleDetailReportTest::aHiddenPageGivesItsRowsBack() {
    addInvoices(120);
    SaleDetailReport* page = openPage();
    page->clearFilters();
    QTRY_VERIFY(!page->isLoading());
    page->loadMoreData();
    QCOMPARE(page->visibleRows().size(), 100);

    page->hide();
    QTRY_VERIFY(page->visibleRows().isEmpty());
    QVERIFY(page->filteredKeys().isEmpty());
    QVERIFY(page->chartData().isEmpty());
    QCOMPARE(page->totals().invoiceCount, 120);
    QVERIFY(page->rowsArea()->findChildren<QFrame*>().isEmpty());

    page->show();
    QTRY_VERIFY(!page->isLoading());
    QVERIFY(!page->hasActiveFilters());
    QCOMPARE(page->filteredKeys().size(), 120);
    QCOMPARE(page->visibleRows().size(), 50);
    QCOMPARE(page->visibleRows().first().invoice.id, 120);
    QVERIFY(!page->chartData().isEmpty());
}

void SaleDetailReportTest::filtersByDeviceAndRangeAndClear() {
    addInvoices(4);
    QVERIFY(SaleInvoiceStore(DB::instance())
                .insertStoreMainInvoice(InvoiceBuilder(50).date("2025-02-01")));
    SaleDetailReport* page = openPage();
    // The page opens on the 31 days its cards count: invoice 50, a month back, is not read until
    // the filters are cleared.
    QVERIFY(page->hasActiveFilters());
    QCOMPARE(page->fromDateText(), QStringLiteral("1403/11/17"));
    QCOMPARE(page->toDateText(), QStringLiteral("1403/12/17"));
    QCOMPARE(page->totals().invoiceCount, 4);
    QVERIFY(std::none_of(page->filteredKeys().cbegin(), page->filteredKeys().cend(),
                         [](const salereport::RowKey& key) { return key.id == 50; }));
    const qint64 recent = page->totals().recentSales;
    page->clearFilters();
    QTRY_VERIFY(!page->isLoading());
    QVERIFY(!page->hasActiveFilters());
    QVERIFY(page->fromDateText().isEmpty());
    QCOMPARE(page->totals().invoiceCount, 5);

    page->setDevice(QStringLiteral("D1"));
    QTRY_VERIFY(!page->isLoading());
    QCOMPARE(page->totals().invoiceCount, 3);  // 1, 3 and 50
    QVERIFY(page->hasActiveFilters());
    QCOMPARE(page->totals().recentSales, recent);  // the cards follow no filter

    page->setRange(QDate(2025, 2, 1), QDate(2025, 2, 1));
    QTRY_VERIFY(!page->isLoading());
    QCOMPARE(page->fromDateText(), QStringLiteral("1403/11/13"));
    QCOMPARE(page->toDateText(), QStringLiteral("1403/11/13"));
    QCOMPARE(page->totals().invoiceCount, 1);  // invoice 50, of device D1
    page->setDevice(QStringLiteral("D2"));
    QTRY_VERIFY(!page->isLoading());
    QCOMPARE(page->totals().invoiceCount, 0);

    page->clearFilters();
    QTRY_VERIFY(!page->isLoading());
    QVERIFY(!page->hasActiveFilters());
    QVERIFY(page->fromDateText().isEmpty());
    QCOMPARE(page->totals().invoiceCount, 5);
}

void SaleDetailReportTest::customerSearchWaitsForThePause() {
    addInvoices(3);
    StoreUser user;
    user.id = 1;
    user.name = QStringLiteral("مریم");
    user.phone = QStringLiteral("09121111111");
    QVERIFY(CustomerStore(DB::instance()).insertStoreUser(user));
    QVERIFY(ExpenseStore(DB::instance()).insertExpense({7, "اجاره", "2025-03-05", "500", "D1"}));
    SaleDetailReport* page = openPage();
    QCOMPARE(page->totals().expenseCount, 1);
    page->customerSearchField()->setText(QStringLiteral(" مریم "));
    QCOMPARE(page->totals().invoiceCount, 3);  // nothing before the pause
    QTRY_COMPARE(page->totals().invoiceCount, 1);
    QCOMPARE(page->query().customerQuery, QStringLiteral("مریم"));
    QCOMPARE(page->totals().expenseCount, 0);  // expenses never match a customer
    page->customerSearchField()->clear();
    QTRY_COMPARE(page->totals().expenseCount, 1);
}

void SaleDetailReportTest::removalLowersTheCountOnceAndRecomputesTotals() {
    addInvoices(3);
    SaleDetailReport* page = openPage();
    QCOMPARE(page->totals().totalSales, 3000);
    // The broadcast handler has deleted the row when it raises the event.
    QCOMPARE(SaleInvoiceStore(DB::instance()).deleteStoreMainInvoiceById(2), WriteResult::Written);
    constants::newService().emitLocal(busevent::approvedDeleteMainStoreInvoice,
                                      {{"invoiceId", QStringLiteral("2")}});
    QTRY_COMPARE(page->visibleRows().size(), 2);
    QCOMPARE(page->totals().invoiceCount, 2);
    page->applyDetailResult({{"type", "delete"}, {"invoiceId", 2}});
    QCOMPARE(page->totals().invoiceCount, 2);  // the second removal changes nothing
    // Before the mend the totals kept the removed invoice until the next load.
    QTRY_COMPARE(page->totals().totalSales, 2000);
    QCOMPARE(page->chartData().first().sales, 2000.0);
    const BusEventCount deletions(constants::newService(),
                                  busevent::approvedDeleteMainStoreInvoice);
    for (const QVariant& bad : {QVariant(0), QVariant(QStringLiteral("x")), QVariant()}) {
        constants::newService().emitLocal(busevent::approvedDeleteMainStoreInvoice,
                                          {{"invoiceId", bad}});
    }
    QTRY_COMPARE(deletions.count(), 3);  // the page had them first
    QCOMPARE(page->visibleRows().size(), 2);
}

void SaleDetailReportTest::detailResultsChangeRowsInPlace() {
    QVERIFY(SaleInvoiceStore(DB::instance())
                .insertStoreMainInvoice(
                    InvoiceBuilder(1).debt(500).lines(R"([{"count":1,"basePrice":1000}])")));
    QVERIFY(SaleInvoiceStore(DB::instance())
                .insertStoreMainInvoice(InvoiceBuilder(2).offline("pay-2")));
    SaleDetailReport* page = openPage();
    const auto row = [page](int i) { return page->visibleRows().at(i).invoice; };
    QVERIFY(row(1).hasDebt);
    page->applyDetailResult({{"type", "pay"}, {"invoiceId", 1}, {"paymentItems", QVariantList{1}}});
    QVERIFY(!row(1).hasDebt);
    QCOMPARE(row(1).paymentItems, QStringLiteral("[1]"));
    QVERIFY(!row(0).isRegistered);
    page->applyDetailResult({{"type", "approved"}, {"invoiceId", 77}, {"payId", "pay-2"}});
    QVERIFY(row(0).isRegistered);
    QCOMPARE(row(0).id, 77);
    page->applyDetailResult({{"type", "edit"},
                             {"id", 1},
                             {"allOrders", R"([{"count":3,"basePrice":1000}])"},
                             {"off", 100},
                             {"clubOff", 0},
                             {"phone", ""},
                             {"debt", 0},
                             {"hasDebt", false},
                             {"paymentItems", ""}});
    QCOMPARE(row(1).finalPrice, 3000.0);
    QCOMPARE(lastMessage(_window.get()), QStringLiteral("فاکتور ویرایش شد"));
}

void SaleDetailReportTest::failedReadLeavesTheLoadingState() {
    SaleDetailReport* page = openPage();
    QVERIFY(DB::instance().exec(QStringLiteral("ALTER TABLE Expenses RENAME TO ExpensesGone")));
    QSignalSpy failed(page, &SaleDetailReport::loadFailed);
    page->firstData();
    QVERIFY(page->isLoading());
    QTRY_COMPARE(failed.size(), 1);
    QVERIFY(!page->isLoading());
    QVERIFY(!lastMessage(_window.get()).isEmpty());
    QVERIFY(DB::instance().exec(QStringLiteral("ALTER TABLE ExpensesGone RENAME TO Expenses")));
}

void SaleDetailReportTest::chartSettingsFile() {
    const QString path = _dir + QStringLiteral("/chart_settings.json");
    SaleReportChartSettings defaults;
    QVERIFY(defaults.load(path));  // no file: the defaults stay
    QCOMPARE(defaults.chartColor.rgba(), 4278236379u);
    QCOMPARE(defaults.toJsonText(),
             QStringLiteral(
                 R"({"chartType":"area","chartColor":4278236379,"showGridLines":false,)"
                 R"("showMarkers":true,"showTooltips":true,"enableAnimation":true,)"
                 R"("chartDataType":"sales","chartInvoiceFilter":"all","showSalesLine":true,)"
                 R"("showProfitLine":false,"showExpensesLine":false,"showDiscountsLine":false})"));

    const auto write = [&path](const QByteArray& text) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    write(R"({"chartType":"bar"})");
    SaleReportChartSettings bars;
    QVERIFY(bars.load(path));
    QCOMPARE(bars.chartType, QStringLiteral("bar"));
    QVERIFY(bars.showMarkers);

    // A wrong type stops the reading there: the keys before it stay loaded.
    write(
        R"({"chartType":"pie","chartColor":4278228616,"showGridLines":"yes","showMarkers":false})");
    SaleReportChartSettings partial;
    QVERIFY(!partial.load(path));
    QCOMPARE(partial.chartType, QStringLiteral("pie"));  // written back unchanged
    QCOMPARE(partial.chartColor, QColor::fromRgba(0xFF009688));
    QVERIFY(partial.showMarkers);

    // The page reads the file when it starts and rewrites it on a change.
    write(R"({"chartType":"line","chartInvoiceFilter":"withDiscount"})");
    SaleDetailReport* page = openPage();
    QCOMPARE(page->chartSettings().chartType, QStringLiteral("line"));
    QCOMPARE(page->query().chartInvoiceFilter, QStringLiteral("withDiscount"));
    SaleReportChartSettings changed = page->chartSettings();
    changed.showProfitLine = true;
    page->setChartSettings(changed, false);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains(R"("showProfitLine":true)"));
}

void SaleDetailReportTest::pdfHoldsTheRowsAndTotalsOfTheFilter() {
    addInvoices(60);
    QVERIFY(SaleInvoiceStore(DB::instance())
                .insertStoreMainInvoice(
                    InvoiceBuilder(500)
                        .date("2025-03-06")
                        .lines(R"([{"count":2,"price":1250.5,"off":10,"production_price":300}])")));
    QVERIFY(ExpenseStore(DB::instance()).insertExpense({9, "حقوق", "2025-03-05", "4000", "D7"}));
    SaleDetailReport* page = openPage();
    page->setRange(QDate(2025, 3, 5), QDate(2025, 3, 6));
    QTRY_VERIFY(!page->isLoading());
    page->exportFilteredInvoicesToPDF();
    QTRY_COMPARE(_print->jobs.size(), 1);
    QCOMPARE(_print->jobs[0].kind, QStringLiteral("dialog"));
    QCOMPARE(_print->jobs[0].jobName, QStringLiteral("Document"));
    const QString info = printedpdf::infoOf(_print->jobs[0].pdf);
    QVERIFY2(info.contains(QStringLiteral("595.28 x 841.89 pts")), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3"))), qPrintable(info));

    const QStringList rows = printedpdf::rowsOf(_print->jobs[0].pdf);
    const QString all = rows.join(QLatin1Char('\n'));
    // The table's text runs in page order, its cells from the left. (The text layer drops the
    // contextual form the face uses for teh before alef and for medial yeh, so "تاریخ" reads
    // "ارخ" there; the page itself shows it whole.)
    for (const QString& expected :
         {QStringLiteral("گزارشفاکتورها"), QStringLiteral("وضعیتمبلغناممشتریشماره"),
          QStringLiteral("اطلاعاتکلی"), QStringLiteral("تعدادکلفاکتورها61"),
          QStringLiteral("تعدادکلهزینهها1"), QStringLiteral("هزینه4,000حقوقD7-91403-12-15"),
          QStringLiteral("بدوننام5001403-12-16")}) {
        QVERIFY2(rows.contains(expected) || all.contains(expected),
                 qPrintable(expected + "\n" + all.left(2000)));
    }
    // The totals printed equal SQLite's own sums over the same range, by the money rule: a unit
    // price in whole toman, each line rounded once (halves away from zero, as SQLite's ROUND), then
    // the invoice's discounts. 2 × 1,251 less 10 % is 2,251.8, so 2,252.
    const QString sums =
        printedpdf::run(
            QStringLiteral("sqlite3"),
            {DB::instance().filePath(),
             QStringLiteral(
                 "SELECT SUM(r) FROM (SELECT SUM(ROUND(json_extract(j.value,'$.count') * "
                 "ROUND(COALESCE(json_extract(j.value,'$.price'), "
                 "json_extract(j.value,'$.basePrice'))) * "
                 "(1 - COALESCE(json_extract(j.value,'$.off'),0)/100.0))) - i.off - i.clubOff AS "
                 "r "
                 "FROM StoreMainInvoices i, json_each(i.allOrders) j WHERE i.date BETWEEN "
                 "'2025-03-05' AND '2025-03-06' GROUP BY i.id)")})
            .trimmed();
    const qint64 expected = qint64(sums.toDouble());
    QCOMPARE(page->totals().totalSales, expected);
    QVERIFY2(rows.contains(QStringLiteral("جمعمبلغفاکتورها%1تومان").arg(expected)),
             qPrintable(all.right(800)));
    const qint64 cost =
        qint64(printedpdf::run(
                   QStringLiteral("sqlite3"),
                   {DB::instance().filePath(),
                    QStringLiteral("SELECT SUM(json_extract(j.value,'$.count') * "
                                   "COALESCE(json_extract(j.value,'$.production_price'), "
                                   "json_extract(j.value,'$.productionPrice'))) FROM "
                                   "StoreMainInvoices i, json_each(i.allOrders) j WHERE i.date "
                                   "BETWEEN '2025-03-05' AND '2025-03-06'")})
                   .trimmed()
                   .toDouble());
    QVERIFY(rows.contains(QStringLiteral("هزینهتولیدکالا%1تومان").arg(cost)));
    QVERIFY(rows.contains(QStringLiteral("سودخالص%1تومان").arg(expected - cost - 4000)));
}

void SaleDetailReportTest::pdfIsMadeOffTheUiThreadAndCancels() {
    addInvoices(400);
    SaleDetailReport* page = openPage();
    // The dialog shows at once here (in the program, past a second of work).
    BackgroundWork::setShowDelayMs(0);
    page->exportFilteredInvoicesToPDF();
    // The tap returns before the rows are read: nothing is printed yet, and the progress shows.
    QVERIFY(_print->jobs.isEmpty());
    QVERIFY(page->isExporting());
    auto* dialog = page->findChild<QProgressDialog*>();
    QVERIFY(dialog != nullptr);
    QTRY_VERIFY(dialog->isVisible());
    QCOMPARE(dialog->labelText(), QStringLiteral("در حال ساخت PDF…"));
    QPushButton* cancel = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("انصراف")) {
            cancel = button;
        }
    }
    QVERIFY(cancel != nullptr);
    QSignalSpy ended(page, &SaleDetailReport::exportEnded);
    cancel->click();
    // Cancelled: no print dialog, no job, no error, and the page exports again. The export's end
    // comes after its print, if any.
    QTRY_COMPARE(ended.count(), 1);
    QVERIFY(!page->isExporting());
    QVERIFY(_print->jobs.isEmpty());
    QCOMPARE(lastMessage(_window.get()), QString());
    BackgroundWork::setShowDelayMs(1000);
    page->exportFilteredInvoicesToPDF();
    QTRY_COMPARE(_print->jobs.size(), 1);
    QTRY_VERIFY(!page->isExporting());
    QVERIFY(printedpdf::rowsOf(_print->jobs[0].pdf)
                .join(QString())
                .contains(QStringLiteral("تعدادکلفاکتورها400")));
}

QTEST_MAIN(SaleDetailReportTest)
#include "sale_detail_report_test.moc"
