/*
 * Builds the sheet for a new salary slip and sends it as "add_salary_slip". Choosing an employee
 * fills in the base salary, and each change of an amount recomputes the net shown. The seven
 * amount fields sit in _amounts in a fixed order that the labels, the layout rows, the payload
 * keys and the sign of each amount all rely on. save does not reuse the net on screen: it reads
 * each amount strictly, sums them again and refuses a negative or overflowing result. The paid
 * state and the payment date are kept in members beside the widgets that show them.
 */
#include "screens/employees/salary_slip_form.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/jalali_date_picker.h"
#include "components/show_message.h"
#include "components/number_entry.h"
#include "util/money.h"
#include "platform/clock.h"
#include "screens/employees/staff_action.h"
#include "screens/employees/staff_records.h"
#include "screens/employees/staff_sheet.h"
#include "theme/app_theme.h"
#include "util/json_number.h"

#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A missing salary counts as 0 and a fraction is cut, not rounded: 12500000.9 becomes 12500000
// before grouping.
QString baseSalaryText(const QVariantMap& employee) {
    return staff::grouped(
        qint64(std::trunc(jsonnum::realOr(employee.value(QStringLiteral("baseSalary")), 0.0))));
}

}  // namespace

SalarySlipForm::SalarySlipForm(const QList<QVariantMap>& activeEmployees, QWidget* parent)
    : QWidget(parent), _employees(activeEmployees) {
    setLayoutDirection(Qt::RightToLeft);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 16, 20, 16);
    outer->addWidget(staffsheet::titleRow(QStringLiteral("ثبت فیش حقوقی جدید"), this));
    // The fields scroll, while the title and the save button belong to the outer layout and stay
    // in view on a short window.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* body = new QWidget(scroll);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setSpacing(12);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    layout->addWidget(new QLabel(QStringLiteral("کارمند"), body));
    _employee = new QComboBox(body);
    _employee->setObjectName(QStringLiteral("employeeChoice"));
    _employee->setMinimumHeight(44);
    // Items are added in the order of _employees, so a combo box index is also an index into that
    // list; _employeeChosen relies on this. Sorting or filtering the box alone would fill in
    // another person's salary.
    for (const QVariantMap& row : _employees) {
        _employee->addItem(row.value(QStringLiteral("name")).toString(),
                           row.value(QStringLiteral("id")));
    }
    layout->addWidget(_employee);

    const staff::JalaliMonth now = staff::jalaliMonthOf(Clock::system().now().date());
    auto* period = new QGridLayout();
    period->addWidget(new QLabel(QStringLiteral("سال"), body), 0, 0);
    period->addWidget(new QLabel(QStringLiteral("ماه"), body), 0, 1);
    _year = new QComboBox(body);
    _year->setObjectName(QStringLiteral("yearChoice"));
    for (int year : staff::slipYears(now.year)) {
        _year->addItem(QString::number(year), year);
    }
    // The year is looked up by its stored number, so its position in the list that slipYears
    // returns does not matter.
    _year->setCurrentIndex(_year->findData(now.year));
    _month = new QComboBox(body);
    _month->setObjectName(QStringLiteral("monthChoice"));
    for (int month = 1; month <= 12; ++month) {
        _month->addItem(QString::number(month), month);
    }
    // Months count from 1 and items from 0: month 7 is at index 6.
    _month->setCurrentIndex(now.month - 1);
    period->addWidget(_year, 1, 0);
    period->addWidget(_month, 1, 1);
    layout->addLayout(period);

    // The order is a contract: 0 to 2 are earnings and 3 to 6 deductions, with the base salary
    // first. A new or moved amount must be changed here, in the rows below, and in the keys, the
    // loop bound and the sign test of save.
    const QStringList labels = {
        QStringLiteral("حقوق پایه (ریال)"),          QStringLiteral("اضافه کاری (ریال)"),
        QStringLiteral("پاداش و سایر مزایا (ریال)"), QStringLiteral("کسر مساعده (ریال)"),
        QStringLiteral("حق بیمه کارمند (ریال)"),     QStringLiteral("مالیات (ریال)"),
        QStringLiteral("سایر کسورات (ریال)")};
    // Pairs side by side; the bonuses alone on their line.
    const QList<QList<int>> rows = {{0, 1}, {2}, {3, 4}, {5, 6}};
    for (int i = 0; i < labels.size(); ++i) {
        QLineEdit* field = staffsheet::inputField(labels.at(i), QStringLiteral("payments"), body);
        NumberEntry::attach(field, numberentry::rial());
        // The zero is set before the signal is connected. The other way round _updateNet would run
        // now, while _net is still null.
        field->setText(QStringLiteral("0"));
        connect(field, &QLineEdit::textChanged, this, &SalarySlipForm::_updateNet);
        _amounts.append(field);
    }
    // Each number is an index into both labels and _amounts, so the rows can be rearranged without
    // touching the order of the amounts.
    for (const QList<int>& row : rows) {
        auto* line = new QHBoxLayout();
        for (int i : row) {
            auto* cell = new QVBoxLayout();
            cell->addWidget(new QLabel(labels.at(i), body));
            cell->addWidget(_amounts.at(i));
            line->addLayout(cell);
        }
        layout->addLayout(line);
    }

    auto* state = new QHBoxLayout();
    _paidChoice = new QPushButton(QStringLiteral("پرداخت شده"), body);
    _paidChoice->setObjectName(QStringLiteral("paidChoice"));
    _outstandingChoice = new QPushButton(QStringLiteral("معوقه"), body);
    _outstandingChoice->setObjectName(QStringLiteral("outstandingChoice"));
    connect(_paidChoice, &QPushButton::clicked, this, [this] { setPaid(true); });
    connect(_outstandingChoice, &QPushButton::clicked, this, [this] { setPaid(false); });
    state->addWidget(_paidChoice);
    state->addWidget(_outstandingChoice);
    layout->addLayout(state);

    _paidFields = new QWidget(body);
    auto* paid = new QVBoxLayout(_paidFields);
    paid->setContentsMargins(0, 0, 0, 0);
    _tracking = staffsheet::inputField(QStringLiteral("کد رهگیری بانکی"),
                                       QStringLiteral("confirmation_number"), _paidFields);
    paid->addWidget(_tracking);
    _paymentDate = new QLabel(_paidFields);
    _paymentDate->setObjectName(QStringLiteral("paymentDate"));
    _paymentDate->setCursor(Qt::PointingHandCursor);
    _paymentDate->setMinimumHeight(40);
    // A QLabel has no clicked signal, so the event filter turns a mouse release on it into opening
    // the picker.
    _paymentDate->installEventFilter(this);
    paid->addWidget(_paymentDate);
    layout->addWidget(_paidFields);
    // Today is the default payment date. The label must exist already, since the setter writes to
    // it as well.
    setPaymentDate(staff::jalaliText(Clock::system().now().date()));

    layout->addWidget(new QLabel(QStringLiteral("توضیحات فیش حقوقی"), body));
    _description = staffsheet::inputField(QStringLiteral("توضیحات فیش حقوقی"),
                                          QStringLiteral("description"), body);
    layout->addWidget(_description);

    _net = new QLabel(body);
    _net->setObjectName(QStringLiteral("netSalary"));
    QFont netFont = _net->font();
    netFont.setBold(true);
    netFont.setPixelSize(15);
    _net->setFont(netFont);
    layout->addWidget(_net);
    layout->addStretch(1);

    _save = new QPushButton(this);
    _save->setObjectName(QStringLiteral("saveButton"));
    _save->setMinimumHeight(48);
    connect(_save, &QPushButton::clicked, this, &SalarySlipForm::save);
    outer->addWidget(_save);
    _setSaving(false);

    // The first item was selected while the box was being filled, before this connection and
    // before the amounts existed. The direct call below therefore fills in the base salary for
    // that first employee.
    connect(_employee, &QComboBox::currentIndexChanged, this, &SalarySlipForm::_employeeChosen);
    _employeeChosen();
    // Both calls write theme colours into style sheets, so they are repeated for a new theme with
    // the paid state and amounts unchanged.
    AppTheme::whenApplied(this, [this](const ThemeColors&) {
        setPaid(_paid);
        _updateNet();
    });
}

// With no active employee the user gets a message and no form is created.
void SalarySlipForm::open(QWidget* context, const QList<QVariantMap>& employees) {
    const QList<QVariantMap> active = staffsheet::activeEmployees(employees);
    if (active.isEmpty()) {
        staffsheet::showNoActiveEmployee(context);
        return;
    }
    customModalBottomSheet(context, new SalarySlipForm(active));
}

void SalarySlipForm::_employeeChosen() {
    const int index = _employee->currentIndex();
    // The index is -1 when nothing is selected, and the base amount then stays as it is.
    if (index >= 0 && index < _employees.size()) {
        // This replaces a base salary typed by hand, while the other six amounts stay. If the text
        // differs, textChanged brings the net up to date.
        _amounts.at(0)->setText(baseSalaryText(_employees.at(index)));
    }
}

// The texts keep the order of _amounts, which is how netSalary can tell one amount from another.
QStringList SalarySlipForm::_amountTexts() const {
    QStringList texts;
    for (QLineEdit* field : _amounts) {
        texts.append(field->text());
    }
    return texts;
}

void SalarySlipForm::_updateNet() {
    // This works on the raw texts, even half-typed ones, and is for display; the figure that is
    // sent comes from the checked amounts in save.
    const qint64 net = qint64(std::trunc(staff::netSalary(_amountTexts())));
    _net->setText(QStringLiteral("حقوق پرداختی خالص: ") + staff::rialText(net));
    _net->setStyleSheet(
        QStringLiteral("color: %1;").arg(AppTheme::current().colors.primary.name()));
}

void SalarySlipForm::setPaid(bool paid) {
    // The payment fields are hidden, not cleared, so switching to outstanding and back shows the
    // tracking code again.
    _paid = paid;
    _paidFields->setVisible(paid);
    const ThemeColors& c = AppTheme::current().colors;
    const auto paint = [&](QPushButton* button, bool chosen, const QColor& colour) {
        button->setProperty("variant", QStringLiteral("outlined"));
        // One arg call replaces both %1 marks, so the border and the text share the colour. The
        // unchosen button gets an empty sheet and falls back to the plain outlined look.
        button->setStyleSheet(
            chosen ? QStringLiteral("QPushButton { border: 2px solid %1; color: %1; }")
                         .arg(colour.name())
                   : QString());
        // Changing a dynamic property does not restyle a widget by itself; polishing it again
        // does.
        button->style()->unpolish(button);
        button->style()->polish(button);
    };
    paint(_paidChoice, paid, c.success);
    paint(_outstandingChoice, !paid, c.danger);
}

void SalarySlipForm::setPaymentDate(const QString& jalaliText) {
    // The bare date is kept apart from the label, whose text has a caption in front and could not
    // be converted as it stands.
    _paymentDateText = jalaliText;
    _paymentDate->setText(QStringLiteral("تاریخ پرداخت: ") + jalaliText);
}

bool SalarySlipForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _paymentDate && event->type() == QEvent::MouseButtonRelease) {
        // The picker starts from today's date rather than the payment date chosen before.
        showJalaliDatePicker(this, Clock::system().now().date(),
                             JalaliDatePicker::fromJalali(1385, 8, 1),
                             JalaliDatePicker::fromJalali(1450, 9, 1),
                             [self = QPointer<SalarySlipForm>(this)](std::optional<QDate> date) {
                                 // The callback calls a method of the form, so it guards the form
                                 // itself: once the sheet is gone, self is null and the date is
                                 // dropped.
                                 if (self && date) {
                                     self->setPaymentDate(staff::jalaliText(*date));
                                 }
                             });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Called with false at the end of construction to give the button its caption, and later by
// sendAndWait through the callback.
void SalarySlipForm::_setSaving(bool saving) {
    _saving = saving;
    staffsheet::setBusy(_save, QStringLiteral("ثبت فیش حقوقی"), saving);
}

void SalarySlipForm::save() {
    // Nothing is sent while an earlier send is pending, while no employee is selected, or while
    // NumberEntry reports a refused field on this form.
    if (_saving || _employee->currentIndex() < 0 || NumberEntry::anyRefused(this)) {
        return;
    }
    const QStringList texts = _amountTexts();
    // These keys run parallel to _amounts: keys[3] names the amount typed in field 3, the advance.
    static const char* const keys[] = {"baseSalary",        "overtimePay",         "bonuses",
                                       "deductionsAdvance", "deductionsInsurance", "deductionsTax",
                                       "otherDeductions"};
    StaffActionWait::Payload payload{{QStringLiteral("id"), _employee->currentData()},
                                     {QStringLiteral("year"), _year->currentData().toInt()},
                                     {QStringLiteral("month"), _month->currentData().toInt()}};
    // Every figure must read (an empty one is 0), and what is paid must be an amount: deductions
    // beyond the earnings are refused, not stored as a negative salary.
    money::Total net;
    for (int i = 0; i < 7; ++i) {
        // Returning from the middle of the loop is harmless to the data, since the payload is
        // local and has not been sent.
        const std::optional<qint64> amount = NumberEntry::requireWhole(_amounts.at(i), 0);
        if (!amount) {
            return;
        }
        // Earnings add and deductions subtract. With 100,000,000 base, 5,000,000 overtime, no
        // bonus, 10,000,000 advance, 7,000,000 insurance and 3,000,000 tax, the net is 85,000,000.
        if (i < 3) {
            net.add(*amount);
        } else {
            net.subtract(*amount);
        }
        payload.append({QString::fromLatin1(keys[i]), double(*amount)});
    }
    // The test waits until all seven amounts are in. Earnings of 10 and deductions of 12 give -2
    // and are refused, while equal sums give 0 and pass. An overflow is checked separately because
    // a wrapped or capped value says nothing about the real sum.
    if (net.value() < 0 || net.overflowed()) {
        showError(
            this,
            QStringLiteral(
                "جمع کسورات نمی‌تواند بیشتر از حقوق و مزایا باشد"),
            3);
        return;
    }
    // Amounts go out as doubles, which are exact for whole numbers up to 2^53.
    payload.append({QStringLiteral("netSalary"), double(net.value())});
    payload.append({QStringLiteral("isPaid"), _paid ? 1 : 0});
    payload.append({QStringLiteral("trackingCode"), _tracking->text().trimmed()});
    payload.append({QStringLiteral("description"), _description->text().trimmed()});
    // The key is left out when the date is empty, which takes a call of setPaymentDate with an
    // empty text, as the constructor sets today. Otherwise the Jalali text is converted to
    // Gregorian.
    if (!_paymentDateText.isEmpty()) {
        payload.append({QStringLiteral("paymentDate"), staff::shamsiToGregorian(_paymentDateText)});
    }
    // The callback captures the form and turns its saving state on and off around the wait, which
    // is what makes the first test in save work.
    staffsheet::sendAndWait(this, QStringLiteral("add_salary_slip"), payload,
                            QStringLiteral("فیش حقوقی با موفقیت ثبت شد"),
                            [this](bool saving) { _setSaving(saving); });
}
