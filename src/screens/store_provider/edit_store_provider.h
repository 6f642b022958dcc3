#pragma once

#include "bus/safe_background_service.h"
#include "screens/store_products/purchase_ports.h"

#include <QWidget>

class DB;
class QLineEdit;
class QPushButton;
class ServerAnswerWait;

// Renames a supplier: sends "updateProviderName" and closes, with {"newName", "providerId"}, on
// the broadcast of the rename of this supplier. With no answer within the time-out it is ready
// again, with words; the user can always close its sheet.
class EditStoreProvider : public QWidget {
    Q_OBJECT
public:
    EditStoreProvider(DB& db, const QString& currentName, qint64 providerId,
                      PurchasePorts ports = {}, QWidget* parent = nullptr);

    bool waiting() const { return _waiting; }
    QLineEdit* nameField() const { return _name; }
    QPushButton* submitButton() const { return _submit; }
    void submit();

private:
    void _onRenamed(const QVariantMap& data);

    PurchasePorts _ports;
    qint64 _providerId = 0;
    bool _waiting = false;
    ServerAnswerWait* _wait;  // the rename's wait for its answer
    BusSubscription _subscription;
    QLineEdit* _name = nullptr;
    QPushButton* _submit = nullptr;
};

// Opens the rename form as a sheet 0.7 of the window high; `closed` gets its result.
void openEditStoreProvider(DB& db, QWidget* context, const QString& currentName, qint64 providerId,
                           std::function<void(const QVariant&)> closed);
