/*
 * Builds the add-expense form and carries one expense from the fields to the server's echo.
 * submit() checks the input and the link, locks the button, remembers what it sends and starts the
 * wait before the message goes out on the bus. _onApproved() compares approved broadcasts with the
 * remembered expense and closes the sheet on a match, while a time-out just unlocks the button for
 * another try. The shared management ports supply the bus, the link state, the device code and
 * today's date.
 */
#include "screens/expenses/add_new_expense.h"

#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/jalali_date_picker.h"
#include "components/show_message.h"
#include "components/thousands_separator_input_formatter.h"
#include "screens/employees/staff_sheet.h"
#include "screens/components/management_ports.h"
#include "services/server_answer_wait.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/date_text.h"
#include "components/number_entry.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(13);
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

AddNewExpense::AddNewExpense(QWidget* parent) : QWidget(parent), _wait(new ServerAnswerWait(this)) {
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    layout->addWidget(staffsheet::titleRow(QStringLiteral("ثبت هزینه جدید"), this));

    layout->addWidget(caption(QStringLiteral("عنوان هزینه"), this));
    _title = staffsheet::inputField(QStringLiteral("مثال: اجاره، برق، حقوق، خرید ملزومات..."),
                                    QStringLiteral("receipt_long"), this);
    _title->setObjectName(QStringLiteral("expenseTitle"));
    layout->addWidget(_title);

    layout->addWidget(caption(QStringLiteral("میزان هزینه (تومان)"), this));
    _amount = staffsheet::inputField(QStringLiteral("مبلغ را وارد کنید"),
                                     QStringLiteral("payments"), this);
    _amount->setObjectName(QStringLiteral("expenseAmount"));
    // The sheet runs right to left, but digits are typed and read left to right.
    _amount->setLayoutDirection(Qt::LeftToRight);
    NumberEntry::attach(_amount, numberentry::toman());
    layout->addWidget(_amount);

    layout->addWidget(caption(QStringLiteral("تاریخ ثبت هزینه"), this));
    _date = new QLabel(this);
    _date->setObjectName(QStringLiteral("expenseDate"));
    _date->setMinimumHeight(44);
    _date->setCursor(Qt::PointingHandCursor);
    _date->setIndent(12);
    // A QLabel has no clicked signal, so eventFilter() turns a mouse release on it into opening
    // the picker.
    _date->installEventFilter(this);
    AppTheme::whenApplied(_date, [this](const ThemeColors& c) {
        _date->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 10px; "
                                            "background: %2; }")
                                 .arg(cssColor(c.divider), c.inputFill.name()));
    });
    layout->addWidget(_date);
    layout->addStretch(1);

    _submit = new QPushButton(QStringLiteral("افزودن هزینه جدید"), this);
    _submit->setObjectName(QStringLiteral("expenseSubmit"));
    _submit->setMinimumHeight(48);
    AppTheme::whenApplied(_submit, [this](const ThemeColors& c) {
        _submit->setIcon(materialIcon(QStringLiteral("check"), IconStyle::Round, 20, c.onPrimary));
    });
    connect(_submit, &QPushButton::clicked, this, &AddNewExpense::submit);
    layout->addWidget(_submit);

    _approved = managementPorts().bus().on(
        busevent::approvedAddNewExpense, [this](const QVariantMap& event) { _onApproved(event); });
    // Writes into the _date label, so it has to come after the label is created.
    setDay(managementPorts().today());
}

QString AddNewExpense::dateText() const {
    return datetext::writeJalali(_day);
}

void AddNewExpense::setDay(const QDate& day) {
    _day = day;
    // An invalid day shows the prompt to choose one instead of a date.
    _date->setText(_day.isValid() ? dateText() : QStringLiteral("انتخاب تاریخ..."));
}

bool AddNewExpense::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _date && event->type() == QEvent::MouseButtonRelease) {
        // The picker answers later, when this sheet may already be gone; the guarded pointer is
        // null then and the answer is dropped.
        QPointer<AddNewExpense> self(this);
        showJalaliDatePicker(this, _day.isValid() ? _day : managementPorts().today(),
                             JalaliDatePicker::fromJalali(1385, 8, 1),
                             JalaliDatePicker::fromJalali(1450, 9, 1),
                             [self](std::optional<QDate> picked) {
                                 // A picker closed without a choice brings no day, and the current
                                 // one stays.
                                 if (self && picked) {
                                     self->setDay(*picked);
                                 }
                             });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AddNewExpense::submit() {
    // The busy check also covers direct calls to submit(), which the disabled button alone would
    // not stop.
    if (_busy || NumberEntry::anyRefused(this)) {
        return;
    }
    // A returned value is the text to show the user; an empty result means the three inputs can be
    // sent.
    if (const auto refused = expensemessages::refusal(_title->text(), _amount->text(), _day)) {
        showError(this, *refused, 3);
        return;
    }
    if (!managementPorts().online(this)) {
        showError(this, QStringLiteral("ارتباط با سرور قطع می‌باشد"), 4);
        return;
    }
    _setBusy(true);
    // Stored before sending, because _onApproved() ignores broadcasts while _sent is empty. A
    // second submit overwrites it, so echoes are compared with the newest expense.
    _sent = expensemessages::newExpense(_title->text(), _amount->text(), _day,
                                        managementPorts().deviceCode());
    // The wait starts before the message leaves, so even a very quick answer finds a running wait
    // to end.
    _wait->start([this] {
        _setBusy(false);
        showError(this, ServerAnswerWait::timedOutText(), ServerAnswerWait::kTimedOutSeconds);
    });
    managementPorts().bus().invoke(busevent::sendMessage,
                                   {{"message", expensemessages::addMessage(*_sent)}});
}

void AddNewExpense::_onApproved(const QVariantMap& event) {
    if (!_sent || !expensemessages::isOwn(event, *_sent)) {
        return;
    }
    // Cleared first, so a repeated broadcast of the same expense is ignored by the check above.
    _sent.reset();
    _wait->end();
    _setBusy(false);
    showSuccess(this, QStringLiteral("هزینه جدید با موفقیت ثبت شد"), 4);
    CustomModalBottomSheet::closeEnclosing(this);
}

void AddNewExpense::_setBusy(bool busy) {
    _busy = busy;
    _submit->setEnabled(!busy);
    _submit->setText(busy ? QStringLiteral("در حال ثبت...") : QStringLiteral("افزودن هزینه جدید"));
}

void AddNewExpense::open(QWidget* context, double heightShare, std::function<void()> closed) {
    BottomSheetOptions options;
    // Without a window to measure, the options keep their default height; otherwise a share of 0.9
    // in a window 800 pixels high gives 720.
    if (context && context->window()) {
        options.height = context->window()->height() * heightShare;
    }
    customModalBottomSheet(
        context, new AddNewExpense,
        [closed = std::move(closed)](const QVariant&) {
            if (closed) {
                closed();
            }
        },
        options);
}
