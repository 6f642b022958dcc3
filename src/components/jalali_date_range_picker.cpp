/*
 * Lets the user type a start and an end day in Jalali form and hands them back as a pair of
 * Gregorian dates. Confirming sends both texts through readRange, which leans on
 * JalaliDatePicker::readEntry for each side and then compares the two. A good pair leaves as the
 * picked signal, a bad one shows a single error for both fields. showJalaliDateRangePicker hosts
 * the widget in a bottom sheet, packs the pair into the sheet's result and unpacks it again for
 * the caller's callback.
 */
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

// Both sides follow the same rules as a single date, limits included. Equal days are accepted, so
// 1403/01/05 to 1403/01/05 is a range of one day, while 1403/01/06 to 1403/01/05 gives none.
std::optional<QPair<QDate, QDate>> JalaliDateRangePicker::readRange(const QString& start,
                                                                    const QString& end,
                                                                    const QDate& first,
                                                                    const QDate& last) {
    const auto from = JalaliDatePicker::readEntry(start, first, last);
    const auto to = JalaliDatePicker::readEntry(end, first, last);
    // The two empty checks must stay in front: the comparison dereferences both values.
    if (!from || !to || *from > *to) {
        return std::nullopt;
    }
    return QPair<QDate, QDate>{*from, *to};
}

// The initial dates are only written into the fields; their order and limits are not checked until
// the user confirms.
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
    auto* fields = new QHBoxLayout;
    // Builds one captioned column, adds it to the row and returns its edit. It captures locals by
    // reference, so it must not outlive the constructor. The order of the calls sets the order in
    // the row: the start comes first, which is the right-hand side in this layout direction.
    const auto field = [&](const QString& caption, const QDate& initial) {
        auto* box = new QVBoxLayout;
        box->addWidget(new QLabel(caption, this));
        auto* edit = new QLineEdit(datetext::writeJalali(initial), this);
        edit->setLayoutDirection(Qt::LeftToRight);
        edit->setAlignment(Qt::AlignCenter);
        edit->setMinimumHeight(42);
        box->addWidget(edit);
        // The equal stretch gives both columns the same share of the width.
        fields->addLayout(box, 1);
        return edit;
    };
    _start = field(QStringLiteral("از تاریخ"), initialStart);
    _end = field(QStringLiteral("تا تاریخ"), initialEnd);
    layout->addLayout(fields);
    _error = new QLabel(this);
    _error->setVisible(false);
    layout->addWidget(_error);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    _confirm = new QPushButton(QStringLiteral("تایید"), this);
    auto* cancel = new QPushButton(QStringLiteral("انصراف"), this);
    cancel->setProperty("variant", QStringLiteral("outlined"));
    buttons->addWidget(_confirm);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(_confirm, &QPushButton::clicked, this, &JalaliDateRangePicker::_confirmPressed);
    connect(_end, &QLineEdit::returnPressed, this, &JalaliDateRangePicker::_confirmPressed);
    // Enter in the start field moves on to the end field, and only Enter there confirms. setFocus
    // has two overloads, so the one without arguments has to be picked explicitly.
    connect(_start, &QLineEdit::returnPressed, _end, qOverload<>(&QWidget::setFocus));
    connect(cancel, &QPushButton::clicked, this, &JalaliDateRangePicker::cancelled);
    AppTheme::whenApplied(this, [this](const ThemeColors& c) {
        _error->setStyleSheet(QStringLiteral("color: %1;").arg(c.inputError.name(QColor::HexArgb)));
    });
}

// On failure nothing is emitted and both texts stay as typed for another try.
void JalaliDateRangePicker::_confirmPressed() {
    const auto range = readRange(_start->text(), _end->text(), _first, _last);
    if (!range) {
        _error->setText(QStringLiteral("بازه تاریخ معتبر وارد کنید"));
        _error->setVisible(true);
        return;
    }
    emit picked(range->first, range->second);
}

void showJalaliDateRangePicker(QWidget* context, const QDate& initialStart, const QDate& initialEnd,
                               const QDate& first, const QDate& last,
                               std::function<void(std::optional<QPair<QDate, QDate>>)> done) {
    auto* picker = new JalaliDateRangePicker(initialStart, initialEnd, first, last);
    QObject::connect(picker, &JalaliDateRangePicker::picked, picker,
                     [picker](const QDate& start, const QDate& end) {
                         // The sheet closes with a single QVariant, so the two dates travel as a
                         // list, start first; the result callback below relies on that order and
                         // on the size of two.
                         CustomModalBottomSheet::closeEnclosing(
                             picker, QVariantList{QVariant(start), QVariant(end)});
                     });
    QObject::connect(picker, &JalaliDateRangePicker::cancelled, picker,
                     [picker] { CustomModalBottomSheet::closeEnclosing(picker); });
    BottomSheetOptions options;
    options.height = 300;
    options.width = 520;
    customModalBottomSheet(
        context, picker,
        [done = std::move(done)](const QVariant& result) {
            if (!done) {
                return;
            }
            const QVariantList pair = result.toList();
            // A result that is no list turns into an empty one, so the size test must come before
            // the at() calls. Start and end are not compared again, as readRange has already done
            // that.
            if (pair.size() == 2 && pair.at(0).toDate().isValid() &&
                pair.at(1).toDate().isValid()) {
                done(QPair<QDate, QDate>{pair.at(0).toDate(), pair.at(1).toDate()});
            } else {
                done(std::nullopt);
            }
        },
        options);
}
