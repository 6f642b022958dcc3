/*
 * Builds a form over its own copy of HomeChartSettings: a style box, two colour boxes and five
 * checkboxes, scrolling between a fixed title and a closing button. Colour lines and switches are
 * bound to their fields by pointers to members, so a loop over caption and field pairs makes each
 * group. A change goes from the control into the copy, and the whole copy then goes out through
 * changed. The controls read the settings once, during construction, so later changes made
 * elsewhere do not show here.
 */
#include "screens/home/chart_settings_sheet.h"

#include "components/custom_modal_bottom_sheet.h"
#include "theme/app_theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A value outside the entries leaves the box without a shown choice until one is picked.
void showValue(QComboBox* box, const QString& value) {
    // findData gives -1 for an unknown value, and index -1 clears the choice. This has to run
    // after the entries are added, because a combo box selects its first entry by itself when it
    // is filled.
    box->setCurrentIndex(box->findData(value));
}

}  // namespace

ChartSettingsSheet::ChartSettingsSheet(const HomeChartSettings& settings, QWidget* parent)
    : QWidget(parent), _settings(settings) {
    setObjectName(QStringLiteral("chartSettingsSheet"));
    setLayoutDirection(Qt::RightToLeft);
    const ThemeColors& c = AppTheme::current().colors;
    auto* column = new QVBoxLayout(this);
    auto* handle = new QFrame;
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("background:grey;border-radius:2px;"));
    column->addWidget(handle, 0, Qt::AlignHCenter);
    auto* title = new QLabel(
        QStringLiteral(
            "<span style='color:%1'>⚙</span>  تنظیمات حرفه‌ای و شخصی‌سازی عملکرد")
            .arg(c.primary.name()));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);

    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->addWidget(new QLabel(QStringLiteral("نوع نمایش نمودار:")));
    _style = new QComboBox;
    _style->setObjectName(QStringLiteral("chartStyleBox"));
    // Style options come as stored value first, label second; the label is shown and the value
    // travels as item data.
    for (const auto& [value, label] : homeChartStyleOptions()) {
        _style->addItem(label, value);
    }
    showValue(_style, _settings.chartStyle);
    // activated fires only on a user's choice, not on setCurrentIndex, so showing the stored value
    // announces nothing.
    connect(_style, &QComboBox::activated, this, [this](int index) {
        if (index < 0) {
            return;
        }
        _settings.chartStyle = _style->itemData(index).toString();
        emit changed(_settings);
    });
    rows->addWidget(_style);
    rows->addWidget(new QLabel(QStringLiteral("شخصی‌سازی رنگ‌ها:")));
    const QList<std::pair<QString, QString HomeChartSettings::*>> colourLines{
        {QStringLiteral("رنگ امروز / ماه جاری:"), &HomeChartSettings::todayColorHex},
        {QStringLiteral("رنگ دیروز / ماه قبل:"), &HomeChartSettings::yesterdayColorHex}};
    for (const auto& [caption, field] : colourLines) {
        auto* line = new QHBoxLayout;
        line->addWidget(new QLabel(caption), 2);
        // The box edits whichever field the pointer names. The comparison below files it under
        // _todayColor or, for any other field, _yesterdayColor, so a third colour line would need
        // its own case there.
        QComboBox* box = _colorBox(_settings.*field, field);
        line->addWidget(box, 3);
        (field == &HomeChartSettings::todayColorHex ? _todayColor : _yesterdayColor) = box;
        rows->addLayout(line);
    }
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    rows->addWidget(divider);
    const QList<std::pair<QString, bool HomeChartSettings::*>> switchLines{
        {QStringLiteral("نمایش حلقه امروز (فروش روزانه)"), &HomeChartSettings::showTodayRing},
        {QStringLiteral("نمایش حلقه دیروز (فروش روزانه)"), &HomeChartSettings::showYesterdayRing},
        {QStringLiteral("نمایش حلقه ماه جاری (فروش ماهانه)"),
         &HomeChartSettings::showCurrentMonthRing},
        {QStringLiteral("نمایش حلقه ماه قبلی (فروش ماهانه)"),
         &HomeChartSettings::showPreviousMonthRing},
        {QStringLiteral("اعمال تخفیف‌ها در آمار عملکرد"),
         &HomeChartSettings::applyDiscountToChart}};
    for (const auto& [caption, field] : switchLines) {
        auto* box = new QCheckBox(caption);
        // Set before connecting, since toggled also fires on setChecked; in the other order,
        // opening the sheet would emit changed for each switch that starts on.
        box->setChecked(_settings.*field);
        // field = field copies the member pointer into the lambda, which outlives both the loop
        // variable and the local list.
        connect(box, &QCheckBox::toggled, this, [this, field = field](bool on) {
            _settings.*field = on;
            emit changed(_settings);
        });
        // The order of switchLines becomes the index order of switches(), so reordering the lines
        // changes which switch a caller gets by position.
        _switches.append(box);
        rows->addWidget(box);
    }
    rows->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    auto* done = new QPushButton(QStringLiteral("تایید و بستن"));
    done->setObjectName(QStringLiteral("chartSettingsDone"));
    done->setStyleSheet(QStringLiteral("background:%1;color:%2;padding:8px;border-radius:6px;")
                            .arg(c.primary.name(), c.onPrimary.name()));
    // Closes with an empty QVariant because there is no result to hand back: the edits have
    // already gone out through changed.
    connect(done, &QPushButton::clicked, this,
            [this] { CustomModalBottomSheet::closeEnclosing(this, QVariant()); });
    column->addWidget(done);
}

// Makes a box of named colours with a dot beside each and ties it to one string field of
// _settings. current is read only while the box is being built; the handler keeps the field
// pointer instead and writes the chosen entry's hex text through it.
QComboBox* ChartSettingsSheet::_colorBox(const QString& current,
                                         QString HomeChartSettings::*field) {
    auto* box = new QComboBox;
    for (const auto& [name, hex] : homeChartColorOptions()) {
        box->addItem(colourDotIcon(colorFromHex(hex)), name, hex);
    }
    showValue(box, current);
    connect(box, &QComboBox::activated, this, [this, box, field](int index) {
        if (index < 0) {
            return;
        }
        _settings.*field = box->itemData(index).toString();
        emit changed(_settings);
    });
    return box;
}
