/*
 * Builds the sheet that records one attendance day and sends it as "add_attendance". The
 * constructor lays out the fields and takes their first values; clicks on the read-only date and
 * time fields reach eventFilter, which opens a picker that writes text back into the field. The
 * field texts and _absence are the form's state, and save turns them into a payload at the moment
 * of sending. _absence decides both what is shown and what is sent, while _saving blocks a second
 * send until the first is settled.
 */
#include "screens/employees/attendance_form.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/jalali_date_picker.h"
#include "components/number_entry.h"
#include "components/show_message.h"
#include "components/time_field.h"
#include "platform/clock.h"
#include "screens/employees/staff_action.h"
#include "screens/employees/staff_records.h"
#include "screens/employees/staff_sheet.h"
#include "theme/app_theme.h"
#include "util/json_number.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QPointer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// A small dialog with a time field that starts at 08:30 whatever the field holds.
void pickTime(QWidget* context, QLineEdit* field) {
    // The dialog frees itself on close and open() returns at once, so the chosen time arrives
    // through the accepted signal and not as a return value.
    auto* dialog = new QDialog(context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("timePicker"));
    dialog->setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(dialog);
    auto* edit = new TimeField(QTime(8, 30), dialog);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("تایید"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("انصراف"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The field is the context object of this connection: if it is destroyed while the dialog is
    // open, the connection goes with it and the lambda cannot write to a dead field. Cancelling
    // leaves the old text.
    QObject::connect(dialog, &QDialog::accepted, field, [field, edit] {
        field->setText(edit->time().toString(QStringLiteral("HH:mm")));
    });
    dialog->open();
}

}  // namespace

AttendanceForm::AttendanceForm(const QList<QVariantMap>& activeEmployees, QWidget* parent)
    : QWidget(parent) {
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(14);
    layout->addWidget(staffsheet::titleRow(QStringLiteral("ثبت حضور و غیاب پرسنل"), this));

    _employee = new QComboBox(this);
    _employee->setObjectName(QStringLiteral("employeeChoice"));
    _employee->setMinimumHeight(44);
    // The id travels as item data, which save reads back through currentData, so two employees
    // with the same name stay distinct. Adding the first item to an empty combo box selects it.
    for (const QVariantMap& row : activeEmployees) {
        _employee->addItem(row.value(QStringLiteral("name")).toString(),
                           row.value(QStringLiteral("id")));
    }
    layout->addWidget(_employee);

    _date = staffsheet::inputField(QStringLiteral("تاریخ حضور و غیاب"),
                                   QStringLiteral("calendar_month"), this);
    // Typing is blocked, so the text stays in the form jalaliText writes; save depends on that
    // when it converts the date back to Gregorian.
    _date->setReadOnly(true);
    _date->setText(staff::jalaliText(Clock::system().now().date()));
    _date->installEventFilter(this);
    layout->addWidget(_date);

    auto* choice = new QHBoxLayout();
    _present = new QPushButton(QStringLiteral("✓ حاضر"), this);
    _present->setObjectName(QStringLiteral("presentChoice"));
    _absent = new QPushButton(QStringLiteral("✕ غایب"), this);
    _absent->setObjectName(QStringLiteral("absentChoice"));
    connect(_present, &QPushButton::clicked, this, [this] { setAbsence(0); });
    connect(_absent, &QPushButton::clicked, this, [this] { setAbsence(1); });
    choice->addWidget(_present);
    choice->addWidget(_absent);
    layout->addLayout(choice);

    _presentFields = new QWidget(this);
    auto* present = new QVBoxLayout(_presentFields);
    present->setContentsMargins(0, 0, 0, 0);
    present->setSpacing(14);
    auto* times = new QHBoxLayout();
    _checkIn = staffsheet::inputField(QStringLiteral("ساعت ورود"), QStringLiteral("login"),
                                      _presentFields);
    _checkOut = staffsheet::inputField(QStringLiteral("ساعت خروج"), QStringLiteral("logout"),
                                       _presentFields);
    // Both time fields are filled by the picker alone, after the defaults below, which keeps their
    // text in the HH:mm form.
    for (QLineEdit* field : {_checkIn, _checkOut}) {
        field->setReadOnly(true);
        field->installEventFilter(this);
        times->addWidget(field);
    }
    _checkIn->setText(QStringLiteral("08:30"));
    _checkOut->setText(QStringLiteral("17:30"));
    present->addLayout(times);
    _overtime = staffsheet::inputField(QStringLiteral("ساعات اضافه‌کاری"),
                                       QStringLiteral("more_time"), _presentFields);
    // Hours with two decimals, within a month's hours.
    numberentry::Rule hours = numberentry::wholeUpTo(744);
    // The limit of 744 is 31 days of 24 hours; the decimals let a part of an hour such as 2.25 be
    // entered.
    hours.decimals = 2;
    NumberEntry::attach(_overtime, hours);
    _overtime->setText(QStringLiteral("0.0"));
    present->addWidget(_overtime);
    layout->addWidget(_presentFields);

    _description = staffsheet::inputField(QStringLiteral("توضیحات (اختیاری)"),
                                          QStringLiteral("description"), this);
    layout->addWidget(_description);
    layout->addStretch(1);
    _save = new QPushButton(this);
    _save->setObjectName(QStringLiteral("saveButton"));
    _save->setMinimumHeight(48);
    connect(_save, &QPushButton::clicked, this, &AttendanceForm::save);
    layout->addWidget(_save);
    // The button was created without a caption; this call hands it over along with the idle state.
    _setSaving(false);
    // The choice buttons carry colours written into their style sheets, so a new theme needs them
    // painted again. Passing _absence back keeps the user's choice.
    AppTheme::whenApplied(this, [this](const ThemeColors&) { setAbsence(_absence); });
}

// The form is not built for an empty list, so a sheet opened here has an employee to choose.
void AttendanceForm::open(QWidget* context, const QList<QVariantMap>& employees) {
    const QList<QVariantMap> active = staffsheet::activeEmployees(employees);
    if (active.isEmpty()) {
        staffsheet::showNoActiveEmployee(context);
        return;
    }
    customModalBottomSheet(context, new AttendanceForm(active));
}

void AttendanceForm::setAbsence(int absence) {
    // Values other than 1 count as present, so setAbsence(2) stores 0 and the payload carries 0 or
    // 1.
    _absence = absence == 1 ? 1 : 0;
    // Hiding the fields keeps their texts: going from present to absent and back shows the same
    // times again.
    _presentFields->setVisible(_absence == 0);
    const ThemeColors& c = AppTheme::current().colors;
    const auto paint = [&](QPushButton* button, bool chosen, const QColor& colour) {
        // An invalid QVariant removes the dynamic property, which takes the chosen button out of
        // the "outlined" variant before its own colours apply.
        button->setProperty("variant", chosen ? QVariant() : QVariant(QStringLiteral("outlined")));
        button->setStyleSheet(chosen ? QStringLiteral("QPushButton { background: %1; color: %2; }")
                                           .arg(colour.name(), c.onPrimary.name())
                                     : QString());
        // Qt does not re-evaluate style rules when a dynamic property changes, so the button is
        // unpolished and polished to pick up the new variant.
        button->style()->unpolish(button);
        button->style()->polish(button);
    };
    paint(_present, _absence == 0, c.success);
    paint(_absent, _absence == 1, c.danger);
}

// Returning true consumes the mouse release once a picker has been opened; other events go on to
// QWidget.
bool AttendanceForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == _date) {
            // The picker is given today's date, not the one in the field, followed by the two
            // Jalali dates 1385/8/1 and 1450/9/1.
            showJalaliDatePicker(this, Clock::system().now().date(),
                                 JalaliDatePicker::fromJalali(1385, 8, 1),
                                 JalaliDatePicker::fromJalali(1450, 9, 1),
                                 [field = QPointer<QLineEdit>(_date)](std::optional<QDate> date) {
                                     // The answer may come after the form is gone, hence the
                                     // QPointer. No date means nothing was picked, and the text
                                     // stays.
                                     if (field && date) {
                                         field->setText(staff::jalaliText(*date));
                                     }
                                 });
            return true;
        }
        if (watched == _checkIn || watched == _checkOut) {
            // The cast holds because watched was just compared with the two QLineEdit members.
            pickTime(this, static_cast<QLineEdit*>(watched));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AttendanceForm::_setSaving(bool saving) {
    _saving = saving;
    staffsheet::setBusy(_save, QStringLiteral("ثبت حضور و غیاب"), saving);
}

void AttendanceForm::save() {
    // A press during a pending send is dropped, and so is one with no employee selected, since
    // there would be no id to send.
    if (_saving || _employee->currentIndex() < 0) {
        return;
    }
    const bool absent = _absence == 1;
    // For an absence the overtime is 0.0 without reading the hidden field, so a bad entry the user
    // can't see does not block saving. When present, an entry that require refuses ends the save
    // before a payload exists.
    const std::optional<double> overtime = absent ? 0.0 : NumberEntry::require(_overtime, 0.0);
    if (!overtime) {
        return;
    }
    // An absent day goes out with empty times, 0.0 overtime and absence 1, whatever the hidden
    // fields still hold. The delay has no field here and is sent as 0.
    StaffActionWait::Payload payload{
        {QStringLiteral("id"), _employee->currentData()},
        {QStringLiteral("date"), staff::shamsiToGregorian(_date->text().trimmed())},
        {QStringLiteral("checkIn"), absent ? QString() : _checkIn->text().trimmed()},
        {QStringLiteral("checkOut"), absent ? QString() : _checkOut->text().trimmed()},
        {QStringLiteral("overtimeHours"), *overtime},
        {QStringLiteral("delayMinutes"), 0},
        {QStringLiteral("absence"), _absence},
        {QStringLiteral("description"), _description->text().trimmed()},
    };
    // save does not touch _saving itself; the callback passed here switches the flag and the
    // button together.
    staffsheet::sendAndWait(this, QStringLiteral("add_attendance"), payload,
                            QStringLiteral("ثبت حضور و غیاب با موفقیت انجام شد"),
                            [this](bool saving) { _setSaving(saving); });
}
