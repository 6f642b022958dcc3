/*
 * Builds a one-field rename form and takes it through one request at a time. submit() checks the
 * name and the connection, starts the wait and puts the message on the bus. The outcome arrives
 * either as a broadcast, which _onRenamed() matches to the supplier before closing the form, or as
 * a time-out, which makes the button ready again. `_waiting` links these paths: each one that ends
 * the wait must also clear it, or the next submit() would do nothing.
 */
#include "screens/store_provider/edit_store_provider.h"

#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "services/server_answer_wait.h"
#include "services/supplier_records.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

EditStoreProvider::EditStoreProvider(DB& db, const QString& currentName, qint64 providerId,
                                     PurchasePorts ports, QWidget* parent)
    : QWidget(parent),
      _ports(ports.completed(db)),
      _providerId(providerId),
      _wait(new ServerAnswerWait(this)) {
    setObjectName(QStringLiteral("EditStoreProvider"));
    setLayoutDirection(Qt::RightToLeft);
    purchaseui::styleScreen(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("ویرایش تامین کننده"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 17px;"));
    column->addWidget(title, 0, Qt::AlignRight | Qt::AlignAbsolute);
    _name = new QLineEdit(currentName, this);
    _name->setObjectName(QStringLiteral("providerName"));
    _name->setMaxLength(suppliers::kNameMaxLength);
    _name->setPlaceholderText(QStringLiteral("نام تامین کننده"));
    // Absolute: a field flips a plain right alignment to the left in a right-to-left window.
    _name->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    _name->setMinimumHeight(44);
    column->addWidget(_name);
    // The sheet opens ready for typing.
    QTimer::singleShot(0, _name, [name = _name] { name->setFocus(); });
    column->addStretch(1);
    _submit = new QPushButton(QStringLiteral("ویرایش نام"), this);
    _submit->setObjectName(QStringLiteral("submitButton"));
    _submit->setMinimumHeight(64);
    column->addWidget(_submit);
    connect(_submit, &QPushButton::clicked, this, &EditStoreProvider::submit);
    // Subscribed on construction, before a submit is possible, so the answer cannot arrive ahead
    // of its handler.
    _subscription = _ports.busRef().on(
        busevent::finalUpdateProviderName, [this](const QVariantMap& d) { _onRenamed(d); }, this);
}

void EditStoreProvider::submit() {
    // The button stays enabled during the wait; a second click ends here instead of sending the
    // rename twice.
    if (_waiting)
        return;
    const QString name = _name->text();
    if (suppliers::isBlankName(name)) {
        showError(this, QStringLiteral("نام تامین کننده را وارد کنید"), 3);
        return;
    }
    const QString message = suppliers::updateProviderNameMessage(_providerId, name);
    // No state has changed yet, so returning here leaves the form ready for another try.
    if (!_ports.isOnline(this)) {
        showError(this, QStringLiteral("اتصال با سرور برقرار نیست"), 3);
        return;
    }
    // The flag and the wait are set before the message goes out. If the answer came during
    // invoke() and the wait started afterwards, nothing would end it and a time-out would be
    // reported for a rename that succeeded.
    _waiting = true;
    _submit->setText(QStringLiteral("در حال ارسال..."));
    _wait->start([this] {
        _waiting = false;
        _submit->setText(QStringLiteral("ویرایش نام"));
        showError(this, ServerAnswerWait::timedOutText(), ServerAnswerWait::kTimedOutSeconds);
    });
    _ports.busRef().invoke(busevent::sendMessage, {{"message", message}});
}

void EditStoreProvider::_onRenamed(const QVariantMap& data) {
    // Only the rename of this supplier answers the form.
    if (!suppliers::namesProvider(data, _providerId))
        return;
    // Ended before closing, so the time-out cannot report an error after success. `_waiting` is
    // not tested here: a rename of this supplier that was sent elsewhere, or answered after the
    // time-out, closes the form too.
    _wait->end();
    _waiting = false;
    // The name handed back is the one in the broadcast, not the text in the field, which may have
    // been edited since sending.
    _ports.close(this, QVariantMap{{"newName", data.value(QStringLiteral("newName"))},
                                   {"providerId", data.value(QStringLiteral("providerId"))}});
}

void openEditStoreProvider(DB& db, QWidget* context, const QString& currentName, qint64 providerId,
                           std::function<void(const QVariant&)> closed) {
    purchaseui::openSheet(context, new EditStoreProvider(db, currentName, providerId), 0.7,
                          std::move(closed));
}
