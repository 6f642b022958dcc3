/*
 * Declares a Qt form that keeps its purchase lines, chosen supplier id and due date as data of its
 * own, apart from the input widgets. The user's actions are public methods standing beside the
 * accessors, so the form can be driven and inspected without mouse or keyboard events. Storage and
 * surroundings come in through a DB reference and a PurchasePorts value, while a ServerAnswerWait
 * and a set of bus subscriptions are held for the reply.
 */
#pragma once

#include "bus/safe_background_service.h"
#include "models/product_check_model.h"
#include "models/store_check.h"
#include "models/store_products.h"
#include "models/store_provider.h"
#include "screens/store_products/purchase_ports.h"

#include <QWidget>

#include <vector>

class DB;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ServerAnswerWait;
class SuggestionList;

// The edit sheet of a product purchase (up to seven days old): supplier, invoice number, lines
// and the cheque or debt, sent as "editFactorCheck". It closes when the server has applied the
// edit of this purchase.
class EditCheck : public QWidget {
    Q_OBJECT
public:
    // `record` is the detail's display copy (dates as Jalali texts).
    EditCheck(DB& db, const StoreCheck& record, PurchasePorts ports = {},
              QWidget* parent = nullptr);

    static const QStringList& possibleFormats();

    // These hand out references into the form, not copies: a held one shows later edits and
    // dangles once the form is destroyed. Copy the list to compare it before and after a change.
    const QList<ProductCheckModel>& lines() const { return _lines; }
    const QList<StoreProducts>& candidates() const { return _candidates; }
    qint64 chosenProviderId() const { return _chosenProviderId; }
    const QString& dueJalali() const { return _dueJalali; }
    bool sending() const { return _sending; }

    QLineEdit* searchField() const { return _search; }
    QLineEdit* providerField() const { return _provider; }
    QLineEdit* factorCodeField() const { return _factorCode; }
    QCheckBox* checkSwitch() const { return _checkSwitch; }
    QLineEdit* checkSerialField() const { return _checkSerial; }
    QLineEdit* checkPriceField() const { return _checkPrice; }
    QLineEdit* dueDateField() const { return _dueDisplay; }
    QLineEdit* checkDescriptionField() const { return _checkDescription; }
    QPushButton* submitButton() const { return _submit; }
    QLineEdit* quantityBox(int line) const;

    void getData();
    void chooseProduct(const StoreProducts& product);
    void chooseProvider(const StoreProvider& provider);
    void scanBarcode();
    void pressPlus(int line);
    void pressMinus(int line);
    void pressDelete(int line);
    // Both prices are plain qint64 values, so swapping them compiles silently; buy comes first.
    void setLinePrices(int line, qint64 buy, qint64 sale);
    // The switch as the user flips it (refused on a paid purchase).
    void flipCheckSwitch(bool on);
    // Takes a Gregorian date, whereas dueJalali() returns Jalali text; the two are not
    // interchangeable.
    void setDueDate(const QDate& gregorian);
    void submit();

protected:
    // Qt calls this only for objects on which this form was installed as an event filter;
    // returning true keeps the event from its target.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Holds plain pointers and deletes nothing itself. Both input pointers start null, so test the
    // one needed before using it.
    struct LineWidgets {
        QWidget* card = nullptr;
        QLineEdit* quantity = nullptr;  // kilo lines
        QLabel* count = nullptr;        // stepper lines
    };
    void _build();
    QWidget* _buildSearchSection();
    QWidget* _buildProviderSection();
    QWidget* _buildCheckDetailsSection();
    static constexpr size_t kCardBatch = 12;
    void _rebuildLines();
    // The generation comes as an argument while the form keeps `_generation`, so a call made for
    // an earlier list can be told from a current one.
    void _buildMoreCards(int generation);
    void _syncLines();
    void _appendCard(int index);
    void _cardForNewLine();
    void _refreshLine(int index);
    void _refreshCheckFields();
    int _lineOfCard(QObject* sender) const;
    void _onFinal(const QVariantMap& data);
    QList<StoreProducts> _heldProducts() const;
    void _addLine(const StoreProducts& product, qint64 newSerial);

    // Held by reference, so the database must outlive the form.
    DB& _db;
    PurchasePorts _ports;
    StoreCheck _record;
    QList<ProductCheckModel> _lines;
    std::vector<LineWidgets> _lineWidgets;
    QList<StoreProvider> _providers;
    QList<StoreProvider> _shownProviders;
    QList<StoreProducts> _candidates;
    QList<StoreProducts> _shownProducts;
    qint64 _chosenProviderId = 0;
    QString _dueJalali;
    bool _sending = false;
    // Has no default value, unlike the widget pointers below, so the constructor must set it.
    ServerAnswerWait* _wait;  // the edit's wait for its answer
    std::vector<BusSubscription> _subscriptions;

    QLineEdit* _search = nullptr;
    SuggestionList* _productSuggestions = nullptr;
    QLineEdit* _provider = nullptr;
    SuggestionList* _providerSuggestions = nullptr;
    QLineEdit* _factorCode = nullptr;
    QLabel* _countChip = nullptr;
    QVBoxLayout* _linesBox = nullptr;
    QLabel* _emptyLabel = nullptr;
    int _generation = 0;
    QCheckBox* _checkSwitch = nullptr;
    QWidget* _checkFields = nullptr;
    QLineEdit* _checkSerial = nullptr;
    QLineEdit* _checkPrice = nullptr;
    QLineEdit* _dueDisplay = nullptr;
    QLineEdit* _checkDescription = nullptr;
    QPushButton* _submit = nullptr;
};

// Opens the edit sheet 0.9 of the window high.
void openEditCheck(DB& db, QWidget* context, const StoreCheck& record);
