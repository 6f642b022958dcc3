#include "components/jalali_date_range_picker.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/jalali_date_picker.h"
#include "theme/app_theme.h"
#include "util/date_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

JalaliDateRangePicker::JalaliDateRangePicker(const QDate& initialStart, const QDate& initialEnd,
                                             const QDate& first, const QDate& last, QWidget* parent)
    : QWidget(parent), _first(first), _last(last) {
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
            QStringLiteral(")"),
        this));
    auto* fields = new QHBoxLayout();
    const auto field = [this, fields](const QString& label, const QDate& initial) {
        auto* column = new QVBoxLayout();
        column->addWidget(new QLabel(label, this));
        auto* edit = new QLineEdit(datetext::writeJalali(initial), this);
        edit->setLayoutDirection(Qt::LeftToRight);
        edit->setAlignment(Qt::AlignCenter);
        edit->setMinimumHeight(42);
        column->addWidget(edit);
        fields->addLayout(column);
        connect(edit, &QLineEdit::returnPressed, this, &JalaliDateRangePicker::_confirmPressed);
        return edit;
    };
    _start = field(QStringLiteral("از تاریخ"), initialStart);
    _end = field(QStringLiteral("تا تاریخ"), initialEnd);
    layout->addLayout(fields);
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
        _error->setText(QStringLiteral("تاریخ معتبر وارد کنید"));
        _error->setVisible(true);
        return;
    }
    emit picked(*start, *end);
}

void showJalaliDateRangePicker(QWidget* context, const QDate& initialStart, const QDate& initialEnd,
                               const QDate& first, const QDate& last,
                               std::function<void(std::optional<std::pair<QDate, QDate>>)> done) {
    auto* picker = new JalaliDateRangePicker(initialStart, initialEnd, first, last);
    QObject::connect(picker, &JalaliDateRangePicker::picked, picker,
                     [picker](const QDate& start, const QDate& end) {
                         CustomModalBottomSheet::closeEnclosing(
                             picker, QVariantList{QVariant(start), QVariant(end)});
                     });
    QObject::connect(picker, &JalaliDateRangePicker::cancelled, picker,
                     [picker] { CustomModalBottomSheet::closeEnclosing(picker); });
    BottomSheetOptions options;
    options.height = 290;
    options.width = 520;
    customModalBottomSheet(
        context, picker,
        [done = std::move(done)](const QVariant& result) {
            if (!done) {
                return;
            }
            const QVariantList range = result.toList();
            if (range.size() == 2 && range[0].toDate().isValid() && range[1].toDate().isValid()) {
                done(std::pair{range[0].toDate(), range[1].toDate()});
            } else {
                done(std::nullopt);
            }
        },
        options);
}
