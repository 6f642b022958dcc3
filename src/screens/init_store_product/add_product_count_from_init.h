#pragma once

#include "bus/safe_background_service.h"
#include "models/store_init_product.h"
#include "models/store_products.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class BusyIndicator;
class ConnectingState;
class DB;
class DecimalField;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ServerAnswerWait;

// Production from a formula: how many units of a sale product to make out of its raw materials,
// at what sale price, with the unit cost, the production cost and the expected profit. It writes
// nothing: it sends "editStoreProductCountByFormula" and closes with {"count": N} when the answer
// to its own request arrives. The materials' stock it shows follows the stored one while it is
// open, and its apply takes the materials through the raw-material door
// (RawMaterialStore::checkMaterialTake) against the stock stored at that moment. With no answer
// in time it says so and is ready again.
class AddProductCountFromInit : public QWidget {
    Q_OBJECT
public:
    AddProductCountFromInit(DB& db, qint64 productId, ConnectingState* connection = nullptr,
                            QWidget* parent = nullptr);

    void getData();
    void calculateInvoice();
    void setCount(double count);
    void stepCount(int delta);
    // The button "اعمال افزایش موجودی".
    void apply();

    bool hasFormula() const { return _hasFormula; }
    bool isLoading() const { return _loading; }
    bool isSubmitting() const { return _submitting; }
    const QList<StoreInitProduct>& lines() const { return _lines; }
    qint64 unitCost() const { return _unitCost; }
    double count() const { return _count; }
    qint64 productionCost() const { return _productionCost; }
    qint64 saleProfit() const { return _saleProfit; }
    const std::optional<StoreProducts>& product() const { return _product; }

    QLineEdit* priceField() const { return _price; }
    DecimalField* countField() const { return _countField; }
    QPushButton* applyButton() const { return _apply; }

private:
    void _buildReady();
    void _setSubmitting(bool submitting);
    void _onApproved(const QVariantMap& event);
    // Gives the lines (and their cards) the stock stored now, as `take` read it.
    void _showStock(const QHash<qint64, double>& stock);
    // Reads the materials' stock stored now into the lines.
    void _followStoredStock();
    QString _countText() const;

    DB& _db;
    qint64 _productId;
    QPointer<ConnectingState> _connection;
    std::optional<StoreProducts> _product;
    QList<StoreInitProduct> _lines;
    qint64 _unitCost = 0;
    double _count = 0.0;
    qint64 _productionCost = 0;
    qint64 _saleProfit = 0;
    bool _loading = true;
    bool _hasFormula = true;
    bool _submitting = false;
    double _sentCount = 0.0;
    QList<StoreInitProduct> _sentLines;
    BusSubscription _approval;
    std::vector<BusSubscription> _stockSubscriptions;
    QList<QLabel*> _stockLabels;  // each line's "موجودی انبار", in line order

    QVBoxLayout* _body = nullptr;
    QLineEdit* _price = nullptr;
    DecimalField* _countField = nullptr;
    QLabel* _stepperValue = nullptr;
    QLabel* _summaryCount = nullptr;
    QLabel* _summaryCost = nullptr;
    QLabel* _summaryProfit = nullptr;
    QPushButton* _apply = nullptr;
    BusyIndicator* _busy = nullptr;
    ServerAnswerWait* _wait;  // the production's wait for its answer
};

// Opens the production sheet for a product as a bottom sheet 0.86 of the window tall; `done` gets
// the number of units made once the production was applied, or none when the sheet was closed.
void openAddProductCountFromInit(DB& db, QWidget* context, qint64 productId,
                                 std::function<void(std::optional<double> count)> done);
