#pragma once

#include "bus/safe_background_service.h"
#include "screens/store_products/purchase_ports.h"

#include <QWidget>

class DB;
class QLineEdit;
class QPushButton;
class ServerAnswerWait;

// Creates a supplier from its name: sends "addProvider" and closes when the server's broadcast
// of that very supplier (the name it sent) has been stored on this device. With no answer within
// the time-out it is ready again, with words; the user can always close its sheet.
class AddNewStoreProvider : public QWidget {
    Q_OBJECT
public:
    explicit AddNewStoreProvider(DB& db, PurchasePorts ports = {}, QWidget* parent = nullptr);

    bool sending() const { return _sending; }
    QLineEdit* nameField() const { return _name; }
    QPushButton* submitButton() const { return _submit; }
    void submit();

private:
    void _onApproved(const QVariantMap& data);
    void _setSending(bool sending);

    DB& _db;
    PurchasePorts _ports;
    bool _sending = false;
    QString _sentName;
    ServerAnswerWait* _wait;  // the new supplier's wait for its answer
    BusSubscription _subscription;
    QLineEdit* _name = nullptr;
    QPushButton* _submit = nullptr;
};
