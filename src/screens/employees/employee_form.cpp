/*
 * Builds the sheet that adds an employee or edits an existing one, and sends the result as "add"
 * or "edit". The optional row in _employee is the switch: it picks the title, the button caption,
 * the action, the success text and whether an id is sent. The constructor copies the row into the
 * fields, the user changes them, and save reads the fields again, stopping at the first one that
 * is refused. From then on _saving holds back further presses.
 */
#include "screens/employees/employee_form.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/jalali_date_picker.h"
#include "components/show_message.h"
#include "components/number_entry.h"
#include "platform/clock.h"
#include "screens/employees/staff_action.h"
#include "screens/employees/staff_records.h"
#include "screens/employees/staff_sheet.h"
#include "util/json_number.h"

#include <QEvent>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A missing key and a null value both give an empty text, so an incomplete row simply leaves that
// field blank.
QString textOf(const QVariantMap& row, const char* key) {
    const QVariant value = row.value(QLatin1String(key));
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

}  // namespace

EmployeeForm::EmployeeForm(std::optional<QVariantMap> employee, QWidget* parent)
    : QWidget(parent), _employee(std::move(employee)) {
    setLayoutDirection(Qt::RightToLeft);
    // The parameter has been moved from by now, so the member has to be read here and below.
    const bool editing = _employee.has_value();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(14);
    layout->addWidget(staffsheet::titleRow(
        editing ? QStringLiteral("ویرایش اطلاعات کارمند") : QStringLiteral("افزودن کارمند جدید"),
        this));
    _name = staffsheet::inputField(QStringLiteral("نام و نام خانوادگی"), QStringLiteral("person"),
                                   this);
    _phone = staffsheet::inputField(QStringLiteral("شماره تماس"), QStringLiteral("phone"), this);
    _nationalCode = staffsheet::inputField(QStringLiteral("کد ملی"), QStringLiteral("badge"), this);
    _role = staffsheet::inputField(QStringLiteral("نقش / سمت"), QStringLiteral("work"), this);
    _salary = staffsheet::inputField(QStringLiteral("حقوق پایه (ریال)"), QStringLiteral("payments"),
                                     this);
    // The phone and the national code are entered under number rules but read back as text by
    // requireCode, because a leading zero belongs to them. The salary is read back as a whole
    // number.
    NumberEntry::attach(_phone, numberentry::phone());
    NumberEntry::attach(_nationalCode, numberentry::nationalCode());
    NumberEntry::attach(_salary, numberentry::rial());
    _hireDate = staffsheet::inputField(QStringLiteral("تاریخ استخدام"),
                                       QStringLiteral("calendar_month"), this);
    // The date can't be typed: it comes from the stored row or from the picker that the event
    // filter opens.
    _hireDate->setReadOnly(true);
    _hireDate->installEventFilter(this);
    // The order of this list is the order of the fields on the sheet, from top to bottom.
    for (QLineEdit* field : {_name, _phone, _nationalCode, _role, _salary, _hireDate}) {
        layout->addWidget(field);
    }
    layout->addStretch(1);
    _save = new QPushButton(this);
    _save->setObjectName(QStringLiteral("saveButton"));
    _save->setMinimumHeight(48);
    connect(_save, &QPushButton::clicked, this, &EmployeeForm::save);
    layout->addWidget(_save);
    // This needs both _save and _employee in place, as the caption depends on the mode.
    _setSaving(false);

    if (editing) {
        const QVariantMap& row = *_employee;
        _name->setText(textOf(row, "name"));
        _phone->setText(textOf(row, "phone"));
        _nationalCode->setText(textOf(row, "nationalCode"));
        _role->setText(textOf(row, "role"));
        // A row without a salary leaves the field empty; converting it anyway would show the
        // fallback 0 as if it had been stored.
        const QVariant salary = row.value(QStringLiteral("baseSalary"));
        if (salary.isValid() && !salary.isNull()) {
            _salary->setText(staff::grouped(jsonnum::truncatedOr(salary, 0)));
        }
        // The stored hire date is shown as it stands, with no calendar conversion.
        _hireDate->setText(textOf(row, "hireDate"));
    }
}

// Passing no row opens the sheet for a new employee.
void EmployeeForm::open(QWidget* context, std::optional<QVariantMap> employee) {
    customModalBottomSheet(context, new EmployeeForm(std::move(employee)));
}

bool EmployeeForm::eventFilter(QObject* watched, QEvent* event) {
    // A release on the hire date opens the picker and is consumed; the field takes no other
    // special handling.
    if (watched == _hireDate && event->type() == QEvent::MouseButtonRelease) {
        const QDate today = Clock::system().now().date();
        showJalaliDatePicker(this, today, JalaliDatePicker::fromJalali(1380, 1, 1),
                             JalaliDatePicker::fromJalali(1450, 12, 1),
                             [field = QPointer<QLineEdit>(_hireDate)](std::optional<QDate> date) {
                                 // The QPointer covers a sheet closed before the picker answers,
                                 // and an empty answer keeps the current text.
                                 if (field && date) {
                                     field->setText(staff::jalaliText(*date));
                                 }
                             });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The flag that save checks and the look of the button change together, so they cannot disagree.
void EmployeeForm::_setSaving(bool saving) {
    _saving = saving;
    staffsheet::setBusy(
        _save, _employee ? QStringLiteral("ذخیره تغییرات") : QStringLiteral("ثبت کارمند"), saving);
}

void EmployeeForm::save() {
    // The name is the one text that must be filled in: a name of blanks trims to nothing and the
    // press has no effect. The role may be empty.
    if (_saving || _name->text().trimmed().isEmpty()) {
        return;
    }
    // A blank hire date becomes today in the payload, while the field itself stays blank. The date
    // is sent as Jalali text, unlike the attendance date, which is converted to Gregorian first.
    const QString hireDate = _hireDate->text().trimmed().isEmpty()
                                 ? staff::jalaliText(Clock::system().now().date())
                                 : _hireDate->text().trimmed();
    // A phone, a national code or a salary that does not read is refused beside its field.
    const std::optional<QString> phone = NumberEntry::requireCode(_phone, true);
    if (!phone) {
        return;
    }
    const std::optional<QString> nationalCode = NumberEntry::requireCode(_nationalCode, true);
    if (!nationalCode) {
        return;
    }
    // The three checks run in order and each returns at once, so with a bad phone and a bad salary
    // the phone is dealt with first.
    const std::optional<qint64> salary = NumberEntry::requireWhole(_salary, 0);
    if (!salary) {
        return;
    }
    StaffActionWait::Payload payload;
    // The id tells the receiver which employee is edited; a new one has none yet, so the key is
    // left out.
    if (_employee) {
        payload.append({QStringLiteral("id"), _employee->value(QStringLiteral("id"))});
    }
    payload.append({QStringLiteral("name"), _name->text().trimmed()});
    payload.append({QStringLiteral("phone"), *phone});
    payload.append({QStringLiteral("nationalCode"), *nationalCode});
    payload.append({QStringLiteral("role"), _role->text().trimmed()});
    // A double holds whole numbers exactly up to 2^53, about 9 quadrillion, so salaries below that
    // lose nothing here.
    payload.append({QStringLiteral("baseSalary"), double(*salary)});
    payload.append({QStringLiteral("hireDate"), hireDate});
    const QString success = _employee ? QStringLiteral("اطلاعات با موفقیت ویرایش شد")
                                      : QStringLiteral("کارمند جدید با موفقیت ثبت شد");
    // The sheet stays in use until the answer comes; the callback lets sendAndWait set and clear
    // the saving state.
    staffsheet::sendAndWait(this, _employee ? QStringLiteral("edit") : QStringLiteral("add"),
                            payload, success, [this](bool saving) { _setSaving(saving); });
}
