#pragma once

#include "bus/safe_background_service.h"
#include "screens/store_products/product_sheet_ports.h"

#include <QWidget>

class BusyButton;
class DB;
class QPushButton;
class ServerAnswerWait;

// The card a serial sticker is printed from (black on white in both themes).
class BarcodeCard : public QWidget {
public:
    BarcodeCard(const QString& name, const QString& serial, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _name;
    QString _serial;
};

// Shows a product's generated serial as a Code 128 card, assigns it through the server
// ("updateProductSerial") and saves the card as "<name>_barcode.png" in the downloads folder.
// Closes with {"editSerial": true} once this product's serial has been applied here; with no
// answer in time it says so and is ready again.
class SerialGenerator : public QWidget {
    Q_OBJECT
public:
    SerialGenerator(DB& db, const QString& serial, bool hasSerial, qint64 productId,
                    const QString& name, ProductSheetPorts ports = {}, QWidget* parent = nullptr);

    void saveSerial();
    void exportBarcodeAsImage();
    void closeWithoutValue();
    bool isSaving() const { return _saving; }
    QString serial() const { return _serial; }
    QPushButton* saveButton() const;
    QPushButton* exportButton() const;
    BarcodeCard* card() const { return _card; }

private:
    void _onApplied(const QVariantMap& payload);

    QString _serial;
    bool _hasSerial = false;
    qint64 _productId = 0;
    QString _name;
    ProductSheetPorts _ports;
    BusSubscription _subscription;
    BarcodeCard* _card = nullptr;
    BusyButton* _save = nullptr;
    BusyButton* _export = nullptr;
    bool _saving = false;
    ServerAnswerWait* _wait;  // the serial's wait for its answer
};
