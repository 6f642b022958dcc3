/*
 * Shows the invoices of a picked range of days as cards with one summary table below them, and
 * exports the same rows as a PDF. pickRange() turns the days into Gregorian texts, _read() fetches
 * and sums the invoices on a worker, and the answer replaces the rows and the summary before both
 * are redrawn. Every read takes a new serial number, and only the answer to the newest one is
 * used. Cards are built a page at a time as the list is scrolled, while the summary and the PDF
 * cover all the rows held.
 */
#include "screens/reports/tax_report.h"

#include "components/jalali_date_picker.h"
#include "components/jalali_date_range_picker.h"
#include "components/sale_follower.h"
#include "components/show_message.h"
#include "constants.h"
#include "db/db.h"
#include "platform/clock.h"
#include "platform/print_service.h"
#include "screens/components/page_back_button.h"
#include "screens/reports/tax_report_pdf.h"
#include "util/work_progress.h"
#include "theme/amount_colour.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/date_text.h"
#include "util/money_text.h"
#include "db/sale_invoice_store.h"
#include "db/db_record_helpers.h"
#include "util/worker_result.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A range's invoices with their summary, both made on the worker.
struct RangeInvoices {
    QList<StoreMainInvoice> invoices;
    profitreport::Summary summary;
};

// Bounds handed to the range picker. Both are worked out at program start, so fromJalali() has to
// work before there is an application object.
const QDate kFirstDay = JalaliDatePicker::fromJalali(1385, 8, 1);
const QDate kLastDay = JalaliDatePicker::fromJalali(1450, 9, 1);

// Writes the day without leading zeros, 5 March 2024 as "2024-3-5". An invalid date gives an empty
// text, which pickRange() and the sale follower take as no range.
QString dashDay(const QDate& date) {
    return date.isValid()
               ? QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month()).arg(date.day())
               : QString();
}

QLabel* label(const QString& text, QWidget* parent, int size = 13, bool bold = false) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(size);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

// A right-to-left table of text cells that takes the height of its rows.
QTableWidget* table(const QStringList& headings, const QList<QStringList>& rows, QWidget* parent) {
    auto* view = new QTableWidget(int(rows.size()), int(headings.size()), parent);
    view->setLayoutDirection(Qt::RightToLeft);
    view->setHorizontalHeaderLabels(headings);
    view->verticalHeader()->setVisible(false);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    view->horizontalHeader()->setMinimumSectionSize(90);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            auto* item = new QTableWidgetItem(rows[r][c]);
            item->setTextAlignment(Qt::AlignCenter);
            view->setItem(r, c, item);
        }
    }
    // Row heights are only right to add up after this. With a heading 30 high and three rows of 30
    // the table becomes 30 + 4 + 90 = 124. It has no vertical scroll bar, so a smaller height
    // would cut off the last row, which is an invoice's total.
    view->resizeRowsToContents();
    int height = view->horizontalHeader()->height() + 4;
    for (int r = 0; r < rows.size(); ++r) height += view->rowHeight(r);
    view->setFixedHeight(height);
    return view;
}

}  // namespace

TaxReport::TaxReport(DB& db, QWidget* parent, Clock* clock)
    : QWidget(parent), _db(db), _clock(clock != nullptr ? clock : &Clock::system()) {
    setObjectName(QStringLiteral("TaxReport"));
    setLayoutDirection(Qt::RightToLeft);
    _buildUi();
    // Sales made, edited or deleted on any device show in the range read.
    new SaleFollower(this, [this] {
        if (!_fromDay.isEmpty() && !_toDay.isEmpty()) {
            _read(_fromDay, _toDay, true);
        }
    });
}

QString TaxReport::fromDateText() const {
    return _fromDay;
}

QString TaxReport::toDateText() const {
    return _toDay;
}

// The two redraws come last because they fill the layouts made above them; before the first read
// they draw an empty list and the summary's starting values.
void TaxReport::_buildUi() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 12, 16, 12);
    auto* bar = new QHBoxLayout();
    bar->addWidget(label(QStringLiteral("دریافت گزارش مالی"), this, 18, true));
    bar->addStretch(1);
    bar->addWidget(new PageBackButton(this, this));
    root->addLayout(bar);
    root->addWidget(label(QStringLiteral("بازه زمانی مورد نظر را وارد کنید"), this));
    auto* fields = new QHBoxLayout();
    _toField = new QLineEdit(this);
    _toField->setReadOnly(true);
    _toField->setPlaceholderText(QStringLiteral("تا تاریخ ..."));
    _fromField = new QLineEdit(this);
    _fromField->setReadOnly(true);
    _fromField->setPlaceholderText(QStringLiteral("از تاریخ ..."));
    QAction* calendar = _fromField->addAction(materialIcon(QStringLiteral("calendar_month")),
                                              QLineEdit::TrailingPosition);
    connect(calendar, &QAction::triggered, this, &TaxReport::_openRange);
    // Right to left: the first day stands at the right.
    fields->addWidget(_fromField, 1);
    fields->addWidget(_toField, 1);
    root->addLayout(fields);

    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _listHost = new QWidget(_scroll);
    _listLayout = new QVBoxLayout(_listHost);
    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(10);
    _scroll->setWidget(_listHost);
    root->addWidget(_scroll, 1);
    // Within 100 pixels of the end the next cards are added: with a maximum of 2000, from 1900 on.
    // Once all the cards are there loadMoreInvoices() returns at once.
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= _scroll->verticalScrollBar()->maximum() - 100) {
            loadMoreInvoices();
        }
    });

    _summaryHost = new QWidget(this);
    auto* summaryLayout = new QVBoxLayout(_summaryHost);
    summaryLayout->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_summaryHost);

    _pdfButton = new QPushButton(QStringLiteral("دریافت خروجی PDF"), this);
    _pdfButton->setMinimumHeight(44);
    connect(_pdfButton, &QPushButton::clicked, this, [this] { generatePdf(); });
    root->addWidget(_pdfButton);
    _redrawList();
    _redrawSummary();
}

void TaxReport::_openRange() {
    const QDate today = _clock->now().date();
    showJalaliDateRangePicker(
        this, today, today, kFirstDay, kLastDay,
        [self = QPointer<TaxReport>(this)](std::optional<std::pair<QDate, QDate>> range) {
            // The picker may answer after the page is gone, which the QPointer shows, or without a
            // range, and then the page stays as it was.
            if (self && range) {
                self->pickRange(range->first, range->second);
            }
        });
}

// The day texts are stored even when one is empty. An invalid start thus shows an error, reads
// nothing and leaves the rows in place, and the sale follower and the PDF then have no range to
// work with.
void TaxReport::pickRange(const QDate& start, const QDate& end) {
    _fromDay = dashDay(start);
    _toDay = dashDay(end);
    // The shop reads its days in the Jalali calendar; the range itself stays Gregorian.
    _fromField->setText(profitreport::jalaliSlashText(_fromDay));
    _toField->setText(profitreport::jalaliSlashText(_toDay));
    if (_fromDay.isEmpty() || _toDay.isEmpty()) {
        showError(this, QStringLiteral("بازه تاریخی انتخاب شده اشتباه است"), 4);
        return;
    }
    filterDate(_fromDay, _toDay);
}

void TaxReport::filterDate(const QString& first, const QString& last) {
    _read(first, last, false);
}

void TaxReport::_read(const QString& first, const QString& last, bool quiet) {
    if (!quiet) {
        _isLoading = true;
        _redrawList();
    }
    // Reads can overlap and finish in any order. If read 4 answers after read 5 has started, its
    // serial no longer equals _serial and the answer is dropped.
    const quint64 serial = ++_serial;
    // The invoices are read and summed on the worker; the summary is worked out once per range.
    workerresult::onResult(
        this,
        dbrecords::readOnWorker(
            _db,
            [first, last](QSqlDatabase connection) {
                // The last day is passed before the first one.
                ReadResult<QList<StoreMainInvoice>> read =
                    SaleInvoiceStore::readInvoicesBetween(connection, last, first);
                if (!read.ok) {
                    return ReadResult<RangeInvoices>::failure(read.error);
                }
                // Summed before the list is moved into the result; afterwards read.value no longer
                // holds the rows.
                const profitreport::Summary summary = profitreport::summarize(read.value);
                return ReadResult<RangeInvoices>::success({std::move(read.value), summary});
            }),
        [this, serial, quiet](ReadResult<RangeInvoices> answer) {
            if (serial != _serial) {
                return;  // a later range replaces this one
            }
            // A quiet read can overtake a loud one, whose answer is then dropped by its serial. If
            // the quiet read fails, _isLoading is still set, so it has to go on and report the
            // error; returning here would leave the loading text up.
            if (!answer.ok && quiet && !_isLoading) {
                return;  // the rows shown stay; the next change or range reads again
            }
            _isLoading = false;
            if (!answer.ok) {
                // The old rows and their count are untouched, so this draws the former cards again
                // in place of the loading text.
                _redrawList();
                showError(this, QStringLiteral("خطا در خواندن فاکتورها"));
                emit loadFailed(answer.error);
                return;
            }
            _allInvoices = std::move(answer.value.invoices);
            _summary = answer.value.summary;
            // Never more than there are rows, as _redrawList() indexes by this count. With 120 new
            // rows a loud read shows 50; a quiet one with 100 cards shown keeps 100, and with 150
            // shown goes down to 120.
            _visibleCount = std::min<int>(quiet ? std::max(_visibleCount, kPageSize) : kPageSize,
                                          int(_allInvoices.size()));
            _redrawList();
            _redrawSummary();
            emit loaded();
        });
}

void TaxReport::loadMoreInvoices() {
    if (_visibleCount >= _allInvoices.size()) {
        return;
    }
    const int before = _visibleCount;
    _visibleCount = std::clamp(_visibleCount + kPageSize, 0, int(_allInvoices.size()));
    for (int i = before; i < _visibleCount; ++i) {
        // The layout's last item is the stretch from _redrawList(), so each card goes in just
        // above it and the order is kept. 120 invoices go from 50 cards to 100 and then to 120.
        _listLayout->insertWidget(_listLayout->count() - 1, _invoiceCard(_allInvoices[i]));
    }
}

// takeAt() hands over the layout item but not its widget, so both are deleted. The stretch has no
// widget, and deleting null does nothing.
void TaxReport::_redrawList() {
    while (QLayoutItem* item = _listLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (_isLoading) {
        auto* loading = label(QStringLiteral("در حال بارگذاری..."), _listHost);
        loading->setAlignment(Qt::AlignCenter);
        _listLayout->addWidget(loading);
        _listLayout->addStretch(1);
        return;
    }
    for (int i = 0; i < _visibleCount; ++i) {
        _listLayout->addWidget(_invoiceCard(_allInvoices[i]));
    }
    _listLayout->addStretch(1);
}

QWidget* TaxReport::_invoiceCard(const StoreMainInvoice& invoice) {
    using profitreport::realText;
    auto* frame = new QFrame(_listHost);
    // The style is tied to this name because labels are frames too and would otherwise get the
    // card's border.
    frame->setObjectName(QStringLiteral("taxCard"));
    AppTheme::whenApplied(frame, [frame](const ThemeColors& c) {
        frame->setStyleSheet(
            QStringLiteral("QFrame#taxCard { background: %1; border: 1px solid %2; "
                           "border-radius: 14px; }")
                .arg(c.surface.name(), c.divider.name()));
    });
    auto* layout = new QVBoxLayout(frame);
    auto* head = new QHBoxLayout();
    head->addWidget(label(QStringLiteral("شماره فاکتور: ") + profitreport::invoiceNumber(invoice),
                          frame, 13, true));
    head->addStretch(1);
    // A date that cannot be read as year, month and day is shown as it is stored rather than left
    // out.
    const QStringList parts = invoice.date.split(QLatin1Char('-'));
    const auto numbers = datetext::readDateNumbers(parts);
    const QDate date = numbers ? QDate(numbers->year, numbers->month, numbers->day) : QDate();
    head->addWidget(
        label(date.isValid() ? datetext::writeJalaliUnpadded(date, QLatin1Char('-')) : invoice.date,
              frame, 13));
    layout->addLayout(head);
    const QList<profitreport::Line> lines = profitreport::readLines(invoice.allOrders);
    QList<QStringList> rows;
    for (const profitreport::Line& line : lines) {
        rows.append({line.name, QString::number(line.purchasePrice),
                     QString::number(line.salePrice), realText(line.count),
                     realText(line.purchaseValue), realText(line.saleValue)});
    }
    const profitreport::Sums sums = profitreport::sumLines(lines);
    // The total goes in as a last row of the same six columns, with the two unit prices left
    // blank. It is there even for an invoice without lines.
    rows.append({QStringLiteral("جمع کل"), QString(), QString(), realText(sums.count),
                 QString::number(sums.purchase), QString::number(sums.sale)});
    auto* view = table({QStringLiteral("نام محصول"), QStringLiteral("قیمت خرید(ت)"),
                        QStringLiteral("قیمت فروش(ت)"), QStringLiteral("تعداد"),
                        QStringLiteral("مجموع خرید (ت)"), QStringLiteral("مجموع فروش (ت)")},
                       rows, frame);
    // Row size - 1 is the total and column 5 its sale sum; both have to follow if the rows or
    // headings above are changed.
    if (QTableWidgetItem* sale = view->item(int(rows.size()) - 1, 5)) {
        QFont bold = sale->font();
        bold.setBold(true);
        sale->setFont(bold);
        sale->setForeground(QColor(0x1E, 0x88, 0xE5));
    }
    layout->addWidget(view);
    return frame;
}

void TaxReport::_redrawSummary() {
    while (QLayoutItem* item = _summaryHost->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Sales at list price, every discount given away, and what came in: the profit is taken on
    // what came in, as the profit-and-loss statement takes it.
    auto* view =
        table({QStringLiteral("تعداد فاکتورها"), QStringLiteral("تعداد کل اقلام"),
               QStringLiteral("مجموع خرید (ت)"), QStringLiteral("مجموع فروش (ت)"),
               QStringLiteral("کل تخفیفات (ت)"), QStringLiteral("فروش خالص (ت)"),
               QStringLiteral("سود (ت)")},
              {{QString::number(_summary.invoiceCount), profitreport::realText(_summary.itemCount),
                moneytext::signedAmount(_summary.purchase), moneytext::signedAmount(_summary.sale),
                moneytext::signedAmount(_summary.discounts), moneytext::signedAmount(_summary.net),
                moneytext::signedAmount(_summary.profit())}},
              _summaryHost);
    view->setObjectName(QStringLiteral("summaryTable"));
    // kProfitColumn is the place of the profit in the two lists above, the last of seven counted
    // from 0; a column put in before it has to move the constant too.
    if (QTableWidgetItem* profit = view->item(0, kProfitColumn)) {
        QFont bold = profit->font();
        bold.setBold(true);
        profit->setFont(bold);
        // A loss is no good news.
        profit->setForeground(
            signedAmountColour(double(_summary.profit()), QColor(0x2E, 0x7D, 0x32)));
    }
    _summaryHost->layout()->addWidget(view);
}

// True means that a valid document was made, also when the print dialog was cancelled. A call
// while another is running returns false without a pop-up.
bool TaxReport::generatePdf() {
    if (_isGeneratingPdf) {
        return false;
    }
    _isGeneratingPdf = true;
    _pdfButton->setEnabled(false);
    _pdfButton->setText(QStringLiteral("در حال ساخت..."));
    taxreportpdf::Input input;
    input.storeName = constants::user().name.value_or(QString());
    input.fromField = _fromDay;
    input.toField = _toDay;
    // The list is shared, not copied deep, until one side changes it; a later read gives the page
    // new rows and leaves these alone.
    input.invoices = _allInvoices;
    QString error;
    // Painted on a worker by the printing, with its progress and a cancel.
    const PrintDocument document =
        taxreportpdf::document(input, &error, nullptr, std::make_shared<WorkProgress>());
    const bool ok = document.isValid();
    if (ok) {
        // A cancelled dialog is no failure.
        PrintService::instance().printWithDialog(document, QStringLiteral("Document"));
    }
    // Every path leaves the loading state, so a failed export never blocks the next one.
    _isGeneratingPdf = false;
    _pdfButton->setEnabled(true);
    _pdfButton->setText(QStringLiteral("دریافت خروجی PDF"));
    // document() gives a text for a missing range but none when the fonts do not load; the general
    // message stands in then.
    if (!ok) {
        // Say what is missing where it is known, so the owner knows what to do.
        showError(this, error.isEmpty() ? QStringLiteral("خطای نامشخصی رخ داد") : error, 3);
    }
    return ok;
}
