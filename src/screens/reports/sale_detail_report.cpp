/*
 * Builds the sales report page: a chart, filters, summary cards and a list of invoices and
 * expenses that grows as it scrolls. Each filter change edits the shared query and starts a
 * background pass, whose result brings the totals, the chart points and the ordered row keys; full
 * records are then read for one page of keys at a time. A serial number ties a result to the
 * latest pass, so an earlier one that ends late is dropped. Edits, payments and removals reported
 * by other screens patch the loaded rows in place. A hidden page gives up its keys, chart and
 * rows, and reads them again when it is next shown.
 */
#include "screens/reports/sale_detail_report.h"

#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/jalali_date_picker.h"
#include "components/jalali_date_range_picker.h"
#include "components/sale_follower.h"
#include "components/show_message.h"
#include "constants.h"
#include "db/db.h"
#include "platform/clock.h"
#include "providers/connecting_state.h"
#include "screens/auth/auth_ports.h"
#include "screens/components/page_back_button.h"
#include "screens/invoice/detail/invoice_detail_data.h"
#include "screens/invoice/detail/not_invoices_list.h"
#include "screens/invoice/detail/store_invoice_detail.h"
#include "screens/reports/sale_report_cards.h"
#include "screens/reports/sale_report_chart.h"
#include "screens/reports/sale_report_totals_tip.h"
#include "screens/reports/sale_report_export.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/date_text.h"
#include "util/freed_memory.h"
#include "util/money.h"
#include "util/money_text.h"
#include "util/number_to_words.h"
#include "util/worker_result.h"
#include "db/customer_store.h"
#include "db/sale_invoice_store.h"

#include <QApplication>
#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QCursor>
#include <QJsonArray>
#include <QKeyEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using salereportcards::reportCard;
using salereportcards::reportLabel;

// The first and last day handed to the range picker, written as Jalali year, month and day but
// held as QDate, the type the picker takes.
const QDate kFirstDay = JalaliDatePicker::fromJalali(1385, 8, 1);
const QDate kLastDay = JalaliDatePicker::fromJalali(1450, 9, 1);

// Writes the Gregorian day without zero padding, so 5 March 2024 becomes "2024/3/5". This is the
// form the query's dates take, while the fields show Jalali text. Unpadded text does not sort by
// date: "2024/10/1" comes before "2024/3/5".
QString slashDay(const QDate& date) {
    return QStringLiteral("%1/%2/%3").arg(date.year()).arg(date.month()).arg(date.day());
}

}  // namespace

// The order matters: the settings are read before any chart is drawn, the widgets exist before the
// date fields are filled, and the query holds its dates before firstData() starts the first pass.
// A null clock means the system clock.
SaleDetailReport::SaleDetailReport(DB& db, QWidget* parent, Clock* clock)
    : QWidget(parent), _db(db), _clock(clock != nullptr ? clock : &Clock::system()) {
    setObjectName(QStringLiteral("SaleDetailReport"));
    setLayoutDirection(Qt::RightToLeft);
    _settings.load(SaleReportChartSettings::filePath());
    // The chart's invoice filter is applied by the pass, not by the drawing, so the saved choice
    // has to be in the query before the first read.
    _query.chartInvoiceFilter = _settings.chartInvoiceFilter;
    _export = new SaleReportExport(this);
    connect(_export, &SaleReportExport::ended, this, &SaleDetailReport::exportEnded);
    // A single shot that every keystroke restarts, so a typed name costs one pass and not one for
    // each letter.
    _customerSearchTimer.setSingleShot(true);
    _customerSearchTimer.setInterval(350);
    connect(&_customerSearchTimer, &QTimer::timeout, this, [this] {
        _query.customerQuery = _customerSearch->text().trimmed();
        applyFilters();
    });
    // Removes an invoice whose deletion is announced on the bus, wherever on the page it stands.
    _subscriptions.push_back(constants::newService().on(
        busevent::approvedDeleteMainStoreInvoice,
        [this](const QVariantMap& data) {
            // The id may arrive as text or as a number. Text that is not wholly a number, such as
            // "12a", leaves ok false, and that event is ignored, as are zero and negative ids.
            const QVariant raw = data.value(QStringLiteral("invoiceId"));
            bool ok = false;
            const qint64 id = raw.typeId() == QMetaType::QString ? raw.toString().toLongLong(&ok)
                                                                 : raw.toLongLong(&ok);
            if (ok && id > 0) {
                removeInvoiceById(id);
            }
        },
        this));
    _buildUi();
    // Sales made, edited or deleted on any device after the page was built show in its lists
    // and totals, with the filters as they are.
    new SaleFollower(this, [this] { _runPass(true); });
    // The page opens on the days its summary cards count: a pass over a busy store's every
    // invoice took seconds and a hundred megabytes, so the whole store is read only when the
    // filters are cleared.
    const auto [first, last] = salereport::recentWindow(_clock->now());
    // Setting these texts starts nothing, as the date fields have no change handler. The same days
    // must therefore also go into the query below, or the page would show one range and read
    // another.
    _fromField->setText(datetext::writeJalaliUnpadded(first));
    _toField->setText(datetext::writeJalaliUnpadded(last));
    _query.startDate = slashDay(first);
    _query.endDate = slashDay(last);
    // Run again after the dates are set, because the visibility of the clear button follows from
    // the query's active filters.
    _redrawFilters();
    firstData();
}

QString SaleDetailReport::fromDateText() const {
    return _fromField->text();
}

QString SaleDetailReport::toDateText() const {
    return _toField->text();
}

// A full load: unlike applyFilters(), it also asks the pass for the device list. Both show the
// loading label at once, and _applyPass() takes it away.
void SaleDetailReport::firstData() {
    _isLoading = true;
    _redrawRows();
    _runPass(true);
}

void SaleDetailReport::applyFilters() {
    _isLoading = true;
    _redrawRows();
    _runPass(false);
}

// Reads the report in the background with a copy of the query, so later filter changes do not
// alter a pass already started. The result is handled by the page only if no newer pass has begun
// and the rows have not been released since.
void SaleDetailReport::_runPass(bool withDeviceOptions) {
    salereport::Query query = _query;
    query.withDeviceOptions = withDeviceOptions;
    // With two quick filter changes the passes get, say, 5 and 6. If 5 ends last, it finds
    // _passSerial at 6 and is dropped, so the page keeps the answer to the latest query.
    const quint64 serial = ++_passSerial;
    workerresult::onResult(this, SaleInvoiceStore(_db).readSaleReportAsync(query, _clock->now()),
                           [this, serial, withDeviceOptions](ReadResult<salereport::Pass> result) {
                               if (serial != _passSerial) {
                                   return;  // a later load or filter pass replaces this one
                               }
                               // On failure _pass and the loaded rows are left as they were, so
                               // the redraw brings back what was held before the pass. Both
                               // loading flags are cleared first, or the loading labels would stay
                               // on the page.
                               if (!result.ok) {
                                   _isLoading = false;
                                   _isFirstLoad = false;
                                   _redrawRows();
                                   _redrawChart();
                                   showError(this, QStringLiteral("خطا در خواندن گزارش"));
                                   emit loadFailed(result.error);
                                   return;
                               }
                               _applyPass(std::move(result.value), withDeviceOptions);
                           });
}

// Replaces the whole result and starts the list again from its first page, however far it had been
// scrolled. The flags have to be cleared before the redraws, since _redrawRows() draws only the
// loading label while _isLoading is set, and _redrawChart() does the same for _isFirstLoad.
void SaleDetailReport::_applyPass(salereport::Pass pass, bool withDeviceOptions) {
    _pass = std::move(pass);
    // A pass that did not ask for the devices leaves the earlier list in place, so the box keeps
    // its choices while other filters change.
    if (withDeviceOptions) {
        _deviceOptions = _pass.deviceOptions;
    }
    _visibleRows.clear();
    _showRowsFrom(0, kPageSize);
    _isLoading = false;
    _isFirstLoad = false;
    _redrawFilters();
    _redrawSummary();
    _redrawChart();
    _redrawRows();
    emit passApplied();
}

// Reads the records of keys [first, first + count) and appends them to the shown rows.
void SaleDetailReport::_showRowsFrom(int first, int count) {
    // mid() cuts at the end of the list: with 45 keys and a page of 20, a start at 40 gives the
    // last 5.
    const QList<salereport::RowKey> keys = _pass.keys.mid(first, count);
    QList<qint64> invoiceIds;
    QList<qint64> expenseIds;
    // Invoices and expenses are read and looked up apart, so an invoice and an expense with the
    // same id are not mixed up.
    for (const salereport::RowKey& key : keys) {
        (key.expense ? expenseIds : invoiceIds).append(key.id);
    }
    QHash<qint64, StoreMainInvoice> invoices;
    for (const StoreMainInvoice& invoice :
         SaleInvoiceStore(_db).getStoreMainInvoicesByIds(invoiceIds)) {
        invoices.insert(invoice.id, invoice);
    }
    QHash<qint64, Expense> expenses;
    for (const Expense& expense : SaleInvoiceStore(_db).getExpensesByIds(expenseIds)) {
        expenses.insert(expense.id, expense);
    }
    // Walking the keys a second time puts the records in the order of the pass, whatever order the
    // store returned them in.
    for (const salereport::RowKey& key : keys) {
        Row row;
        row.expense = key.expense;
        if (key.expense && expenses.contains(key.id)) {
            row.expenseRecord = expenses.value(key.id);
        } else if (!key.expense && invoices.contains(key.id)) {
            row.invoice = invoices.value(key.id);
        } else {
            continue;  // gone since the pass
        }
        _visibleRows.append(row);
    }
    // Counts the keys used up, not the rows appended. If one of the first 20 records is gone, 19
    // rows are shown but the count is 20, and the next page rightly starts at key 20.
    _visibleCount = first + int(keys.size());
}

// Called for each scroll step near the bottom, so it must cost nothing once all keys are used up.
void SaleDetailReport::loadMoreData() {
    if (_visibleCount >= _pass.keys.size()) {
        return;
    }
    // The index of the first new row, taken before the append. _visibleCount would not do here,
    // since it also counts keys whose record was gone.
    const qsizetype shown = _visibleRows.size();
    _showRowsFrom(_visibleCount, kPageSize);
    // Only the new page is drawn: redrawing every shown row at each page made ten pages build
    // 2,750 rows, a UI-thread pause that grew with each page and a heap left in pieces.
    _drawRowsFrom(shown);
}

// Takes the invoice out of the keys and the loaded rows at once, then starts a new pass for the
// figures that cannot be corrected here. Expenses with the same id are left alone.
void SaleDetailReport::removeInvoiceById(qint64 id) {
    bool removed = false;
    for (qsizetype i = 0; i < _pass.keys.size(); ++i) {
        const salereport::RowKey& key = _pass.keys[i];
        if (!key.expense && key.id == id) {
            _pass.keys.removeAt(i);
            // The keys behind the removed one move up by one place. With 20 used and key 3
            // removed, the old key 20 is now key 19, so the count must drop to 19 or the next page
            // would skip it.
            if (i < _visibleCount) {
                --_visibleCount;
            }
            removed = true;
            break;
        }
    }
    const qsizetype before = _visibleRows.size();
    _visibleRows.removeIf([id](const Row& row) { return !row.expense && row.invoice.id == id; });
    // The same removal can come twice, once from the bus and once as the result of the detail
    // screen.
    if (!removed && before == _visibleRows.size()) {
        return;  // already gone: a second removal changes nothing
    }
    // Only the invoice count is put right at once, so the card and the list agree; the sums wait
    // for the pass. The lower bound keeps the count from turning negative.
    if (removed) {
        _pass.totals.invoiceCount = std::max(0, _pass.totals.invoiceCount - 1);
    }
    _redrawRows();
    _redrawSummary();
    // The totals, the window and the chart still hold the invoice: work them out again (the
    // invoice is gone from the database by the time its removal reaches the page).
    _runPass(false);
}

// Marks a loaded invoice as paid and stores its payment items as compact JSON text. Only the row
// is changed and redrawn: no pass is started here.
void SaleDetailReport::updateHasDebtById(qint64 id, const QJsonValue& paymentItems) {
    QJsonDocument document;
    if (paymentItems.isArray()) {
        document = QJsonDocument(paymentItems.toArray());
    } else if (paymentItems.isObject()) {
        document = QJsonDocument(paymentItems.toObject());
    }
    // A JSON document holds an array or an object but no bare value, so a bare value is wrapped in
    // a one-item array and the two brackets are cut off again: 5 is written as "[5]" and kept as
    // "5".
    const QString text =
        document.isNull()
            ? QString::fromUtf8(
                  QJsonDocument(QJsonArray{paymentItems}).toJson(QJsonDocument::Compact))
                  .mid(1)
                  .chopped(1)
            : QString::fromUtf8(document.toJson(QJsonDocument::Compact));
    for (Row& row : _visibleRows) {
        if (!row.expense && row.invoice.id == id) {
            row.invoice.hasDebt = false;
            row.invoice.paymentItems = text;
            break;
        }
    }
    _redrawRows();
}

// Applies what the detail screen reports back, chosen by its "type"; an unknown type changes
// nothing. The key of the id differs: "edit" carries it as "id", the other types as "invoiceId".
void SaleDetailReport::applyDetailResult(const QVariantMap& result) {
    const QString type = result.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("delete")) {
        removeInvoiceById(result.value(QStringLiteral("invoiceId")).toLongLong());
    } else if (type == QLatin1String("pay")) {
        updateHasDebtById(result.value(QStringLiteral("invoiceId")).toLongLong(),
                          QJsonValue::fromVariant(result.value(QStringLiteral("paymentItems"))));
    } else if (type == QLatin1String("edit")) {
        const qint64 id = result.value(QStringLiteral("id")).toLongLong();
        // Only a loaded row can be patched. An invoice further down the list has no record here
        // yet and is read from the store when its page is reached.
        for (Row& row : _visibleRows) {
            if (row.expense || row.invoice.id != id) {
                continue;
            }
            StoreMainInvoice& invoice = row.invoice;
            // The lines may come as ready JSON text or as a list of values. Both end up as text,
            // which the price loop below parses again.
            const QVariant orders = result.value(QStringLiteral("allOrders"));
            invoice.allOrders = orders.typeId() == QMetaType::QString
                                    ? orders.toString()
                                    : QString::fromUtf8(QJsonDocument::fromVariant(orders).toJson(
                                          QJsonDocument::Compact));
            invoice.off = result.value(QStringLiteral("off")).toLongLong();
            invoice.clubOff = result.value(QStringLiteral("clubOff")).toLongLong();
            invoice.phone = result.value(QStringLiteral("phone")).toString();
            invoice.debt = result.value(QStringLiteral("debt")).toLongLong();
            invoice.hasDebt = result.value(QStringLiteral("hasDebt")).toBool();
            invoice.paymentItems = result.value(QStringLiteral("paymentItems")).toString();
            // The lines at list price as the store keeps them: exact to the millionth, then
            // one real (0.7 kg three times is 2.1, not 2.0999…).
            money::ExactGrossTotal finalPrice;
            // Adds base price times count for each line, before any discount. A line without one
            // of the two reads it as 0, and text that is not a JSON array gives no lines at all.
            for (const QJsonValue& line :
                 QJsonDocument::fromJson(invoice.allOrders.toUtf8()).array()) {
                finalPrice.add(
                    money::whole(line.toObject().value(QLatin1String("basePrice")).toDouble()),
                    line.toObject().value(QLatin1String("count")).toDouble());
            }
            invoice.finalPrice = finalPrice.value();
            break;
        }
        _redrawRows();
        showSuccess(this, QStringLiteral("فاکتور ویرایش شد"), 2);
    } else if (type == QLatin1String("approved")) {
        const QString payId = result.value(QStringLiteral("payId")).toString();
        // The row cannot be found by the id in the result, as that is the id it is about to
        // receive. It is matched by its paymentItems text, which must equal the payId exactly.
        for (Row& row : _visibleRows) {
            if (!row.expense && row.invoice.paymentItems == payId) {
                row.invoice.id = result.value(QStringLiteral("invoiceId")).toLongLong();
                row.invoice.isRegistered = true;
                break;
            }
        }
        _redrawRows();
        showSuccess(this, QStringLiteral("فاکتور ویرایش شد"), 2);
    }
}

// Sets each end of the range in two forms that must stay in step: Jalali text for the reader and
// Gregorian text for the query. For example, 20 March 2024 goes to the query as "2024/3/20" and
// shows as the first day of Jalali 1403.
void SaleDetailReport::setRange(const QDate& start, const QDate& end) {
    _fromField->setText(datetext::writeJalaliUnpadded(start));
    _toField->setText(datetext::writeJalaliUnpadded(end));
    _query.startDate = slashDay(start);
    _query.endDate = slashDay(end);
    applyFilters();
}

// Takes the item data of the device box and not its label; "all" is the value that clearFilters()
// puts back.
void SaleDetailReport::setDevice(const QString& device) {
    _query.device = device;
    applyFilters();
}

// Empties every filter in the widgets and in the query together, then loads in full, so the device
// list is read again too.
void SaleDetailReport::clearFilters() {
    _fromField->clear();
    _toField->clear();
    {
        // Without the blocker, clearing the text would start the search timer, and a second,
        // needless pass would follow.
        const QSignalBlocker blocker(_customerSearch);
        _customerSearch->clear();
    }
    // A search typed just before the click may still be waiting; its timeout would run one more
    // pass after this one.
    _customerSearchTimer.stop();
    _query.customerQuery.clear();
    _query.startDate.clear();
    _query.endDate.clear();
    _query.device = QStringLiteral("all");
    _redrawFilters();
    firstData();
}

void SaleDetailReport::_onCustomerSearchChanged(const QString&) {
    // Starting a running timer sets it back to its full 350 ms: with keys typed at 0, 200 and 300
    // ms, the search runs at 650 ms.
    _customerSearchTimer.start();
}

// Saves the settings on each call, but reads the store again only when the invoice filter really
// changed. Anything else, such as a colour, needs just a redraw of the points already held.
void SaleDetailReport::setChartSettings(const SaleReportChartSettings& settings,
                                        bool rebuildPoints) {
    _settings = settings;
    _settings.save(SaleReportChartSettings::filePath());
    if (rebuildPoints && _query.chartInvoiceFilter != _settings.chartInvoiceFilter) {
        _query.chartInvoiceFilter = _settings.chartInvoiceFilter;
        _runPass(false);
    }
    // With a pass under way this draws the old points in the new style; _applyPass() draws the new
    // ones when they arrive.
    _redrawChart();
}

QString SaleDetailReport::infoText() const {
    // The totals outlive _releaseRows(), so this text does not depend on the rows being loaded.
    const salereport::Totals& t = _pass.totals;
    return QStringList{
        QStringLiteral("تعداد کل فاکتور ها: ") + QString::number(t.invoiceCount),
        QStringLiteral("تعداد کل هزینه جاری: ") + QString::number(t.expenseCount),
        QStringLiteral("مجموع هزینه جاری (تومان): ") + moneytext::groupDigits(t.totalExpenses),
        QStringLiteral("هزینه خرید محصول: ") + amountInGroupedWords(t.totalProductionCost),
        QStringLiteral("تخفیف کالا ها (تومان): ") + moneytext::groupDigits(t.totalProductDiscounts),
        QStringLiteral("تخفیف فاکتور ها (تومان): ") +
            moneytext::groupDigits(t.totalInvoiceDiscounts),
        QStringLiteral("فروش کل (حروف): ") + amountInGroupedWords(t.totalSales),
        QStringLiteral("سود خالص: ") + amountInGroupedWords(t.netProfit()),
    }
        .join(QLatin1Char('\n'));
}

// ---- The export ----

void SaleDetailReport::exportFilteredInvoicesToPDF() {
    // The keys of the whole pass are handed over, so the export is not limited to the rows
    // scrolled into view. The date texts are those shown in the fields.
    _export->start(_db, _pass.keys, _pass.totals, _fromField->text(), _toField->text(),
                   _clock->now().date());
}

bool SaleDetailReport::isExporting() const {
    return _export->isRunning();
}

// ---- Opening other screens ----

void SaleDetailReport::_openRange() {
    const QDate today = _clock->now().date();
    showJalaliDateRangePicker(
        this, today, today, kFirstDay, kLastDay,
        [self = QPointer<SaleDetailReport>(this)](std::optional<std::pair<QDate, QDate>> range) {
            // The picker can answer after the page has been deleted, which the QPointer shows as
            // null. An answer without a range leaves the filters as they are.
            if (self && range) {
                self->setRange(range->first, range->second);
            }
        });
}

void SaleDetailReport::_openDetail(const StoreMainInvoice& invoice) {
    openStoreInvoiceDetail(
        _db, this, InvoiceDetailInput::fromInvoice(invoice), 0.95,
        [self = QPointer<SaleDetailReport>(this)](std::optional<QVariantMap> result) {
            // The same guard as for the range picker: the page may be gone by then, and closing
            // the screen without a result changes nothing.
            if (self && result) {
                self->applyDetailResult(*result);
            }
        });
}

void SaleDetailReport::_openPreInvoices() {
    BottomSheetOptions options;
    if (window() != nullptr) {
        options.height = window()->height() * 0.92;
    }
    customModalBottomSheet(
        this, new PreInvoices(_db),
        [self = QPointer<SaleDetailReport>(this)](const QVariant&) {
            if (!self) {
                return;
            }
            // Each approved text marks at most one loaded row, as the break leaves the inner loop
            // only. The row's paymentItems is cleared once matched, so the same text cannot match
            // that row a second time.
            for (const QString& payItems : constants::allApprovedPayItems()) {
                for (Row& row : self->_visibleRows) {
                    if (!row.expense && row.invoice.paymentItems == payItems) {
                        row.invoice.isRegistered = true;
                        row.invoice.paymentItems.clear();
                        break;
                    }
                }
            }
        },
        options);
}

void SaleDetailReport::_openChartSettings() {
    auto* sheet = salereportchart::settingsSheet(
        _settings, [self = QPointer<SaleDetailReport>(this)](
                       const SaleReportChartSettings& settings, bool rebuildPoints) {
            if (self) {
                self->setChartSettings(settings, rebuildPoints);
            }
        });
    BottomSheetOptions options;
    if (window() != nullptr) {
        options.height = window()->height() * 0.58;
    }
    // No closing callback is needed, because the sheet hands over each change through the function
    // given above.
    customModalBottomSheet(this, sheet, {}, options);
}

void SaleDetailReport::_showPoint(int index) {
    // The index comes from a chart already drawn, while the points are replaced by every pass and
    // emptied on release, so it is checked against the list held now.
    if (index >= 0 && index < _pass.chart.size()) {
        salereportchart::showPointDialog(this, _pass.chart[index], _settings);
    }
}

void SaleDetailReport::_showInfo() {
    // An open pop-up is found by its object name, since the page keeps no pointer to it. Removing
    // it first keeps repeated clicks from stacking pop-ups.
    if (QWidget* open = window()->findChild<QWidget*>(QStringLiteral("reportTotalsTip"))) {
        open->deleteLater();
    }
    auto* anchor = findChild<QToolButton*>(QStringLiteral("reportInfo"));
    new SaleReportTotalsTip(infoText(), anchor ? static_cast<QWidget*>(anchor) : this);
}

// ---- Drawing ----

void SaleDetailReport::_buildUi() {
    // Creates the fixed frame of the page once. The cards, chart, rows and device choices are
    // filled in by the _redraw methods, which can run many times over the same layouts.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 12, 16, 12);
    root->setSpacing(10);

    // Header.
    auto* header = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    titles->addWidget(reportLabel(QStringLiteral("گزارش فاکتور های فروش"), this, 18, true));
    auto* subtitle = new QHBoxLayout();
    auto* dot = new QLabel(this);
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background: #4CAF50; border-radius: 4px;"));
    subtitle->addWidget(dot);
    subtitle->addWidget(reportLabel(QStringLiteral("مدیریت و تحلیل مالی فاکتورها"), this, 12));
    subtitle->addStretch(1);
    titles->addLayout(subtitle);
    header->addLayout(titles, 1);
    auto* offline = new QToolButton(this);
    offline->setIcon(materialIcon(QStringLiteral("wifi"), IconStyle::Outlined, 22));
    offline->setToolTip(QStringLiteral("فاکتورهای ثبت نشده"));
    offline->setAutoRaise(true);
    const RootHolderLookup& holders = rootHolderLookup();
    ConnectingState* connection =
        holders.connectingState ? holders.connectingState(nullptr) : nullptr;
    // The red edge is decided once, while the page is built, and only if a connection state is
    // registered; it does not follow later changes.
    if (connection != nullptr && connection->notSaveInvoice()) {
        offline->setStyleSheet(QStringLiteral("QToolButton { border-right: 3px solid red; }"));
    }
    connect(offline, &QToolButton::clicked, this, &SaleDetailReport::_openPreInvoices);
    header->addWidget(offline);
    header->addWidget(new PageBackButton(this, this));
    root->addLayout(header);

    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(_scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // Chart card.
    _chartCard = reportCard(body);
    // The fixed height keeps the content below from jumping while the loading label and the chart
    // change places.
    _chartCard->setFixedHeight(270);
    _chartLayout = new QVBoxLayout(_chartCard);
    _chartLayout->setContentsMargins(8, 8, 8, 8);
    column->addWidget(_chartCard);

    // Filter panel.
    auto* filters = reportCard(body);
    auto* panel = new QVBoxLayout(filters);
    panel->setContentsMargins(16, 12, 16, 12);
    auto* top = new QHBoxLayout();
    auto* filterTitle =
        reportLabel(QStringLiteral("فیلتر و گزارش‌گیری"), filters, 15, true);
    auto* filterIcon = new QLabel(filters);
    filterIcon->setPixmap(materialPixmap(QStringLiteral("filter_list")));
    top->addWidget(filterIcon);
    top->addWidget(filterTitle);
    top->addStretch(1);
    auto* pdf = new QPushButton(materialIcon(QStringLiteral("picture_as_pdf"), IconStyle::Outlined,
                                             20, QColor(0xE5, 0x39, 0x35)),
                                QStringLiteral("خروجی PDF"), filters);
    pdf->setProperty("variant", QStringLiteral("text"));
    pdf->setStyleSheet(
        QStringLiteral("QPushButton { color: #E53935; padding: 4px 12px; min-height: 28px; }"));
    connect(pdf, &QPushButton::clicked, this, &SaleDetailReport::exportFilteredInvoicesToPDF);
    top->addWidget(pdf);
    panel->addLayout(top);
    auto* dates = new QHBoxLayout();
    // Builds a field that cannot be typed into: a click on it is caught by eventFilter(), which
    // opens the range picker, so both dates are always chosen together.
    const auto dateField = [this, filters, dates](const QString& hint) {
        auto* field = new QLineEdit(filters);
        field->setReadOnly(true);
        field->setPlaceholderText(hint);
        field->addAction(materialIcon(QStringLiteral("calendar_month")),
                         QLineEdit::LeadingPosition);
        field->installEventFilter(this);
        dates->addWidget(field);
        return field;
    };
    _fromField = dateField(QStringLiteral("از تاریخ ..."));
    _toField = dateField(QStringLiteral("تا تاریخ ..."));
    panel->addLayout(dates);
    auto* searchRow = new QHBoxLayout();
    _customerSearch = new QLineEdit(filters);
    _customerSearch->setPlaceholderText(QStringLiteral("جستجوی مشتری..."));
    _customerSearch->addAction(materialIcon(QStringLiteral("person_search")),
                               QLineEdit::LeadingPosition);
    connect(_customerSearch, &QLineEdit::textChanged, this,
            &SaleDetailReport::_onCustomerSearchChanged);
    searchRow->addWidget(_customerSearch, 2);
    searchRow->addWidget(reportLabel(QStringLiteral("دستگاه"), filters));
    _deviceBox = new QComboBox(filters);
    // activated fires only for a choice made by the user. _redrawFilters() can therefore empty and
    // refill the box without starting a pass.
    connect(_deviceBox, &QComboBox::activated, this,
            [this](int index) { setDevice(_deviceBox->itemData(index).toString()); });
    searchRow->addWidget(_deviceBox, 1);
    panel->addLayout(searchRow);
    column->addWidget(filters);

    _clearButton = new QPushButton(
        materialIcon(QStringLiteral("clear"), IconStyle::Outlined, 18, QColor(0xE5, 0x39, 0x35)),
        QStringLiteral("حذف فیلتر"), body);
    _clearButton->setProperty("variant", QStringLiteral("text"));
    _clearButton->setStyleSheet(
        QStringLiteral("QPushButton { color: #E53935; padding: 4px 12px; min-height: 28px; }"));
    connect(_clearButton, &QPushButton::clicked, this, &SaleDetailReport::clearFilters);
    auto* clearRow = new QHBoxLayout();
    clearRow->addStretch(1);
    clearRow->addWidget(_clearButton);
    column->addLayout(clearRow);

    // Summary cards, sideways when they do not fit.
    auto* summaryScroll = new QScrollArea(body);
    summaryScroll->setFrameShape(QFrame::NoFrame);
    summaryScroll->setWidgetResizable(true);
    summaryScroll->setFixedHeight(130);
    summaryScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* summaryHost = new QWidget(summaryScroll);
    _summaryLayout = new QHBoxLayout(summaryHost);
    _summaryLayout->setContentsMargins(0, 0, 0, 0);
    summaryScroll->setWidget(summaryHost);
    column->addWidget(summaryScroll);

    // List heading and the totals pop-up.
    auto* heading = new QHBoxLayout();
    heading->addWidget(reportLabel(QStringLiteral("جدیدترین فاکتور ها"), body, 15, true));
    heading->addStretch(1);
    auto* info = new QToolButton(body);
    // _showInfo() finds the button by this name to place the pop-up, so the two have to match.
    info->setObjectName(QStringLiteral("reportInfo"));
    info->setIcon(
        materialIcon(QStringLiteral("info"), IconStyle::Round, 22, QColor(0xE9, 0x1E, 0x63)));
    info->setAutoRaise(true);
    connect(info, &QToolButton::clicked, this, &SaleDetailReport::_showInfo);
    heading->addWidget(info);
    column->addLayout(heading);

    _rowsHost = new QWidget(body);
    _rowsLayout = new QVBoxLayout(_rowsHost);
    _rowsLayout->setContentsMargins(0, 0, 0, 0);
    _rowsLayout->setSpacing(5);
    column->addWidget(_rowsHost);
    column->addStretch(1);
    _scroll->setWidget(body);
    root->addWidget(_scroll, 1);

    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Loads ahead, 200 pixels before the end: with a maximum of 1000, from 800 on. The new
        // rows raise the maximum, so the next page waits for more scrolling.
        if (value >= _scroll->verticalScrollBar()->maximum() - 200) {
            loadMoreData();
        }
    });
    // The cards, chart and rows are built again when a theme is applied, so that none keeps the
    // colours of the one before.
    AppTheme::whenApplied(this, [this](const ThemeColors&) {
        _redrawSummary();
        _redrawChart();
        _redrawRows();
    });
    _redrawFilters();
}

void SaleDetailReport::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Left for another page (not a minimised window): a whole store's rows and chart are not kept
    // for the rest of the run. The totals stay; the rest is read when it shows again.
    if (!event->spontaneous()) {
        // After the hide has run its course (a closing window deletes the page instead).
        QTimer::singleShot(0, this, [this] {
            // The page may have been shown again before this runs, and its rows are then still
            // needed.
            if (!isVisible()) {
                _releaseRows();
            }
        });
    }
}

void SaleDetailReport::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A show with nothing released, such as the return from a minimised window, reads nothing.
    // Otherwise the pass runs with the filters as they were and keeps the device list, which was
    // not released.
    if (_rowsReleased) {
        _rowsReleased = false;
        _isLoading = true;
        _redrawRows();
        _runPass(false);
    }
}

// Drops the keys, the chart points, the loaded records and their widgets, and sets the flag that
// makes showEvent() read them again.
void SaleDetailReport::_releaseRows() {
    if (_rowsReleased) {
        return;
    }
    _rowsReleased = true;
    ++_passSerial;  // a pass still running is not applied to a hidden page
    // Taken before the keys are dropped, as it decides below whether the pass was large enough for
    // a trim.
    const qsizetype held = _pass.keys.size();
    // New lists are assigned because clear() on an unshared QList keeps its capacity, and the
    // memory would stay held.
    _pass.keys = QList<salereport::RowKey>();
    _pass.chart = QList<salereport::ChartPoint>();
    _visibleRows = QList<Row>();
    _visibleCount = 0;
    _redrawRows();
    _redrawChart();
    // Only after a large pass: the trim walks every arena. It waits until the rows' and the
    // chart's teardown has run its course (what they free after their deletion was left in the
    // heap by a trim at once, some 7 MB after ten pages), and is not needed when the page is
    // shown again first.
    if (held > 10 * kPageSize) {
        QTimer::singleShot(kGiveBackDelayMs, this, [this] {
            // Checked again after the delay: if the page was shown in the meantime, its rows are
            // being loaded or are in use.
            if (_rowsReleased) {
                freedmemory::giveBack();
            }
        });
    }
}

bool SaleDetailReport::eventFilter(QObject* watched, QEvent* event) {
    // Only the mouse release on one of the two date fields is taken, and it goes no further; all
    // other events pass on as usual.
    if ((watched == _fromField || watched == _toField) &&
        event->type() == QEvent::MouseButtonRelease) {
        _openRange();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SaleDetailReport::_redrawFilters() {
    _deviceBox->clear();
    for (const QString& device : _deviceOptions) {
        // The label is for the reader; the raw device value travels as item data, and that is what
        // setDevice() receives.
        _deviceBox->addItem(device == QLatin1String("all")
                                ? QStringLiteral("همه دستگاه‌ها")
                                : QStringLiteral("دستگاه ") + device,
                            device);
    }
    // indexOf() gives -1 when the chosen device is not in the list, and max() turns that into 0,
    // the first entry.
    _deviceBox->setCurrentIndex(std::max(0, int(_deviceOptions.indexOf(_query.device))));
    _clearButton->setVisible(_query.hasActiveFilters());
}

void SaleDetailReport::_redrawSummary() {
    if (_summaryLayout == nullptr) {
        return;
    }
    // takeAt() hands over the layout item but not the widget in it, so both are deleted. For the
    // closing stretch widget() is null, and deleting null does nothing.
    while (QLayoutItem* item = _summaryLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (QFrame* card : salereportcards::summaryCards(_pass.totals)) {
        _summaryLayout->addWidget(card);
    }
    // The stretch takes up the spare width, so a few cards stay together at the starting side,
    // which is the right in this layout.
    _summaryLayout->addStretch(1);
}

void SaleDetailReport::_redrawChart() {
    if (_chartLayout == nullptr) {
        return;
    }
    while (QLayoutItem* item = _chartLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Only the time before the first result shows this label. Later passes leave the chart
    // standing until its successor is ready.
    if (_isFirstLoad) {
        auto* loading = reportLabel(QStringLiteral("در حال بارگذاری"), _chartCard, 14);
        loading->setAlignment(Qt::AlignCenter);
        _chartLayout->addWidget(loading);
        return;
    }
    auto* top = new QHBoxLayout();
    top->addStretch(1);
    auto* settings = new QToolButton(_chartCard);
    settings->setObjectName(QStringLiteral("chartSettings"));
    settings->setIcon(
        materialIcon(QStringLiteral("tune"), IconStyle::Round, 20, _settings.chartColor));
    // An alpha of 36 out of 255 is a tint of about 14 percent. HexArgb writes it in front of the
    // colour, as "#24" and six more digits; the plain name would lose it.
    QColor pale = _settings.chartColor;
    pale.setAlpha(36);
    settings->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 16px; }")
                                .arg(pale.name(QColor::HexArgb)));
    settings->setFixedSize(32, 32);
    connect(settings, &QToolButton::clicked, this, &SaleDetailReport::_openChartSettings);
    // The button stands at the card's top-left corner: the last item of a right-to-left row.
    top->addWidget(settings);
    _chartLayout->addLayout(top);
    _chartLayout->addWidget(
        salereportchart::buildChart(
            _pass.chart, _settings, [this](int index) { _showPoint(index); }, _chartCard),
        1);
}

void SaleDetailReport::_redrawRows() {
    if (_rowsLayout == nullptr) {
        return;
    }
    while (QLayoutItem* item = _rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // While a pass runs, the label stands in place of the rows. This is why the flag has to be set
    // before the redraw at the start of a load and cleared before the one at its end.
    if (_isLoading) {
        auto* loading = reportLabel(QStringLiteral("در حال بارگذاری..."), _rowsHost, 13);
        loading->setObjectName(QStringLiteral("rowsLoading"));
        loading->setAlignment(Qt::AlignCenter);
        _rowsLayout->addWidget(loading);
        return;
    }
    _drawRowsFrom(0);
}

// Appends the widgets of the shown rows from `first` on.
void SaleDetailReport::_drawRowsFrom(qsizetype first) {
    // While loading, the layout holds only the loading label, and rows appended now would stand
    // beneath it; the redraw after the pass draws them all.
    if (_rowsLayout == nullptr || _isLoading) {
        return;
    }
    // One date for the whole batch, so rows drawn together are all measured against the same day.
    const QDate today = _clock->now().date();
    for (qsizetype i = first; i < _visibleRows.size(); ++i) {
        const Row& row = _visibleRows.at(i);
        if (row.expense) {
            _rowsLayout->addWidget(
                salereportcards::expenseRow(row.expenseRecord, today, _rowsHost));
        } else {
            // The click handler keeps its own copy. A reference into _visibleRows would dangle
            // once the list grows, loses a row or is replaced by a new pass.
            const StoreMainInvoice invoice = row.invoice;
            _rowsLayout->addWidget(salereportcards::invoiceRow(
                _db, invoice, today, [this, invoice] { _openDetail(invoice); }, _rowsHost));
        }
    }
}
