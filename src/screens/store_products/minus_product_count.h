#pragma once

#include "bus/safe_background_service.h"
#include "screens/store_products/product_sheet_ports.h"

#include <QWidget>

#include <vector>

class BusyButton;
class DB;
class QCheckBox;
class QLabel;
class QLineEdit;
class ServerAnswerWait;

// Takes units off one product's stock, optionally booked as a current expense
// ("editStoreProductCount", "min"). Closes with {"count": the new stock} once this product's
// change has been applied here. The stock it shows follows the stored one while it is open (a
// sale on another device lowers it), and its submit takes the amount through the product
// stock's door (ProductStore::checkStockTake) against the stock stored at that moment: beyond
// it nothing is sent and no expense is booked. With no answer in time it says so and is ready
// again.
class MinusProductCount : public QWidget {
    Q_OBJECT
public:
    MinusProductCount(DB& db, qint64 productId, const QString& name, double count,
                      qint64 productionPrice, ProductSheetPorts ports = {},
                      QWidget* parent = nullptr);

    void submit();
    void toggleExpense();
    void closeWithoutValue();
    bool isWaiting() const { return _waiting; }
    bool booksExpense() const { return _expense; }
    double remainingStock() const { return _remaining; }
    qint64 expenseAmount() const { return _expenseAmount; }
    QLineEdit* amountField() const { return _amount; }
    QLabel* remainingLine() const { return _remainingLine; }
    QLabel* expenseLine() const { return _expenseLine; }
    QCheckBox* expenseBox() const { return _expenseBox; }

private:
    void _onAmountEdited(bool typed);
    void _refresh();
    void _onApplied(const QVariantMap& payload);
    // Reads the stock stored now into the shown figures; false when it could not be read.
    void _followStoredStock();
    static QString _aboveStockText();

    DB& _db;
    qint64 _productId = 0;
    double _current = 0;
    qint64 _productionPrice = 0;
    double _remaining = 0;
    qint64 _expenseAmount = 0;
    bool _expense = false;
    ProductSheetPorts _ports;
    BusSubscription _subscription;
    std::vector<BusSubscription> _stockSubscriptions;
    QLineEdit* _amount = nullptr;
    QLabel* _remainingLine = nullptr;
    QCheckBox* _expenseBox = nullptr;
    QLabel* _expenseLine = nullptr;
    BusyButton* _button = nullptr;
    bool _waiting = false;
    ServerAnswerWait* _wait;  // the change's wait for its answer
};
