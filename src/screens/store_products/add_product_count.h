#pragma once

#include "bus/safe_background_service.h"
#include "screens/store_products/product_sheet_ports.h"

#include <QWidget>

class BusyButton;
class DB;
class QLabel;
class QLineEdit;
class ServerAnswerWait;

// Adds units to one product's stock and sets its new purchase and sale prices in the same
// change ("editStoreProductCount", "add"). Closes without a value once this product's change
// has been applied here; the opener re-reads the product. With no answer in time it says so and
// is ready again.
class AddProductCount : public QWidget {
    Q_OBJECT
public:
    AddProductCount(DB& db, qint64 productId, const QString& name, const QString& unit,
                    double count, qint64 salePrice, qint64 productionPrice,
                    ProductSheetPorts ports = {}, QWidget* parent = nullptr);

    void submit();
    void closeWithoutValue();
    bool isWaiting() const { return _waiting; }
    double resultingStock() const { return _resulting; }
    QLineEdit* amountField() const { return _amount; }
    QLineEdit* productionPriceField() const { return _productionPrice; }
    QLineEdit* salePriceField() const { return _salePrice; }
    QLabel* resultLine() const { return _result; }

private:
    void _onAmountEdited();
    void _onApplied(const QVariantMap& payload);

    qint64 _productId = 0;
    QString _unit;
    double _current = 0;
    double _resulting = 0;
    ProductSheetPorts _ports;
    BusSubscription _subscription;
    QLineEdit* _amount = nullptr;
    QLineEdit* _productionPrice = nullptr;
    QLineEdit* _salePrice = nullptr;
    QLabel* _result = nullptr;
    BusyButton* _button = nullptr;
    bool _waiting = false;
    ServerAnswerWait* _wait;  // the change's wait for its answer
};
