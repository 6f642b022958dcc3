/*
 * Shows the sales of a chosen range as tabs, four figure tiles and a chart, with a settings sheet
 * for the chart's look. Choosing a range stores its dates, redraws, saves and calls
 * `fetchSalesData`, which reads the sums on a worker and passes them to `salestrend::compute`.
 * `_redraw` then brings the widgets into line with `_settings`, `_trend` and `_isLoading`, so
 * state has to change before it is called. `_running` counts the reads still out, and the loading
 * state lasts until it is back at zero. One notifier shared by all cards asks each for a fresh
 * read.
 */
#include "screens/home/sales_trend_card.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/jalali_date_range_picker.h"
#include "db/db.h"
#include "db/db_record_helpers.h"
#include "platform/clock.h"
#include "screens/home/home_chart_settings.h"
#include "screens/home/trend_chart_view.h"
#include "theme/app_theme.h"
#include "util/money_text.h"
#include "util/worker_result.h"

#include <QCalendar>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The keys serve as the saved `selectedRange`, as part of the tabs' object names and as the
// argument of `salestrend::firstDayOf`. That function doesn't know "custom", so its tab opens the
// date picker instead.
const QList<QPair<QString, QString>>& rangeTabs() {
    static const QList<QPair<QString, QString>> tabs{
        {QStringLiteral("7_days"), QStringLiteral("۷ روز اخیر")},
        {QStringLiteral("1_month"), QStringLiteral("۱ ماه اخیر")},
        {QStringLiteral("3_months"), QStringLiteral("۳ ماه اخیر")},
        {QStringLiteral("6_months"), QStringLiteral("۶ ماه اخیر")},
        {QStringLiteral("1_year"), QStringLiteral("۱ سال اخیر")},
        {QStringLiteral("custom"), QStringLiteral("تاریخ دلخواه 📅")},
    };
    return tabs;
}

// Rounded half away from zero, grouped, " تومان".
QString roundedToman(double amount) {
    return moneytext::groupDigits(qint64(std::llround(amount))) + QStringLiteral(" تومان");
}

QColor chartColour(const SalesTrendSettings& settings) {
    const QColor colour = colorFromHex(settings.chartColorHex);
    // Only an edited file holds an unreadable colour: the default colour stands in.
    return colour.isValid() ? colour : colorFromHex(SalesTrendSettings().chartColorHex);
}

}  // namespace

// Counts up before the signal goes out, so listeners get a new number on each call.
void TrendRefreshNotifier::bump() {
    ++_value;
    emit changed(_value);
}

// A single object for the whole process, made on first use, so a refresh can be asked for without
// a pointer to a card.
TrendRefreshNotifier& SalesTrendCard::refreshNotifier() {
    static TrendRefreshNotifier notifier;
    return notifier;
}

// With no card alive this reaches nobody, and nothing is lost: a new card fetches at the end of
// its constructor.
void SalesTrendCard::refreshTrendChart() {
    refreshNotifier().bump();
}

// `today` is a function and not a date because it is asked again at each range choice, so a card
// left open past midnight moves on to the new day. An empty one is replaced by the system clock.
SalesTrendCard::SalesTrendCard(DB& db, std::function<QDate()> today, QWidget* parent)
    : QFrame(parent), _db(db), _today(std::move(today)) {
    if (!_today) {
        _today = [] { return Clock::system().now().date(); };
    }
    setObjectName(QStringLiteral("salesTrendCard"));
    setLayoutDirection(Qt::RightToLeft);
    setFrameShape(QFrame::StyledPanel);
    // Starting values only; `_loadSettings` sets both dates again from the saved range before the
    // first fetch.
    _endDate = _today();
    _startDate = _endDate.addDays(-30);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    auto* header = new QHBoxLayout;
    _titleIcon = new QLabel;
    header->addWidget(_titleIcon);
    auto* title = new QLabel(QStringLiteral("روند و آمار فروش"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title, 1);
    _settingsButton = new QToolButton;
    _settingsButton->setObjectName(QStringLiteral("trendSettingsButton"));
    _settingsButton->setToolTip(
        QStringLiteral("تنظیمات و شخصی‌سازی نمودار"));
    _settingsButton->setText(QStringLiteral("🎛"));
    connect(_settingsButton, &QToolButton::clicked, this, &SalesTrendCard::showSettingsSheet);
    header->addWidget(_settingsButton);
    _refresh = new QToolButton;
    _refresh->setObjectName(QStringLiteral("trendRefreshButton"));
    _refresh->setToolTip(QStringLiteral("بروزرسانی آمار و نمودار روند (F7)"));
    connect(_refresh, &QToolButton::clicked, this, [this] { fetchSalesData(true); });
    header->addWidget(_refresh);
    column->addLayout(header);

    auto* tabsRow = new QWidget;
    auto* tabs = new QHBoxLayout(tabsRow);
    tabs->setContentsMargins(0, 0, 0, 0);
    for (const auto& [key, text] : rangeTabs()) {
        auto* tab = new QPushButton(text);
        tab->setObjectName(QStringLiteral("rangeTab_") + key);
        tab->setCheckable(true);
        tab->setCursor(Qt::PointingHandCursor);
        connect(tab, &QPushButton::clicked, this, [this, key = key] {
            if (key == QStringLiteral("custom")) {
                _pickCustomDateRange();
            } else {
                applyRange(key);
            }
            _redraw();  // a click toggles the button itself; the selection decides
        });
        _tabs.insert(key, tab);
        tabs->addWidget(tab);
    }
    tabs->addStretch(1);
    auto* tabsScroll = new QScrollArea;
    tabsScroll->setWidget(tabsRow);
    tabsScroll->setWidgetResizable(true);
    tabsScroll->setFrameShape(QFrame::NoFrame);
    tabsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Measured once the tabs are in the row, since an empty row would give too small a hint.
    tabsScroll->setFixedHeight(tabsRow->sizeHint().height() + 6);
    column->addWidget(tabsScroll);

    // Each call makes a tile and also stores its value and subtext labels in the members whose
    // addresses are passed; `nullptr` means the tile has no second line.
    _tiles = {_metricTile(QStringLiteral("💰"), chartColour(_settings),
                          QStringLiteral("مجموع فروش دوره"), &_totalValue, &_totalSub),
              _metricTile(QStringLiteral("📈"), QColor(0, 150, 136),
                          QStringLiteral("میانگین فروش روزانه"), &_averageValue, nullptr),
              _metricTile(QStringLiteral("📋"), QColor(68, 138, 255),
                          QStringLiteral("تعداد فاکتورهای دوره"), &_invoicesValue, nullptr),
              _metricTile(QStringLiteral("⭐"), QColor(255, 193, 7),
                          QStringLiteral("بیشترین فروش یک روز"), &_bestValue, &_bestSub)};
    _tilesBox = new QWidget;
    _tilesGrid = new QGridLayout(_tilesBox);
    _tilesGrid->setContentsMargins(0, 0, 0, 0);
    // The number of tile columns depends on the width of this box, so its resizes are watched in
    // `eventFilter`.
    _tilesBox->installEventFilter(this);
    column->addWidget(_tilesBox);

    _chartArea = new QStackedWidget;
    _chartArea->setFixedHeight(200);
    auto* spinnerPage = new QWidget;
    auto* spinnerColumn = new QVBoxLayout(spinnerPage);
    auto* spinner = new QProgressBar;
    // An empty range makes Qt show a busy bar without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(100);
    spinnerColumn->addWidget(spinner, 0, Qt::AlignCenter);
    // Has to be added first: `_redrawChart` picks the spinner by index 0, the other two pages by
    // pointer.
    _chartArea->addWidget(spinnerPage);
    _chart = new TrendChartView;
    _chartArea->addWidget(_chart);
    _noData = new QLabel(
        QStringLiteral("داده‌ای برای این بازه زمانی یافت نشد"));
    _noData->setAlignment(Qt::AlignCenter);
    _chartArea->addWidget(_noData);
    column->addWidget(_chartArea);

    // Forced, so that a refresh asked for while a read is out starts another one and doesn't
    // settle for data that may be older than the request. With `this` as context the connection
    // ends with the card.
    connect(&refreshNotifier(), &TrendRefreshNotifier::changed, this,
            [this] { fetchSalesData(true); });
    AppTheme::whenApplied(this, [this](const ThemeColors&) { _redraw(); });
    // The order matters: `_redraw` touches the tabs, tiles and chart, so they must all exist, and
    // the fetch takes its days from the dates that `_loadSettings` has just set.
    _loadSettings();
    _redraw();
    fetchSalesData();
}

SalesTrendCard::~SalesTrendCard() = default;

// Writes the new labels through `value` and `subtext`, so `value` must not be null; `subtext` may
// be, and the line is then left out.
QWidget* SalesTrendCard::_metricTile(const QString& icon, const QColor& colour,
                                     const QString& title, QLabel** value, QLabel** subtext) {
    auto* tile = new QFrame;
    tile->setObjectName(QStringLiteral("metricTile"));
    tile->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(tile);
    auto* badge = new QLabel(icon);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(34, 34);
    QColor tint = colour;
    tint.setAlphaF(0.15);
    // `HexArgb` keeps the 15% opacity in the text; the plain `name()` would drop it and give the
    // full colour.
    badge->setStyleSheet(
        QStringLiteral("background:%1;border-radius:8px;").arg(tint.name(QColor::HexArgb)));
    row->addWidget(badge, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* titleLabel = new QLabel(title);
    titleLabel->setStyleSheet(QStringLiteral("color:grey;"));
    lines->addWidget(titleLabel);
    *value = new QLabel;
    QFont bold = (*value)->font();
    bold.setBold(true);
    (*value)->setFont(bold);
    // One line, cut with an ellipsis by the label's own elision when too narrow.
    (*value)->setMinimumWidth(40);
    (*value)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lines->addWidget(*value);
    if (subtext) {
        *subtext = new QLabel;
        (*subtext)->setStyleSheet(QStringLiteral("color:%1;font-size:small;").arg(colour.name()));
        lines->addWidget(*subtext);
    }
    row->addLayout(lines, 1);
    return tile;
}

// Callers tell the texts apart by position: total, average, invoices, best day, then the subtexts
// of the total and of the best day. A hidden subtext comes back as an empty string.
QStringList SalesTrendCard::tileTexts() const {
    return {_totalValue->text(), _averageValue->text(), _invoicesValue->text(),
            _bestValue->text(),  _totalSub->text(),     _bestSub->text()};
}

// Loads over fresh defaults and not over the settings in use, then works out the dates anew, as a
// fixed range is counted back from today.
void SalesTrendCard::_loadSettings() {
    SalesTrendSettings loaded;
    loaded.load(SalesTrendSettings::filePath());
    _settings = loaded;
    const QDate today = _today();
    _endDate = today;
    // A saved custom range comes back as the last 30 days and today.
    static const QStringList fixed{QStringLiteral("7_days"), QStringLiteral("1_month"),
                                   QStringLiteral("3_months"), QStringLiteral("6_months"),
                                   QStringLiteral("1_year")};
    // The list is checked first because `firstDayOf` answers `today` for a key it doesn't know,
    // which would leave a range of one day.
    _startDate = fixed.contains(_settings.selectedRange)
                     ? salestrend::firstDayOf(_settings.selectedRange, today)
                     : today.addDays(-30);
}

// The two dates are members of the card and not of `_settings`, so a custom range is saved by its
// key alone.
void SalesTrendCard::_saveSettings() const {
    _settings.save(SalesTrendSettings::filePath());
}

// For the fixed keys; "custom" would give a range of today only, so it goes through
// `applyCustomRange`. The redraw moves the selected tab at once, before any answer. If a read is
// already out, the fetch here is dropped and that read's callback picks up the new dates.
void SalesTrendCard::applyRange(const QString& rangeKey) {
    const QDate today = _today();
    _settings.selectedRange = rangeKey;
    _startDate = salestrend::firstDayOf(rangeKey, today);
    _endDate = today;
    _redraw();
    _saveSettings();
    fetchSalesData();
}

// Takes the dates as given. If `last` is before `first`, `compute` returns no points and the card
// shows its no-data page.
void SalesTrendCard::applyCustomRange(const QDate& first, const QDate& last) {
    _settings.selectedRange = QStringLiteral("custom");
    _startDate = first;
    _endDate = last;
    _redraw();
    _saveSettings();
    fetchSalesData();
}

// Opens on the current range and passes the first day of Jalali 1385 and 30 days after today as
// the limits.
void SalesTrendCard::_pickCustomDateRange() {
    showJalaliDateRangePicker(
        this, _startDate, _endDate, QCalendar(QCalendar::System::Jalali).dateFromParts(1385, 1, 1),
        _today().addDays(30),
        [self = QPointer<SalesTrendCard>(this)](std::optional<std::pair<QDate, QDate>> range) {
            // The card may be gone by the time the picker answers, hence the guarded pointer; an
            // answer without a range leaves the present one in place.
            if (self && range) {
                self->applyCustomRange(range->first, range->second);
            }
        });
}

// Reads the sums for the current range without blocking the window. An unforced call gives way to
// a read already out, which charts whatever dates are set when it ends. A forced call starts a
// second read beside it.
void SalesTrendCard::fetchSalesData(bool force) {
    if (_running > 0 && !force) {
        return;  // dropped, not queued
    }
    // `_running` goes down again with each answer, while `_fetchCount` counts the reads started
    // and isn't lowered here.
    ++_running;
    ++_fetchCount;
    _isLoading = true;
    _redraw();
    using Result = ReadResult<QList<DateTextSales>>;
    // Only the days the chart and the period before it cover are read.
    auto daysRead = [this] {
        // The 11th to the 20th is 10 days, so the read starts on the 1st, matching the comparison
        // period in `compute`. For a reversed range the count can be negative, and the floor of 0
        // keeps the start from moving forward.
        const qint64 dayCount = _startDate.daysTo(_endDate) + 1;
        return std::pair(_startDate.addDays(-std::max<qint64>(dayCount, 0)), _endDate);
    };
    // The days this read asks for, kept by value; the callback compares them with the days wanted
    // by then.
    const auto [first, last] = daysRead();
    auto done = [this, daysRead, first, last](const Result& outcome) {
        // Going from 30 days back to 7 stays within the days already read, so the answer is used
        // as it is. Going from 30 to 90 reaches further back and needs a new read.
        const auto [wantedFirst, wantedLast] = daysRead();
        if (outcome.ok && (wantedFirst < first || wantedLast > last)) {
            // A range chosen while the query ran reaches beyond the days read: read again.
            _running = std::max(0, _running - 1);
            // This read's count was given up just before, so the new one takes it from 0 to 1 and
            // the spinner stays. `fetched` isn't sent for the answer that was dropped.
            fetchSalesData(true);
            return;
        }
        // A failed read is only logged: `_trend` keeps the last good figures, and they come back
        // into view when loading ends.
        if (outcome.ok) {
            // The range is read only now: one chosen while the query ran is the one charted.
            _trend = salestrend::compute(outcome.value, _startDate, _endDate);
            _hasTrend = true;
        } else {
            qDebug().noquote() << QStringLiteral("❌ Error loading sales trend line chart: ") +
                                      outcome.error;
        }
        // With two reads out, the first answer leaves the count at 1 and the spinner on; the
        // second ends the loading.
        _running = std::max(0, _running - 1);
        _isLoading = _running > 0;
        _redraw();
        // Sent after the redraw, so a listener that calls `tileTexts` gets the new figures. A
        // failed read sends it too.
        emit fetched();
    };
    // The failure goes through the same callback as a real answer. Returning without it would
    // leave `_running` above zero, the spinner on and later unforced fetches dropped.
    if (!_db.isOpen()) {
        workerresult::answerLater(this, Result::failure(QStringLiteral("no database is open")),
                                  done);
        return;
    }
    // The query works on the connection it is handed and on copies of the two dates, so it touches
    // no member of the card; only `done` does.
    workerresult::onResult(this,
                           dbrecords::readOnWorker(_db,
                                                   [first, last](QSqlDatabase connection) {
                                                       // What was paid, as the home's "today"
                                                       // figure and the sales report count it.
                                                       return readNetSalesByDateTextWithin(
                                                           connection, first, last);
                                                   }),
                           done);
}

// Redraws from the figures at hand, as a new look needs no new read. The dates stay as they are,
// so a change of range must go through `applyRange` or `applyCustomRange`.
void SalesTrendCard::changeSettings(const SalesTrendSettings& settings) {
    _settings = settings;
    _redraw();
    _saveSettings();
}

// Only carries state over to the widgets and can be called at any time after they are built; it
// starts no read and saves nothing.
void SalesTrendCard::_redraw() {
    const ThemeColors& c = AppTheme::current().colors;
    const QColor colour = chartColour(_settings);
    _titleIcon->setText(QStringLiteral("<span style='color:%1'>▍📉</span>").arg(colour.name()));
    _refresh->setEnabled(!_isLoading);
    _refresh->setText(_isLoading ? QStringLiteral("⏳") : QStringLiteral("⟳"));
    for (auto it = _tabs.constBegin(); it != _tabs.constEnd(); ++it) {
        const bool selected = it.key() == _settings.selectedRange;
        // Undoes the toggle a click made by itself. `setChecked` doesn't emit `clicked`, so this
        // can't choose a range again.
        it.value()->setChecked(selected);
        it.value()->setStyleSheet(
            selected ? QStringLiteral("QPushButton{background:%1;color:white;font-weight:bold;"
                                      "border-radius:8px;padding:5px 12px;border:none;}")
                           .arg(colour.name())
                     : QStringLiteral("QPushButton{background:transparent;color:%1;"
                                      "border:1px solid %2;border-radius:8px;padding:5px 12px;}")
                           .arg(c.bodyLarge.name(), c.divider.name()));
    }
    _redrawTiles();
    _redrawChart();
}

// Runs during loading too: the tiles keep the previous figures while the chart gives way to the
// spinner.
void SalesTrendCard::_redrawTiles() {
    _totalValue->setText(roundedToman(_trend.totalSales));
    _averageValue->setText(roundedToman(_trend.averageDailySales));
    _invoicesValue->setText(QString::number(_trend.invoiceCount) + QStringLiteral(" فاکتور"));
    _bestValue->setText(_trend.bestDaySales > 0 ? roundedToman(_trend.bestDaySales)
                                                : moneytext::toman(0));
    // A rise of 12.34 reads "+12.3%"; a fall brings its own minus sign. Exactly 0, which is also
    // the value before the first answer, hides the line.
    const double change = _trend.changePercent;
    _totalSub->setText(change == 0 ? QString()
                                   : (change > 0 ? QStringLiteral("+") : QString()) +
                                         QString::number(change, 'f', 1) +
                                         QStringLiteral("% نسبت به دوره قبل"));
    _totalSub->setVisible(!_totalSub->text().isEmpty());
    _bestSub->setText(_trend.bestDayLabel.isEmpty() ? QString()
                                                    : QStringLiteral("در ") + _trend.bestDayLabel);
    _bestSub->setVisible(!_bestSub->text().isEmpty());
    _fitTiles();  // a longer subtext widens its tile
}

// Passes the event on, so the box still handles its own resize.
bool SalesTrendCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _tilesBox && event->type() == QEvent::Resize) {
        _fitTiles();
    }
    return QFrame::eventFilter(watched, event);
}

// Runs on each resize of the box and after each change of the tile texts, since either can alter
// how many tiles fit side by side.
void SalesTrendCard::_fitTiles() {
    int widest = 0;
    for (QWidget* tile : _tiles) {
        widest = std::max(widest, tile->minimumSizeHint().width());
    }
    // The card asks only for one tile's width, so a narrow window's column keeps it whole; the
    // tiles sit two by two where they have the room, else one under another.
    _tilesBox->setMinimumWidth(widest);
    // With a widest tile of 150 and a spacing of 6, two columns need 306 pixels; at 305 the tiles
    // stand in one.
    const int columns = _tilesBox->width() >= 2 * widest + _tilesGrid->horizontalSpacing() ? 2 : 1;
    // Leaves the grid alone while the count holds, so dragging the window's edge doesn't lay the
    // tiles out again at each step.
    if (columns == _tileColumns) {
        return;
    }
    _tileColumns = columns;
    for (int at = 0; at < _tiles.size(); ++at) {
        _tilesGrid->removeWidget(_tiles.at(at));
        // The fourth tile goes to row 1, column 1 with two columns, and to row 3, column 0 with
        // one.
        _tilesGrid->addWidget(_tiles.at(at), at / columns, at % columns);
    }
}

void SalesTrendCard::_redrawChart() {
    // Comes before the test for points, so the first read shows the spinner and not the no-data
    // text.
    if (_isLoading) {
        _chartArea->setCurrentIndex(0);
        return;
    }
    // A range without sales still has a point per day and gets a flat chart. Points are missing
    // only when no read has succeeded yet or the range was invalid or reversed.
    if (_trend.points.isEmpty()) {
        _chartArea->setCurrentWidget(_noData);
        return;
    }
    _chart->setTrend(_trend.points, _settings);
    _chartArea->setCurrentWidget(_chart);
}

// Builds the sheet's controls once, fills them with `show` and lets each write its own setting. A
// change takes effect on the card and is saved at once, so closing the sheet by any way keeps it.
void SalesTrendCard::showSettingsSheet() {
    // The lambda `show` captures by copy, so the sheet keeps these colours while it is open, even
    // if the theme changes.
    const ThemeColors& c = AppTheme::current().colors;
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("trendSettingsSheet"));
    sheet->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(sheet);
    auto* handle = new QFrame;
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("background:grey;border-radius:2px;"));
    column->addWidget(handle, 0, Qt::AlignHCenter);
    auto* title = new QLabel;
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    column->addWidget(new QLabel(QStringLiteral("نوع نمودار:")));
    auto* type = new QComboBox;
    type->setObjectName(QStringLiteral("trendTypeBox"));
    // The stored value travels as item data, so the texts can be reworded without touching saved
    // settings.
    for (const auto& [label, value] : salesTrendChartTypes()) {
        type->addItem(label, value);
    }
    column->addWidget(type);
    column->addWidget(new QLabel(QStringLiteral("تم رنگی نمودار:")));
    auto* chips = new QGridLayout;
    QList<QPushButton*> chipButtons;
    int at = 0;
    for (const auto& [name, hex] : salesTrendPalette()) {
        auto* chip = new QPushButton(colourDotIcon(colorFromHex(hex)), name);
        chip->setObjectName(QStringLiteral("colourChip_") + hex);
        // Kept on the chip for its click handler and for `show`, which marks the chip whose text
        // equals the saved one exactly.
        chip->setProperty("hex", hex);
        chipButtons.append(chip);
        // Three to a row: the fifth chip, index 4, lands in row 1, column 1.
        chips->addWidget(chip, at / 3, at % 3);
        ++at;
    }
    column->addLayout(chips);
    // Pairs each caption with a pointer to its field, so one loop can read and write all the
    // switches. `switches` is filled in the same order and shares its indexes.
    const QList<std::pair<QString, bool SalesTrendSettings::*>> switchLines{
        {QStringLiteral("نمایش نقاط داده (Markers)"), &SalesTrendSettings::showMarkers},
        {QStringLiteral("نمایش برچسب قیمت روی نقاط"), &SalesTrendSettings::showDataLabels},
        {QStringLiteral("نمایش خطوط راهنمای زمینه (Grid Lines)"),
         &SalesTrendSettings::showGridLines}};
    QList<QCheckBox*> switches;
    for (const auto& [caption, field] : switchLines) {
        auto* box = new QCheckBox(caption);
        switches.append(box);
        column->addWidget(box);
    }
    column->addStretch(1);
    auto* done = new QPushButton(QStringLiteral("تایید و ذخیره تنظیمات"));
    done->setObjectName(QStringLiteral("trendSettingsDone"));
    column->addWidget(done);

    // The controls hold this guarded pointer and test it on each use, so a sheet that outlasts the
    // card does nothing instead of reaching freed memory.
    QPointer<SalesTrendCard> self(this);
    // Shows the card's settings in the sheet; each control writes back through changeSettings.
    auto show = [=] {
        if (!self) {
            return;
        }
        const SalesTrendSettings& s = self->_settings;
        const QColor colour = chartColour(s);
        title->setText(
            QStringLiteral(
                "<span style='color:%1'>🎛</span>  شخصی‌سازی نمودار فروش")
                .arg(colour.name()));
        // A saved type that isn't in the list gives -1, which leaves the box without a selection.
        type->setCurrentIndex(type->findData(s.chartType));
        for (QPushButton* chip : chipButtons) {
            const QString hex = chip->property("hex").toString();
            const QColor chipColour = colorFromHex(hex);
            QColor tint = chipColour;
            tint.setAlphaF(0.15);
            chip->setStyleSheet(
                hex == s.chartColorHex
                    ? QStringLiteral("QPushButton{background:%1;border:1.5px solid %2;color:%2;"
                                     "font-weight:bold;border-radius:14px;padding:4px 10px;}")
                          .arg(tint.name(QColor::HexArgb), chipColour.name())
                    : QStringLiteral("QPushButton{background:transparent;color:%1;"
                                     "border:1px solid %2;border-radius:14px;padding:4px 10px;}")
                          .arg(c.bodyLarge.name(), c.divider.name()));
        }
        for (int i = 0; i < switches.size(); ++i) {
            // `setChecked` emits `toggled` on a change, and its handler would save the settings
            // and call `show` again from inside this loop.
            const QSignalBlocker blocker(switches.at(i));
            switches.at(i)->setChecked(s.*(switchLines.at(i).second));
        }
        done->setStyleSheet(QStringLiteral("background:%1;color:white;padding:8px;"
                                           "border-radius:6px;")
                                .arg(colour.name()));
    };
    // Fills the controls before their signals are connected, so opening the sheet saves nothing.
    show();
    // `activated` comes only from the user's choice, so the `setCurrentIndex` in `show` doesn't
    // lead back here.
    connect(type, &QComboBox::activated, sheet, [=](int index) {
        if (!self || index < 0) {
            return;
        }
        // Taken from the card at the moment of the choice and not when the sheet opened, so
        // changes made since by the other controls are kept.
        SalesTrendSettings s = self->_settings;
        s.chartType = type->itemData(index).toString();
        self->changeSettings(s);
        show();
    });
    for (QPushButton* chip : chipButtons) {
        connect(chip, &QPushButton::clicked, sheet, [=] {
            if (!self) {
                return;
            }
            // Same steps as for the type: copy, change one field, hand back. The `show` that
            // follows moves the mark to the new chip and recolours the title and the button.
            SalesTrendSettings s = self->_settings;
            s.chartColorHex = chip->property("hex").toString();
            self->changeSettings(s);
            show();
        });
    }
    for (int i = 0; i < switches.size(); ++i) {
        // The index is captured by value, so each switch keeps its own place in `switchLines`
        // after the loop has ended.
        connect(switches.at(i), &QCheckBox::toggled, sheet, [=](bool on) {
            if (!self) {
                return;
            }
            SalesTrendSettings s = self->_settings;
            s.*(switchLines.at(i).second) = on;
            self->changeSettings(s);
            show();
        });
    }
    // Has only to close the sheet, as each control has already saved its change.
    connect(done, &QPushButton::clicked, sheet,
            [sheet] { CustomModalBottomSheet::closeEnclosing(sheet); });
    BottomSheetOptions options;
    options.height = 480;
    customModalBottomSheet(this, sheet, {}, options);
}
