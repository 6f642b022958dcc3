/*
 * Builds a form for a new customer's phone, name and address, checks the input, and sends it as a
 * JSON message over the bus. Sending only starts a wait: the form reports success when an approval
 * event with the same phone arrives, then closes its sheet and hands the customer's data to
 * whoever opened it. The sending flag, the sent phone and the running wait tie the two halves
 * together, so they have to be set before the message goes out.
 */
#include "screens/store_users/add_new_user.h"

#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "db/db.h"
#include "screens/store_users/customer_parts.h"
#include "services/server_answer_wait.h"
#include "util/ordered_json.h"
#include "components/number_entry.h"
#include "db/customer_store.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

AddNewUser::AddNewUser(DB& db, const InvoiceScreenServices& services, QWidget* parent)
    : QWidget(parent), _db(db), _services(services.resolved()), _wait(new ServerAnswerWait(this)) {
    setObjectName(QStringLiteral("AddNewUser"));
    customerparts::styleScreen(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 12, 18, 14);
    column->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("افزودن مشتری جدید"), this);
    title->setObjectName(QStringLiteral("customerTitle"));
    column->addWidget(title);

    QVBoxLayout* fields = nullptr;
    QFrame* card = customerparts::card(this, &fields);
    _phone = customerparts::captioned(
        fields, new QLineEdit(card), QStringLiteral("شماره تلفن مشتری"),
        QStringLiteral("شماره تلفن مشتری را وارد کنید (مثال: 09123456789)"),
        QStringLiteral("smartphone"));
    _phone->setObjectName(QStringLiteral("newUserPhone"));
    NumberEntry::attach(_phone, numberentry::phone());
    _name = customerparts::captioned(
        fields, new QLineEdit(card), QStringLiteral("نام و نام خانوادگی مشتری"),
        QStringLiteral("نام مشتری را وارد کنید"), QStringLiteral("person"));
    _name->setObjectName(QStringLiteral("newUserName"));
    _address = customerparts::captioned(fields, new QLineEdit(card), QStringLiteral("آدرس مشتری"),
                                        QStringLiteral("آدرس مشتری را وارد کنید"),
                                        QStringLiteral("location_on"));
    _address->setObjectName(QStringLiteral("newUserAddress"));
    // Enter moves from phone to name to address and stops there; sending takes a press of the
    // button. qOverload picks the setFocus without arguments, since QWidget also has one that
    // takes a focus reason.
    connect(_phone, &QLineEdit::returnPressed, _name, qOverload<>(&QWidget::setFocus));
    connect(_name, &QLineEdit::returnPressed, _address, qOverload<>(&QWidget::setFocus));
    column->addWidget(card);
    column->addStretch(1);

    _button = new CustomerActionButton(QStringLiteral("person_add"), QStringLiteral("افزودن مشتری"),
                                       this);
    _button->setObjectName(QStringLiteral("newUserSubmit"));
    connect(_button, &QPushButton::clicked, this, &AddNewUser::submit);
    column->addWidget(_button);

    // The subscription starts with the form, not with a submission, so approvals can arrive while
    // nothing is pending; _onApproval has to filter them.
    _approval = _services.busOrShared().on(
        busevent::approvedAddNewStoreUser, [this](const QVariantMap& data) { _onApproval(data); },
        this);
}

// Checks run in order and the first failure ends the call with one message, so nothing is sent or
// marked as sending until all have passed.
void AddNewUser::submit() {
    if (_sending || NumberEntry::anyRefused(this)) {
        return;
    }
    const QString phone = _phone->text();
    try {
        // The look-up runs first on every press; its answer matters only after the length test.
        const bool stored = CustomerStore(_db).getStoreUserByPhone(phone).has_value();
        const auto refuse = [this](const QString& text, int seconds) {
            showError(this, text, seconds);
        };
        if (phone.isEmpty()) {
            return refuse(QStringLiteral("شماره تلفن را وارد کنید"), 4);
        }
        // An exact length: 09123456789 has 11 characters and passes, while 9123456789 has 10 and
        // is refused.
        if (phone.size() != 11) {
            return refuse(QStringLiteral("شماره تلفن باید 11 رقم باشد"), 3);
        }
        if (stored) {
            return refuse(QStringLiteral("این شماره تلفن قبلا ثبت شده است"), 3);
        }
        if (_name->text().isEmpty()) {
            return refuse(QStringLiteral("نام مشتری را وارد کنید"), 3);
        }
        if (!_services.online()) {
            return refuse(QStringLiteral("ارتباط با سرور قطع می باشد"), 4);
        }
        _setSending(true);
        // Kept apart from the field, whose text may be edited before the answer comes. The
        // time-out leaves it set so that a late approval can still be matched.
        _sentPhone = phone;
        _wait->start([this] {
            _setSending(false);
            showError(this, ServerAnswerWait::timedOutText(), ServerAnswerWait::kTimedOutSeconds);
        });
        // No check above covers the address, so it may go out empty.
        const QString message =
            orderedJsonObject({{QStringLiteral("name"), _name->text()},
                               {QStringLiteral("address"), _address->text()},
                               {QStringLiteral("phone"), phone},
                               {QStringLiteral("type"), QStringLiteral("addNewStoreUser")}});
        _services.busOrShared().invoke(busevent::sendMessage,
                                       {{QStringLiteral("message"), message}});
    } catch (const std::exception& error) {
        qWarning().noquote() << "❌ add customer failed: " << error.what();
        // The wait must end here too, or its time-out message could follow a send that already
        // failed.
        _wait->end();
        _sentPhone.clear();
        _setSending(false);
    }
}

// Matches an answer by phone against the number sent, not the field's current text. After a
// time-out _sending is false but timedOut() is true, so an approval for 09123456789 still passes
// if that was the number sent.
void AddNewUser::_onApproval(const QVariantMap& data) {
    // Another device's new customer is not this sheet's answer.
    // One that comes after the time-out is still this sheet's: the customer was added.
    if ((!_sending && !_wait->timedOut()) ||
        data.value(QStringLiteral("phone")).toString() != _sentPhone) {
        return;
    }
    _wait->end();
    showSuccess(this, QStringLiteral("مشتری جدید اضافه شد"), 2);
    // The result is taken from the event rather than the fields, because the id is known only from
    // there.
    CustomModalBottomSheet::closeEnclosing(
        this, QVariantMap{{QStringLiteral("id"), data.value(QStringLiteral("id"))},
                          {QStringLiteral("name"), data.value(QStringLiteral("name"))},
                          {QStringLiteral("phone"), data.value(QStringLiteral("phone"))},
                          {QStringLiteral("address"), data.value(QStringLiteral("address"))}});
}

// Changes the flag and the button's busy look together, so that they cannot disagree.
void AddNewUser::_setSending(bool sending) {
    _sending = sending;
    _button->setBusy(sending);
}
