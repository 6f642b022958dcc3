/*
 * Asks the server to create a supplier and closes the form once the bus reports that supplier
 * approved. submit() tests the name and the connection, keeps the name in _sentName, starts the
 * wait and then puts the message on the bus. The answer comes back through the subscription to
 * _onApproved(), which compares it with _sentName. _sending marks the time in between and is
 * cleared by the time-out or by the answer.
 */
#include "screens/store_provider/add_new_store_provider.h"

#include "bus/bus_events.h"
#include "components/show_message.h"
#include "db/db.h"
#include "services/server_answer_wait.h"
#include "services/supplier_records.h"
#include "db/purchase_store.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

AddNewStoreProvider::AddNewStoreProvider(DB& db, PurchasePorts ports, QWidget* parent)
    : QWidget(parent), _db(db), _ports(ports.completed(db)), _wait(new ServerAnswerWait(this)) {
    setObjectName(QStringLiteral("AddNewStoreProvider"));
    setLayoutDirection(Qt::RightToLeft);
    purchaseui::styleScreen(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("افزودن تامین کننده جدید"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 17px;"));
    column->addWidget(title, 0, Qt::AlignRight | Qt::AlignAbsolute);
    column->addWidget(purchaseui::mutedLabel(QStringLiteral("نام تامین کننده"), this));
    _name = new QLineEdit(this);
    _name->setObjectName(QStringLiteral("providerName"));
    _name->setMaxLength(suppliers::kNameMaxLength);
    // Absolute: a field flips a plain right alignment to the left in a right-to-left window.
    _name->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    _name->setMinimumHeight(44);
    column->addWidget(_name);
    // The sheet opens ready for typing.
    QTimer::singleShot(0, _name, [name = _name] { name->setFocus(); });
    column->addStretch(1);
    _submit = new QPushButton(QStringLiteral("افزودن تامین کننده"), this);
    _submit->setObjectName(QStringLiteral("submitButton"));
    _submit->setMinimumHeight(64);
    column->addWidget(_submit);
    connect(_submit, &QPushButton::clicked, this, &AddNewStoreProvider::submit);
    _subscription = _ports.busRef().on(
        busevent::approveAddStoreProvider, [this](const QVariantMap& d) { _onApproved(d); }, this);
}

// The button stays enabled and just changes its text; the _sending test in submit() is what turns
// a second press away.
void AddNewStoreProvider::_setSending(bool sending) {
    _sending = sending;
    _submit->setText(sending ? QStringLiteral("در حال ارسال...")
                             : QStringLiteral("افزودن تامین کننده"));
}

void AddNewStoreProvider::submit() {
    if (_sending)
        return;  // one message per press, however quickly the button is pressed again
    const QString name = _name->text();
    if (suppliers::isBlankName(name)) {
        showError(this, QStringLiteral("نام تامین کننده را وارد کنید"), 3);
        return;
    }
    // This looks in the database on this device, so a supplier that has not been stored here yet
    // passes the test.
    if (PurchaseStore(_db).doesStoreProviderExistByName(name)) {
        showError(this, QStringLiteral("تامین کننده ای با این نام قبلا ثبت شده است"), 3);
        return;
    }
    if (!_ports.isOnline(this)) {
        showError(this,
                  QStringLiteral("ارتباط با سرور قطع می باشد. لطفا ارتباط اینترنت را بررسی کنید"),
                  3);
        return;
    }
    // The field can still be edited during the wait, so the answer is matched against this copy
    // and not against the field.
    _sentName = name;
    // Flag and wait are set before the message leaves, so an answer finds the form already
    // waiting.
    _setSending(true);
    _wait->start([this] {
        _setSending(false);
        showError(this, ServerAnswerWait::timedOutText(), ServerAnswerWait::kTimedOutSeconds);
    });
    _ports.busRef().invoke(busevent::sendMessage,
                           {{"message", suppliers::addProviderMessage(name)}});
}

void AddNewStoreProvider::_onApproved(const QVariantMap& data) {
    // Another device's new supplier is not the answer to this form; its own after the time-out
    // still is.
    if ((!_sending && !_wait->timedOut()) || !suppliers::isOwnNewProvider(data, _sentName))
        return;
    // Ending the wait first keeps its time-out from reporting a failure after the success message.
    _wait->end();
    _sending = false;
    showSuccess(this, QStringLiteral("تامین کننده جدید اضافه شد"), 3);
    _ports.close(this, QVariant());
}
