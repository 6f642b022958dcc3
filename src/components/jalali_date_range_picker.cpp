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

JalaliDateRangePicker::JalaliDateRangePicker(const QDate& initialFrom, const QDate& initialTo,
                                             const QDate& first, const QDate& last, QWidget* parent)
    : QWidget(parent), _first(first), _last(last) {
    setObjectName(QStringLiteral("JalaliDateRangePicker"));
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
    auto* fields = new QHBoxLayout;
    auto field = [&](const QString& caption, const QDate& initial) {
        auto* box = new QVBoxLayout;
        box->addWidget(new QLabel(caption, this));
        auto* edit = new QLineEdit(datetext::writeJalali(initial), this);
        edit->setLayoutDirection(Qt::LeftToRight);
        edit->setAlignment(Qt::AlignCenter);
        edit->setMinimumHeight(42);
        box->addWidget(edit);
        fields->addLayout(box, 1);
        connect(edit, &QLineEdit::returnPressed, this, &JalaliDateRangePicker::_confirmPressed);
        return edit;
    };
    _from = field(QStringLiteral("از تاریخ"), initialFrom);
    _to = field(QStringLiteral("تا تاریخ"), initialTo);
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
    const auto from = JalaliDatePicker::readEntry(_from->text(), _first, _last);
    const auto to = JalaliDatePicker::readEntry(_to->text(), _first, _last);
    if (!from || !to || *from > *to) {
        _error->setText(QStringLiteral("بازه تاریخ معتبر وارد کنید"));
        _error->setVisible(true);
        return;
    }
    emit picked(*from, *to);
}

void showJalaliDateRangePicker(QWidget* context, const QDate& initialFrom, const QDate& initialTo,
                               const QDate& first, const QDate& last,
                               std::function<void(std::optional<JalaliRange>)> done) {
    auto* picker = new JalaliDateRangePicker(initialFrom, initialTo, first, last);
    QObject::connect(picker, &JalaliDateRangePicker::picked, picker,
                     [picker](const QDate& from, const QDate& to) {
                         CustomModalBottomSheet::closeEnclosing(picker, QVariantList{from, to});
                     });
    QObject::connect(picker, &JalaliDateRangePicker::cancelled, picker,
                     [picker] { CustomModalBottomSheet::closeEnclosing(picker); });
    BottomSheetOptions options;
    options.height = 290;
    options.width = 520;
    customModalBottomSheet(
        context, picker,
        [done = std::move(done)](const QVariant& result) {
            if (!done)
                return;
            const QVariantList range = result.toList();
            if (range.size() == 2 && range[0].toDate().isValid() && range[1].toDate().isValid())
                done(JalaliRange{range[0].toDate(), range[1].toDate()});
            else
                done(std::nullopt);
        },
        options);
}
