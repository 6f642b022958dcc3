#pragma once

#include "bus/safe_background_service.h"
#include "screens/store_products/product_sheet_ports.h"

#include <QWidget>

class BusyButton;
class DB;
class QPushButton;
class ServerAnswerWait;

// Confirms deleting one product: sends "deleteStoreProduct" and closes with
// {"type": "delete", "productId"} once this product's deletion has been applied here. With no
// answer in time it says so and is ready again.
class DeleteStoreProductAlert : public QWidget {
    Q_OBJECT
public:
    DeleteStoreProductAlert(DB& db, qint64 productId, ProductSheetPorts ports = {},
                            QWidget* parent = nullptr);

    void press();
    void closeWithoutValue();
    bool isSending() const { return _sending; }
    QPushButton* deleteButton() const;

private:
    void _onDeleted(const QVariantMap& payload);

    qint64 _productId = 0;
    ProductSheetPorts _ports;
    BusSubscription _subscription;
    BusyButton* _button = nullptr;
    bool _sending = false;
    ServerAnswerWait* _wait;  // the deletion's wait for its answer
};
