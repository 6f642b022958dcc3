#pragma once

#include "bus/safe_background_service.h"
#include "screens/invoice/detail/invoice_cards.h"

#include <QString>
#include <QWidget>

class CustomerActionButton;
class DB;
class QLineEdit;
class ServerAnswerWait;

// The sheet that records a new customer: it checks the phone (looked up first), the name and
// the link, sends "addNewStoreUser" and closes with the stored customer ({"id", "name",
// "phone", "address"}) once the approval for its own phone arrives. The server gives the id.
class AddNewUser : public QWidget {
    Q_OBJECT
public:
    explicit AddNewUser(DB& db, const InvoiceScreenServices& services = {},
                        QWidget* parent = nullptr);

    QLineEdit* phoneField() const { return _phone; }
    QLineEdit* nameField() const { return _name; }
    QLineEdit* addressField() const { return _address; }
    bool isSending() const { return _sending; }
    void submit();

private:
    void _onApproval(const QVariantMap& data);
    void _setSending(bool sending);

    DB& _db;
    InvoiceScreenServices _services;
    QLineEdit* _phone = nullptr;
    QLineEdit* _name = nullptr;
    QLineEdit* _address = nullptr;
    CustomerActionButton* _button = nullptr;
    bool _sending = false;
    QString _sentPhone;  // kept past a time-out: a late approval is still this sheet's
    ServerAnswerWait* _wait = nullptr;  // the new customer's wait for its echo
    BusSubscription _approval;
};
