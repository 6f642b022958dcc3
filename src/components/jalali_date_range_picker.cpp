#include "components/jalali_date_range_picker.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/jalali_date_picker.h"
#include "theme/app_theme.h"
#include "util/date_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

JalaliDateRangePicker::JalaliDateRangePicker(const QDate& start, const QDate& end,
                                             const QDate& first, const QDate& last, QWidget* parent)
    : QWidget(parent), _first(first), _last(last) {
    setObjectName(QStringLiteral("jalaliDateRangePicker"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    auto* title = new QLabel(QStringLiteral("انتخاب بازه تاریخ"), this);
    QFont f = title->font();
    f.setBold(true);
    f.setPixelSize(17);
    title->setFont(f);
    layout->addWidget(title);
    layout->addWidget(new QLabel(
        QStringLiteral(
            "تاریخ‌ها را به شکل سال/ماه/روز وارد کنید (از ") +
        datetext::writeJalali(first) + QStringLiteral(" تا ") + datetext::writeJalali(last) +
        QStringLiteral(")")));
    auto* grid = new QGridLayout;
    _start = new QLineEdit(datetext::writeJalali(start), this);
    _end = new QLineEdit(datetext::writeJalali(end), this);
    grid->addWidget(new QLabel(QStringLiteral("از تاریخ:")), 0, 0);
    grid->addWidget(_start, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("تا تاریخ:")), 1, 0);
    grid->addWidget(_end, 1, 1);
    for (QLineEdit* field : {_start, _end}) {
        field->setLayoutDirection(Qt::LeftToRight);
        field->setAlignment(Qt::AlignCenter);
        field->setMinimumHeight(38);
        connect(field, &QLineEdit::returnPressed, this, &JalaliDateRangePicker::_confirmPressed);
    }
    layout->addLayout(grid);
    _error = new QLabel(this);
    _error->setVisible(false);
    layout->addWidget(_error);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout();
    _confirm = new QPushButton(QStringLiteral("تایید"), this);
    auto* cancel = new QPushButton(QStringLiteral("انصراف"), this);
    cancel->setProperty("variant", QStringLiteral("outlined"));
    buttons->addWidget(_confirm);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(_confirm, &QPushButton::clicked, this, &JalaliDateRangePicker::_confirmPressed);
    connect(cancel, &QPushButton::clicked, this, &JalaliDateRangePicker::cancelled);
    AppTheme::whenApplied(this, [this](const ThemeColors& c) {
        _error->setStyleSheet(QStringLiteral("color: %1;").arg(c.inputError.name(QColor::HexArgb)));
    });
}

void JalaliDateRangePicker::_confirmPressed() {
    const auto start = JalaliDatePicker::readEntry(_start->text(), _first, _last);
    const auto end = JalaliDatePicker::readEntry(_end->text(), _first, _last);
    if (!start || !end || *end < *start) {
        _error->setText(!start || !end ? QStringLiteral("تاریخ معتبر وارد کنید")
                                       : QStringLiteral("تاریخ شروع بعد از تاریخ پایان است"));
        _error->setVisible(true);
        return;
    }
    emit picked(*start, *end);
}

void showJalaliDateRangePicker(QWidget* context, const QDate& start, const QDate& end,
                               const QDate& first, const QDate& last,
                               std::function<void(std::optional<std::pair<QDate, QDate>>)> done) {
    auto* picker = new JalaliDateRangePicker(start, end, first, last);
    QObject::connect(picker, &JalaliDateRangePicker::picked, picker,
                     [picker](const QDate& from, const QDate& to) {
                         CustomModalBottomSheet::closeEnclosing(picker, QVariantList{from, to});
                     });
    QObject::connect(picker, &JalaliDateRangePicker::cancelled, picker,
                     [picker] { CustomModalBottomSheet::closeEnclosing(picker); });
    BottomSheetOptions options;
    options.height = 320;
    options.width = 480;
    customModalBottomSheet(
        context, picker,
        [done = std::move(done)](const QVariant& result) {
            if (!done) {
                return;
            }
            const QVariantList days = result.toList();
            if (days.size() == 2 && days.at(0).toDate().isValid()) {
                done(std::pair{days.at(0).toDate(), days.at(1).toDate()});
            } else {
                done(std::nullopt);
            }
        },
        options);
}
