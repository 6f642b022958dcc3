/*
 * Lets the user type one Jalali day as text and hands it back as a Gregorian date. The field
 * starts with the initial date written by jalaliText; the confirm button and Enter both send its
 * text through readEntry, which checks the calendar and the limits. A good entry leaves as the
 * picked signal, a bad one shows the error label. showJalaliDatePicker puts the widget in a bottom
 * sheet and turns both signals into closing that sheet, so the caller's callback is reached
 * through the sheet's result.
 */
#include "components/jalali_date_picker.h"

#include "components/custom_modal_bottom_sheet.h"
#include "theme/app_theme.h"
#include "util/digits.h"

#include <QCalendar>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Pads month and day to two digits and leaves the year as it is: 2024-03-24 becomes 1403/01/05.
// readEntry must be able to read this shape back, since the field starts with it.
QString jalaliText(const QDate& date) {
    const QCalendar::YearMonthDay ymd = QCalendar(QCalendar::System::Jalali).partsFromDate(date);
    return QStringLiteral("%1/%2/%3")
        .arg(ymd.year)
        .arg(ymd.month, 2, 10, QLatin1Char('0'))
        .arg(ymd.day, 2, 10, QLatin1Char('0'));
}

}  // namespace

QDate JalaliDatePicker::fromJalali(int year, int month, int day) {
    return QCalendar(QCalendar::System::Jalali).dateFromParts(year, month, day);
}

std::optional<QDate> JalaliDatePicker::readEntry(const QString& text, const QDate& first,
                                                 const QDate& last) {
    // Persian and Arabic-Indic digits read as their Latin values.
    const QString latin = asciiDigits(text.trimmed());
    // Empty parts are kept, so 1403//5 still has three parts and fails at the number step, while
    // 1403/01/05/ has four and fails here.
    const QStringList parts = latin.split(QLatin1Char('/'));
    if (parts.size() != 3) {
        return std::nullopt;
    }
    int numbers[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        // Each part is trimmed on its own and needs no zero padding, so "1403 / 1 / 5" reads like
        // 1403/01/05.
        numbers[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok) {
            return std::nullopt;
        }
    }
    const QDate date = fromJalali(numbers[0], numbers[1], numbers[2]);
    // Both limits belong to the range. A day the calendar lacks arrives here as an invalid date:
    // 1403/07/31, for one, as the seventh month has 30 days.
    if (!date.isValid() || date < first || date > last) {
        return std::nullopt;
    }
    return date;
}

// The initial date is shown without a check against the limits; one outside them is refused only
// on confirming.
JalaliDatePicker::JalaliDatePicker(const QDate& initial, const QDate& first, const QDate& last,
                                   QWidget* parent)
    : QWidget(parent), _first(first), _last(last) {
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    auto* title = new QLabel(QStringLiteral("انتخاب تاریخ"), this);
    QFont f = title->font();
    f.setBold(true);
    f.setPixelSize(17);
    title->setFont(f);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("تاریخ را به شکل سال/ماه/روز وارد کنید (از ") +
                                     jalaliText(first) + QStringLiteral(" تا ") + jalaliText(last) +
                                     QStringLiteral(")"),
                                 this));
    _field = new QLineEdit(jalaliText(initial), this);
    // The form runs right to left, but year/month/day has to read from the left.
    _field->setLayoutDirection(Qt::LeftToRight);
    _field->setAlignment(Qt::AlignCenter);
    _field->setMinimumHeight(42);
    layout->addWidget(_field);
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
    connect(_confirm, &QPushButton::clicked, this, &JalaliDatePicker::_confirmPressed);
    connect(_field, &QLineEdit::returnPressed, this, &JalaliDatePicker::_confirmPressed);
    connect(cancel, &QPushButton::clicked, this, &JalaliDatePicker::cancelled);
    AppTheme::whenApplied(this, [this](const ThemeColors& c) {
        _error->setStyleSheet(QStringLiteral("color: %1;").arg(c.inputError.name(QColor::HexArgb)));
    });
}

// A refused entry emits nothing and leaves the typed text in place, so the user can correct it and
// confirm again.
void JalaliDatePicker::_confirmPressed() {
    const auto date = readEntry(_field->text(), _first, _last);
    if (!date) {
        _error->setText(QStringLiteral("تاریخ معتبر وارد کنید"));
        _error->setVisible(true);
        _field->setProperty("error", true);
        return;
    }
    emit picked(*date);
}

void showJalaliDatePicker(QWidget* context, const QDate& initial, const QDate& first,
                          const QDate& last, std::function<void(std::optional<QDate>)> done) {
    // One picker at a time in a window: a request that comes while one is open (the same click
    // seen twice by the caller) answers nothing chosen instead of stacking a second one under
    // the first, which would show again once the first is closed.
    for (CustomModalBottomSheet* sheet :
         CustomModalBottomSheet::openSheets(context ? context->window() : nullptr)) {
        // Only a sheet whose view is a JalaliDatePicker counts; sheets with other content do not
        // block a new picker.
        if (qobject_cast<JalaliDatePicker*>(sheet->view())) {
            if (done) {
                done(std::nullopt);
            }
            return;
        }
    }
    auto* picker = new JalaliDatePicker(initial, first, last);
    QObject::connect(picker, &JalaliDatePicker::picked, picker, [picker](const QDate& date) {
        CustomModalBottomSheet::closeEnclosing(picker, date);
    });
    QObject::connect(picker, &JalaliDatePicker::cancelled, picker,
                     [picker] { CustomModalBottomSheet::closeEnclosing(picker); });
    BottomSheetOptions options;
    options.height = 260;
    options.width = 460;
    customModalBottomSheet(
        context, picker,
        [done = std::move(done)](const QVariant& result) {
            if (!done) {
                return;
            }
            // Anything without a valid date counts as no choice, so the caller is not handed an
            // invalid QDate.
            if (result.isValid() && result.toDate().isValid()) {
                done(result.toDate());
            } else {
                done(std::nullopt);
            }
        },
        options);
}
