#pragma once

#include "bus/safe_background_service.h"
#include "models/product_check_model.h"
#include "models/raw_material_rules.h"
#include "models/store_init_product.h"
#include "models/store_provider.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class BusyIndicator;
class ConnectingState;
class DB;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ServerAnswerWait;
class SuggestionList;

// The purchase invoice of raw materials from a supplier: the materials bought with quantity and
// unit price, the supplier's invoice number, the supplier and, behind a switch, a cheque or debt.
// It writes nothing itself: it sends "addInitFactorCheck" and closes with {"newCount": ...} when
// the answer to its own purchase arrives; with no answer in time it says so and is ready again.
class AddNewStoreInitFactor : public QWidget {
    Q_OBJECT
public:
    explicit AddNewStoreInitFactor(DB& db, ConnectingState* connection = nullptr,
                                   QWidget* parent = nullptr);

    // Reads every supplier and raw material (on opening and after a material was defined here).
    void getData();
    QList<StoreInitProduct> filterProducts(const QString& query) const;
    QList<StoreProvider> filterProviders(const QString& query) const;
    void onSelectProduct(const StoreInitProduct& material);
    void onSelectProvider(const StoreProvider& provider);
    void removeLine(int index);
    void stepLine(int index, int delta);
    void setLineCount(int index, double count);
    void setLinePrice(int index, qint64 price);
    void updateFactor();
    // The due date as the picker hands it over.
    void setDueDate(const QDate& date);
    void save();
    // The message of the first held field (a line's quantity or price, the cheque's amount),
    // or nothing: what the save asks before it goes.
    std::optional<QString> heldEntry() const;
    // The title bar's "+": behind the add-product right.
    void openAddMaterial();

    const QList<ProductCheckModel>& lines() const { return _lines; }
    const QList<StoreInitProduct>& materials() const { return _materials; }
    const QList<StoreProvider>& providers() const { return _providers; }
    qint64 selectedProviderId() const { return _selectedProviderId; }
    qint64 total() const { return _totals.total; }
    double totalQuantity() const { return _totals.quantity; }
    QString storedDueDate() const { return _storedDueDate; }
    bool isBusy() const { return _busy; }

    QLineEdit* productSearch() const { return _productSearch; }
    QLineEdit* factorCodeField() const { return _factorCode; }
    QLineEdit* providerField() const { return _providerField; }
    QCheckBox* chequeSwitch() const { return _chequeSwitch; }
    QLineEdit* checkSerialField() const { return _checkSerial; }
    QLineEdit* checkPriceField() const { return _checkPrice; }
    QLineEdit* dueDateField() const { return _dueDate; }
    QLineEdit* descriptionField() const { return _description; }
    QPushButton* saveButton() const { return _saveButton; }
    SuggestionList* productPicker() const { return _productPicker; }
    SuggestionList* providerPicker() const { return _providerPicker; }
    // The quantity and price fields of the lines, in line order (a stepper line has no field).
    const QList<QLineEdit*>& countFields() const { return _countFields; }
    const QList<QLineEdit*>& priceFields() const { return _priceFields; }

    static QDate firstDueDate();
    static QDate lastDueDate();

protected:
    void mousePressEvent(class QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _rebuildLines();
    void _keepHold(QLineEdit* field, int index, std::optional<QString> ProductCheckModel::*hold);
    QWidget* _lineBox(int index);
    QWidget* _materialRow(const StoreInitProduct& material);
    QWidget* _providerRow(const StoreProvider& provider);
    void _refreshTotals();
    void _setBusy(bool busy);
    void _onAnswer(const QVariantMap& event);
    qint64 _namedProviderId(const QString& name) const;

    DB& _db;
    QPointer<ConnectingState> _connection;
    QList<StoreInitProduct> _materials;
    QList<StoreInitProduct> _filteredMaterials;
    QList<StoreProvider> _providers;
    QList<StoreProvider> _filteredProviders;
    QList<ProductCheckModel> _lines;
    qint64 _selectedProviderId = 0;
    QString _storedDueDate;
    rawmaterial::PurchaseTotals _totals;
    bool _busy = false;
    bool _saving = false;
    std::optional<rawmaterial::PurchaseMessage> _sent;
    std::optional<QString> _checkPriceHold;
    BusSubscription _answer;
    ServerAnswerWait* _wait;  // the purchase's wait for its answer

    QLineEdit* _productSearch = nullptr;
    SuggestionList* _productPicker = nullptr;
    QLabel* _linesBadge = nullptr;
    QVBoxLayout* _linesBox = nullptr;
    QLineEdit* _factorCode = nullptr;
    QLineEdit* _providerField = nullptr;
    SuggestionList* _providerPicker = nullptr;
    QCheckBox* _chequeSwitch = nullptr;
    QWidget* _chequeFields = nullptr;
    QLineEdit* _checkSerial = nullptr;
    QLineEdit* _checkPrice = nullptr;
    QLineEdit* _dueDate = nullptr;
    QLineEdit* _description = nullptr;
    QLabel* _totalQuantityLabel = nullptr;
    QLabel* _totalLabel = nullptr;
    QPushButton* _saveButton = nullptr;
    BusyIndicator* _busyIndicator = nullptr;
    QList<QLabel*> _lineTotals;
    QList<QLineEdit*> _countFields;
    QList<QLineEdit*> _priceFields;
};
