#pragma once

#include "bus/safe_background_service.h"
#include "models/product_check_model.h"
#include "models/store_products.h"
#include "models/store_provider.h"
#include "screens/store_products/purchase_ports.h"
#include "services/purchase_invoice.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

class DB;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ServerAnswerWait;
class SuggestionList;

// The purchase invoice entry: products found by name, barcode reader or camera, their
// quantities and new prices, the supplier and invoice number, an optional cheque or payment,
// and the send. After the send it waits for its own purchase to come back, then closes; with no
// answer in time it says so and is ready again.
class AddNewStoreFactor : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchDelayMs = 350;

    AddNewStoreFactor(DB& db, const QString& initialProviderName, qint64 initialProviderId,
                      PurchasePorts ports = {}, QWidget* parent = nullptr);
    ~AddNewStoreFactor() override;

    static const QStringList& possibleFormats();

    const QList<ProductCheckModel>& lines() const { return _lines; }
    const purchase::Totals& totals() const { return _totals; }
    const QList<StoreProducts>& candidates() const { return _candidates; }
    bool searchPending() const { return _searchTimer.isActive(); }
    bool sending() const { return _sending; }
    bool serialUpdaterShown() const { return _serialUpdaterShown; }
    qint64 selectedProviderId() const { return _selectedProviderId; }
    const QString& keyBuffer() const { return _keys.text(); }

    QLineEdit* searchField() const { return _search; }
    QLineEdit* providerField() const { return _provider; }
    QLineEdit* factorCodeField() const { return _factorCode; }
    QLineEdit* checkSerialField() const { return _checkSerial; }
    QLineEdit* checkPriceField() const { return _checkPrice; }
    QLineEdit* dueDateField() const { return _dueDisplay; }
    QLineEdit* checkDescriptionField() const { return _checkDescription; }
    QCheckBox* checkSwitch() const { return _checkSwitch; }
    QCheckBox* serialBox() const { return _serialBox; }
    QWidget* serialUpdater() const { return _serialUpdater; }
    QPushButton* submitButton() const { return _submit; }
    QLabel* summaryValue(int row) const { return _summaryValues.value(row); }
    QLineEdit* quantityBox(int line) const;
    QLineEdit* buyPriceBox(int line) const;
    QLineEdit* salePriceBox(int line) const;
    QLabel* stockChip(int line) const;

    // What a user does, named so tests act as a user does.
    void addProductToFactor(const StoreProducts& product);
    void handleKeyLabel(const QString& label);
    void scanBarcode();
    void pressPlus(int line);
    void pressMinus(int line);
    void pressDelete(int line);
    void chooseProvider(const StoreProvider& provider);
    void setHasCheck(bool on);
    void setDueDate(const QDate& gregorian);
    void pressNewProduct();
    void submitFactor();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct LineWidgets {
        QWidget* card = nullptr;
        QLabel* position = nullptr;
        QLabel* stock = nullptr;
        QLineEdit* quantity = nullptr;
        QLineEdit* buy = nullptr;
        QLineEdit* sale = nullptr;
    };

    void _build();
    QWidget* _buildSearchBar();
    QWidget* _buildSerialUpdater();
    QWidget* _buildFactorDetails();
    QWidget* _buildCheckSection();
    QWidget* _buildFactorSummary();
    QWidget* _buildProductCard(int index);
    void _syncLines();
    void _insertCard(int index);
    void _removeCard(int index);
    void _refreshLine(int index);
    void _updateFactor();
    void _runSearch();
    void _getData();
    void _onAddCheckApprove(const QVariantMap& data);
    int _lineOf(qint64 productId) const;
    int _lineOfCard(QObject* sender) const;
    QList<StoreProducts> _heldProducts() const;
    void _placeSubmit();

    DB& _db;
    PurchasePorts _ports;
    qint64 _initialProviderId = 0;
    bool _sending = false;
    bool _serialUpdaterShown = false;
    QList<StoreProvider> _providers;
    QList<ProductCheckModel> _lines;
    std::vector<LineWidgets> _lineWidgets;
    QList<StoreProducts> _candidates;
    QList<StoreProducts> _shownSuggestions;
    QList<StoreProvider> _shownProviders;
    purchase::Totals _totals;
    qint64 _selectedProviderId = 0;
    QString _dueGregorian;
    QTimer _searchTimer;
    purchase::BarcodeKeyBuffer _keys;
    // What was sent, to know the purchase when it comes back.
    QString _sentFactorCode;
    qint64 _sentProviderId = -1;
    QList<ProductCheckModel> _sentLines;
    std::vector<BusSubscription> _subscriptions;
    ServerAnswerWait* _wait;  // the purchase's wait for its echo

    QScrollArea* _scroll = nullptr;
    QLineEdit* _search = nullptr;
    SuggestionList* _productSuggestions = nullptr;
    SuggestionList* _providerSuggestions = nullptr;
    QWidget* _serialUpdater = nullptr;
    QCheckBox* _serialBox = nullptr;
    QVBoxLayout* _linesBox = nullptr;
    QWidget* _emptyState = nullptr;
    QLabel* _linesTitle = nullptr;
    QLineEdit* _factorCode = nullptr;
    QLineEdit* _provider = nullptr;
    QCheckBox* _checkSwitch = nullptr;
    QLabel* _checkIcon = nullptr;
    QWidget* _checkFields = nullptr;
    QLineEdit* _checkSerial = nullptr;
    QLineEdit* _checkPrice = nullptr;
    QLineEdit* _dueDisplay = nullptr;
    QLineEdit* _checkDescription = nullptr;
    QList<QLabel*> _summaryValues;
    QPushButton* _submit = nullptr;
};

// Opens the purchase entry when this device may enter purchases (the Settings flag
// addPurchaseOrder); otherwise shows the standard refusal. As a sheet 0.95 of the window high
// (from a supplier, `closed` runs when it closes) or as a page pushed on the window's navigator
// (from the dashboard). False when refused.
bool openAddNewStoreFactor(DB& db, QWidget* context, const QString& providerName, qint64 providerId,
                           std::function<void(const QVariant&)> closed = {}, bool asPage = false);
