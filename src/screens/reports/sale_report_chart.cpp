/*
 * Draws the report's chart from a list of points and builds the two surfaces around it, the dialog
 * with one point's figures and the sheet of chart settings. The settings pick the series, and each
 * series carries a name, a colour and a function that reads its value from a point. The chart is
 * built afresh from the points and settings it is given and keeps its own copies for tooltips, so
 * a change shows only after another build. Hovering shows a value and clicking hands the point's
 * index to the caller. The settings sheet edits a private copy and reports each change through a
 * callback, with a flag saying whether the points themselves must be worked out again.
 */
#include "screens/reports/sale_report_chart.h"

#include "components/chart_area_fill.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/money_text.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QAreaSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QLegendMarker>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCursor>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplineSeries>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace salereportchart {

namespace {

// These colours are shared by the series and by the point dialog, so a figure keeps its colour in
// both. Blue is used in the dialog alone, as the chart draws sales in the colour the user chose.
const QColor kTeal = QColor::fromRgba(0xFF009688);
const QColor kRedAccent = QColor::fromRgba(0xFFFF5252);
const QColor kOrange = QColor::fromRgba(0xFFFF9800);
const QColor kBlue = QColor::fromRgba(0xFF2196F3);

// These names do double duty: they are the legend text and the keys tooltipValue compares with. A
// series named by any other text would show the sales figure in its tooltip.
const QString kSales = QStringLiteral("فروش خالص");
const QString kProfit = QStringLiteral("سود خالص");
const QString kExpenses = QStringLiteral("هزینه‌ها");
const QString kDiscounts = QStringLiteral("تخفیف‌ها");

// Plain functions rather than lambdas with captures, so a series can hold the address of its
// reader and the drawing loops need not know which figure they plot.
double salesOf(const salereport::ChartPoint& p) {
    return p.sales;
}
double profitOf(const salereport::ChartPoint& p) {
    return p.profit;
}
double expensesOf(const salereport::ChartPoint& p) {
    return p.expenses;
}
double discountsOf(const salereport::ChartPoint& p) {
    return p.discounts;
}

// The cast drops the fraction toward zero: 1234.9 is written as 1,234 and -1234.9 as a loss of
// 1,234.
QString tomanText(double value) {
    return moneytext::groupDigits(qint64(value)) + QStringLiteral(" تومان");
}

QLabel* text(const QString& content, QWidget* parent, int size, bool bold = false) {
    auto* l = new QLabel(content, parent);
    QFont f = l->font();
    f.setPixelSize(size);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

}  // namespace

// The order of the tests is the order of drawing and of the legend. Sales takes the user's base
// colour; the others are fixed.
QList<Series> seriesOf(const SaleReportChartSettings& s) {
    QList<Series> series;
    if (s.showSalesLine)
        series.append({kSales, s.chartColor, &salesOf});
    if (s.showProfitLine)
        series.append({kProfit, kTeal, &profitOf});
    if (s.showExpensesLine)
        series.append({kExpenses, kRedAccent, &expensesOf});
    if (s.showDiscountsLine)
        series.append({kDiscounts, kOrange, &discountsOf});
    // The list is never empty: with all four switches off, sales is drawn anyway, so the chart and
    // its value range have something to work with.
    if (series.isEmpty())
        series.append({kSales, s.chartColor, &salesOf});
    return series;
}

// Finds the figure by the series' name, because the hover handlers carry just a name and an index.
// Sales is the fallback for a name that matches none of the others.
double tooltipValue(const QString& name, const salereport::ChartPoint& point) {
    if (name == kProfit)
        return point.profit;
    if (name == kExpenses)
        return point.expenses;
    if (name == kDiscounts)
        return point.discounts;
    return point.sales;
}

// The work runs in a fixed order: chart look, value range, series with their axes, legend
// clean-up, then the view. `onPointTap` is called without a test for an empty function, so the
// caller must pass a callable one.
QWidget* buildChart(const QList<salereport::ChartPoint>& points,
                    const SaleReportChartSettings& settings, std::function<void(int)> onPointTap,
                    QWidget* parent) {
    const ThemeColors& c = AppTheme::current().colors;
    auto* chart = new QChart();
    // Axis figures grouped by thousands with ASCII digits, as every amount is written.
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->legend()->setLabelColor(c.bodyLarge);
    chart->setAnimationOptions(settings.enableAnimation ? QChart::SeriesAnimations
                                                        : QChart::NoAnimation);
    // The 1500 milliseconds matter only when the animation is switched on above.
    chart->setAnimationDuration(1500);

    QStringList labels;
    for (const salereport::ChartPoint& point : points) labels << point.label;
    auto* categories = new QBarCategoryAxis();
    categories->append(labels);
    categories->setLabelsColor(c.bodyMedium);
    categories->setGridLineVisible(settings.showGridLines);
    auto* values = new QValueAxis();
    values->setLabelFormat(QStringLiteral("%.0f"));
    values->setLabelsColor(c.bodyMedium);
    // The grid switch hides the whole value axis, its figures included, while the axis along the
    // points loses just its grid lines.
    values->setVisible(settings.showGridLines);
    values->setGridLineVisible(settings.showGridLines);
    // Both limits start at zero, so the zero line is in the range even when all values lie on one
    // side of it.
    double low = 0.0;
    double high = 0.0;
    const QList<Series> series = seriesOf(settings);
    for (const Series& s : series) {
        for (const salereport::ChartPoint& point : points) {
            low = std::min(low, s.value(point));
            high = std::max(high, s.value(point));
        }
    }
    // The top gets 10 % of headroom: values from -200 to 1000 give a range of -200 to 1100. When
    // every value is zero, or there are no points, high is not above low and the range becomes 0
    // to 1 instead of an empty one. With negative values alone the top stays at 0.
    values->setRange(low, high > low ? high * 1.1 : low + 1);

    // The lambda holds copies of the points and settings because it runs on hover, long after this
    // function has returned. The index is tested here since a rounded position on a curve may fall
    // outside the list.
    const auto tooltip = [points, settings](const QString& name, int index) {
        if (settings.showTooltips && index >= 0 && index < points.size()) {
            QToolTip::showText(QCursor::pos(), name + QStringLiteral(": ") +
                                                   tomanText(tooltipValue(name, points[index])));
        }
    };
    const QString type = settings.chartType;
    // Both kinds take the same bar sets; they differ in the series class and in which side each
    // axis stands on.
    if (type == QLatin1String("column") || type == QLatin1String("bar")) {
        QAbstractBarSeries* bars = type == QLatin1String("bar")
                                       ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                       : static_cast<QAbstractBarSeries*>(new QBarSeries);
        bars->setBarWidth(0.7);
        for (const Series& s : series) {
            auto* set = new QBarSet(s.name);
            set->setColor(s.colour);
            set->setBorderColor(s.colour);
            // One value is appended per point, in the order of the points, so the index a set
            // reports on hover or click is also the index into `points`.
            for (const salereport::ChartPoint& point : points) set->append(s.value(point));
            bars->append(set);
            // The signal also fires when the pointer leaves the bar, with `on` false, and that
            // must not bring up another tooltip.
            QObject::connect(set, &QBarSet::hovered, set, [tooltip, name = s.name](bool on, int i) {
                if (on)
                    tooltip(name, i);
            });
            QObject::connect(set, &QBarSet::clicked, set, [onPointTap](int i) { onPointTap(i); });
        }
        // A series and an axis must both belong to the chart before they are attached to each
        // other, so the attachAxis calls stay last.
        chart->addSeries(bars);
        const bool horizontal = type == QLatin1String("bar");
        // Horizontal bars swap the sides: the points' labels run up the left edge and the amounts
        // along the bottom.
        chart->addAxis(categories, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
        chart->addAxis(values, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
        bars->attachAxis(categories);
        bars->attachAxis(values);
    } else {
        // Anything other than "column", "bar" and "line" ends up here as an area chart, so an
        // unknown stored type still draws.
        const bool area = type != QLatin1String("line");
        // A value axis labelled at each point (a bar-category axis does not carry area series).
        delete categories;
        auto* days = new QCategoryAxis();
        days->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        // At most about 16 labels, so they never overlap; labels of a category axis must
        // differ, and zero-width spaces keep equal ones apart.
        const int step = std::max(1, int((points.size() + 15) / 16));
        for (int i = 0; i < points.size(); i += step) {
            // The label at index i gets i invisible characters, so two equal day texts at 0 and 2
            // differ by two of them. The indexes must rise, because each category ends where its
            // value stands.
            days->append(points[i].label + QString(i, QChar(0x200B)), i);
        }
        // Half a step is left at both ends: 5 points give -0.5 to 4.5. An empty list counts as one
        // point, giving -0.5 to 0.5, so the range never has zero width.
        days->setRange(-0.5, std::max<qsizetype>(1, points.size()) - 0.5);
        days->setLabelsColor(c.bodyMedium);
        days->setGridLineVisible(settings.showGridLines);
        chart->addAxis(days, Qt::AlignBottom);
        chart->addAxis(values, Qt::AlignLeft);
        QAbstractAxis* categoriesAxis = days;
        // The category axis spans index - 0.5 .. index + 0.5, so a point sits on its label.
        for (const Series& s : series) {
            auto* line = new QSplineSeries();
            line->setName(s.name);
            // The x value is simply the point's index, which is what lets the hover and click
            // handlers get the index back by rounding.
            for (int i = 0; i < points.size(); ++i) line->append(i, s.value(points[i]));
            // The fill is made before its line is added to the chart, and it needs the same two
            // axes, or it would not follow the line's scale.
            if (area) {
                // No fill under fewer than two points.
                if (QAreaSeries* fill = addGradientArea(chart, line->points(), s.colour)) {
                    fill->attachAxis(categoriesAxis);
                    fill->attachAxis(values);
                }
            }
            // The pen sets the width of 3; setting the colour afterwards changes the pen's colour
            // and leaves that width alone.
            line->setPen(QPen(s.colour, 3));
            line->setColor(s.colour);
            if (settings.showMarkers) {
                line->setPointsVisible(true);
                line->setMarkerSize(6);
            }
            // The line has to be in the chart before its axes are attached.
            chart->addSeries(line);
            line->attachAxis(categoriesAxis);
            line->attachAxis(values);
            // The position comes in axis values, so rounding picks the nearest point: 2.4 gives
            // index 2 and 2.6 gives 3. The amount shown is that point's own, not the curve's
            // height under the pointer.
            QObject::connect(line, &QXYSeries::hovered, line,
                             [tooltip, name = s.name](const QPointF& p, bool on) {
                                 if (on)
                                     tooltip(name, qRound(p.x()));
                             });
            // The rounded index goes to the caller without the range test the tooltip makes, so
            // the handler must check it against its own list.
            QObject::connect(line, &QXYSeries::clicked, line,
                             [onPointTap](const QPointF& p) { onPointTap(qRound(p.x())); });
        }
    }
    // Only the drawn lines stand in the legend, not their fills.
    for (QLegendMarker* marker : chart->legend()->markers()) {
        // Markers exist only for series already in the chart, so this loop has to run after all of
        // them are added. Bar charts have no area series and keep every marker.
        if (qobject_cast<QAreaSeries*>(marker->series()) != nullptr)
            marker->setVisible(false);
    }
    // The view takes ownership of the chart, which owns its series and axes, so deleting the view
    // frees them all.
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    // Set explicitly so that a right-to-left parent does not pass its direction on to the view.
    view->setLayoutDirection(Qt::LeftToRight);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    return view;
}

// Shows all four figures of the point, whichever lines are switched on in the chart; the settings
// are used just for the colour of the heading's icon. The point is read while the dialog is built,
// so the caller's copy need not outlive the call.
void showPointDialog(QWidget* context, const salereport::ChartPoint& point,
                     const SaleReportChartSettings& settings) {
    auto* dialog = new QDialog(context);
    // The dialog deletes itself once closed, so nobody may keep the pointer beyond that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLayoutDirection(Qt::RightToLeft);
    dialog->setWindowTitle(QStringLiteral("جزئیات همپوشانی فاکتورها"));
    auto* layout = new QVBoxLayout(dialog);
    auto* head = new QHBoxLayout();
    auto* icon = new QLabel(dialog);
    icon->setPixmap(
        materialPixmap(QStringLiteral("analytics"), IconStyle::Round, 26, settings.chartColor));
    head->addWidget(icon);
    head->addWidget(text(QStringLiteral("جزئیات همپوشانی فاکتورها"), dialog, 16, true));
    head->addStretch(1);
    layout->addLayout(head);
    auto* box = new QFrame(dialog);
    box->setFrameShape(QFrame::StyledPanel);
    auto* lines = new QVBoxLayout(box);
    auto* dateRow = new QHBoxLayout();
    auto* calendar = new QLabel(box);
    calendar->setPixmap(materialPixmap(QStringLiteral("calendar_month"), IconStyle::Outlined, 18));
    dateRow->addWidget(calendar);
    dateRow->addWidget(text(QStringLiteral("تاریخ گزارش:"), box, 13));
    dateRow->addStretch(1);
    dateRow->addWidget(text(point.label, box, 13, true));
    lines->addLayout(dateRow);
    const struct {
        QString icon;
        QString label;
        double amount;
        QColor colour;
    } metrics[] = {
        {QStringLiteral("payments"), QStringLiteral("فروش خالص:"), point.sales, kBlue},
        {QStringLiteral("savings"), QStringLiteral("سود خالص:"), point.profit, kTeal},
        {QStringLiteral("trending_down"), QStringLiteral("هزینه‌ها:"), point.expenses,
         kRedAccent},
        {QStringLiteral("local_offer"), QStringLiteral("تخفیف‌ها:"), point.discounts,
         kOrange},
    };
    for (const auto& metric : metrics) {
        auto* row = new QHBoxLayout();
        auto* i = new QLabel(box);
        i->setPixmap(materialPixmap(metric.icon, IconStyle::Round, 18, metric.colour));
        row->addWidget(i);
        row->addWidget(text(metric.label, box, 13));
        row->addStretch(1);
        auto* amount = text(tomanText(metric.amount), box, 13, true);
        // All four amounts share this object name, so looking it up gives a list in the order of
        // the rows above, sales first.
        amount->setObjectName(QStringLiteral("metricAmount"));
        amount->setStyleSheet(QStringLiteral("color: %1;").arg(metric.colour.name()));
        row->addWidget(amount);
        lines->addLayout(row);
    }
    layout->addWidget(box);
    auto* ok = new QPushButton(QStringLiteral("متوجه شدم"), dialog);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(ok);
    // The height is taken from the size hint, so this has to come after all the rows and the
    // button are in the layout.
    dialog->resize(380, dialog->sizeHint().height());
    // open() returns at once and leaves the dialog modal to its window; the caller does not wait
    // for an answer.
    dialog->open();
}

// Returns a scroll area without a parent, which the caller has to take over. `changed` is called
// from each control's handler, so it must be callable and stay valid as long as the sheet lives.
QWidget* settingsSheet(const SaleReportChartSettings& current,
                       std::function<void(const SaleReportChartSettings&, bool)> changed) {
    // The handlers share this one copy, and the last of them to go frees it. The caller's settings
    // are never written to; it learns of changes through the callback.
    auto state = std::make_shared<SaleReportChartSettings>(current);
    auto* sheet = new QScrollArea();
    sheet->setWidgetResizable(true);
    sheet->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(sheet);
    body->setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(24, 16, 24, 16);
    sheet->setWidget(body);

    // Each control sets its value, tells the report (which saves) and restyles the sheet.
    auto restylers = std::make_shared<QList<std::function<void()>>>();
    // The list is shared by pointer, so restylers added further down are reached too. The callback
    // runs first and must leave the sheet alive, because the restylers that follow work on its
    // buttons by plain pointer.
    const auto apply = [state, changed, restylers](bool rebuild) {
        changed(*state, rebuild);
        for (const auto& restyle : *restylers) restyle();
    };

    auto* head = new QHBoxLayout();
    auto* tune = new QLabel(body);
    tune->setPixmap(materialPixmap(QStringLiteral("tune"), IconStyle::Round, 22));
    head->addWidget(tune);
    head->addWidget(text(QStringLiteral("تنظیمات پیشرفته و چندنموداری فاکتور"), body, 16, true));
    head->addStretch(1);
    layout->addLayout(head);

    layout->addWidget(text(QStringLiteral("نمودارهای فعال همپوشانی (چندخطی):"), body, 13, true));
    // Each entry pairs a label with a pointer to the settings member it switches, so one loop
    // serves every line and a new switch needs just a new entry.
    const struct {
        QString label;
        bool SaleReportChartSettings::*field;
    } lines[] = {
        {QStringLiteral("نمودار فروش خالص"), &SaleReportChartSettings::showSalesLine},
        {QStringLiteral("نمودار سود خالص"), &SaleReportChartSettings::showProfitLine},
        {QStringLiteral("نمودار هزینه‌ها"),
         &SaleReportChartSettings::showExpensesLine},
        {QStringLiteral("نمودار تخفیف‌ها"),
         &SaleReportChartSettings::showDiscountsLine},
    };
    for (const auto& line : lines) {
        auto* box = new QCheckBox(line.label, body);
        // The box is set before the signal is connected, so opening the sheet reports no change.
        box->setChecked((*state).*(line.field));
        // The flag is false because showing or hiding a line changes how the points are drawn, not
        // the points.
        QObject::connect(box, &QCheckBox::toggled, body,
                         [state, apply, field = line.field](bool on) {
                             (*state).*field = on;
                             apply(false);
                         });
        layout->addWidget(box);
    }

    // Adds one titled group of buttons of which a single one is selected, bound to a text setting.
    // Capturing by reference is fine for this helper, as it runs only while the sheet is being
    // built; the lambdas inside it outlive the call and so capture by value.
    const auto chips = [&](const QString& title, const QList<std::pair<QString, QString>>& options,
                           QString SaleReportChartSettings::*field, bool rebuild,
                           const QStringList& icons) {
        auto* line = new QFrame(body);
        line->setFrameShape(QFrame::HLine);
        layout->addWidget(line);
        layout->addWidget(text(title, body, 13, true));
        auto* row = new QHBoxLayout();
        for (int i = 0; i < options.size(); ++i) {
            auto* chip = new QPushButton(options[i].second, body);
            // `icons` is either empty or holds one name per option in the same order, since it is
            // read with the option's index.
            if (!icons.isEmpty())
                chip->setIcon(materialIcon(icons[i]));
            chip->setObjectName(QStringLiteral("chip_") + options[i].first);
            chip->setCheckable(true);
            const QString key = options[i].first;
            // Selection is read from the shared settings and not from the button, so after any
            // change the old chip clears itself and the new one lights up without either knowing
            // of the other.
            const auto restyle = [chip, state, key, field] {
                const bool selected = (*state).*field == key;
                chip->setChecked(selected);
                chip->setStyleSheet(
                    selected ? QStringLiteral("background: %1; color: white; border-radius: 14px; "
                                              "padding: 4px 12px;")
                                   .arg(state->chartColor.name())
                             : QStringLiteral("border-radius: 14px; padding: 4px 12px;"));
            };
            restyle();
            restylers->append(restyle);
            QObject::connect(chip, &QPushButton::clicked, chip,
                             [state, apply, key, field, rebuild, restyle] {
                                 // A checkable button has already switched itself off by the time
                                 // it reports the click. Restyling puts the check back, and
                                 // returning here avoids telling the report about a change that
                                 // did not happen.
                                 if ((*state).*field == key) {
                                     restyle();  // the selected chip again changes nothing
                                     return;
                                 }
                                 (*state).*field = key;
                                 apply(rebuild);
                             });
            row->addWidget(chip);
        }
        row->addStretch(1);
        layout->addLayout(row);
    };
    // This is the one group that passes true for rebuild: the filter decides which invoices count
    // toward the chart, so the points have to be worked out again and not just redrawn.
    chips(QStringLiteral("فیلتر پیشرفته فاکتورها روی نمودار:"),
          {{QStringLiteral("all"), QStringLiteral("همه فاکتورها")},
           {QStringLiteral("withDiscount"), QStringLiteral("دارای تخفیف فاکتور")},
           {QStringLiteral("withCustomer"), QStringLiteral("ثبت شده به نام مشتری")}},
          &SaleReportChartSettings::chartInvoiceFilter, true, {});
    // The keys are the texts buildChart compares with, so they must match there. The type changes
    // the drawing alone, hence false, and the four icons follow the order of the options.
    chips(QStringLiteral("نوع نمودار:"),
          {{QStringLiteral("area"), QStringLiteral("مساحتی")},
           {QStringLiteral("line"), QStringLiteral("خطی")},
           {QStringLiteral("column"), QStringLiteral("ستونی")},
           {QStringLiteral("bar"), QStringLiteral("افقی")}},
          &SaleReportChartSettings::chartType, false,
          {QStringLiteral("area_chart"), QStringLiteral("show_chart"), QStringLiteral("bar_chart"),
           QStringLiteral("align_horizontal_left")});

    layout->addWidget(text(QStringLiteral("رنگ قالب نمودار (پایه):"), body, 13, true));
    auto* dots = new QHBoxLayout();
    for (const quint32 argb : {0xFF00B4DBu, 0xFF009688u, 0xFF4CAF50u, 0xFFFF9800u, 0xFF9C27B0u}) {
        auto* dot = new QPushButton(body);
        dot->setFixedSize(32, 32);
        // The name is the colour as eight hex digits, so the first dot is "colour_ff00b4db".
        dot->setObjectName(QStringLiteral("colour_%1").arg(argb, 8, 16));
        const QColor colour = QColor::fromRgba(argb);
        // The comparison includes the alpha. A stored colour outside this palette marks no dot as
        // chosen, and it stays in use until one is clicked.
        const auto restyle = [dot, state, colour, argb] {
            const bool chosen = state->chartColor.rgba() == argb;
            dot->setStyleSheet(
                QStringLiteral("background: %1; border-radius: 16px; border: %2px "
                               "solid %3;")
                    .arg(colour.name(), chosen ? QStringLiteral("2.5") : QStringLiteral("1.5"),
                         chosen ? QStringLiteral("#212121") : QStringLiteral("white")));
        };
        restyle();
        restylers->append(restyle);
        // A click on the chosen dot reports a change again, unlike the chips. Running all the
        // restylers matters here, because the selected chips are painted in the chart colour as
        // well.
        QObject::connect(dot, &QPushButton::clicked, dot, [state, apply, colour] {
            state->chartColor = colour;
            apply(false);
        });
        dots->addWidget(dot);
    }
    dots->addStretch(1);
    layout->addLayout(dots);

    // The same pairing of label and member as for the lines above, here for the look and behaviour
    // of the chart.
    const struct {
        QString label;
        bool SaleReportChartSettings::*field;
    } switches[] = {
        {QStringLiteral("نمایش خطوط راهنما (Gridlines)"), &SaleReportChartSettings::showGridLines},
        {QStringLiteral("نمایش نشانگر نقاط (Markers)"), &SaleReportChartSettings::showMarkers},
        {QStringLiteral("نمایش راهنمای لمس (Tooltip)"), &SaleReportChartSettings::showTooltips},
        {QStringLiteral("فعال بودن انیمیشن شروع"), &SaleReportChartSettings::enableAnimation},
    };
    for (const auto& item : switches) {
        auto* box = new QCheckBox(item.label, body);
        box->setChecked((*state).*(item.field));
        // None of these touches the points, so the report is told to redraw without rebuilding
        // them.
        QObject::connect(box, &QCheckBox::toggled, body,
                         [state, apply, field = item.field](bool on) {
                             (*state).*field = on;
                             apply(false);
                         });
        layout->addWidget(box);
    }
    // The stretch takes up spare height, so the controls stay together at the top when the sheet
    // is taller than its content.
    layout->addStretch(1);
    return sheet;
}

}  // namespace salereportchart
