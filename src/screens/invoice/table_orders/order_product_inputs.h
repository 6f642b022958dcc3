#pragma once

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

#include "components/show_message.h"
#include "models/store_products.h"
#include "screens/invoice/table_orders/table_order_services.h"
#include "services/order_entry.h"

class DB;
class QFrame;
class QLineEdit;
class QListWidget;
class QToolButton;
class TableCart;
#include "screens/invoice/counter/voice_listening_dialog.h"

// The product input row of the two table order sheets: the camera scan, catalogue and search
// inputs, and the sheet's scanner keys (a scanner types like a keyboard and ends with Enter).
// Every input adds cart lines and then calls `linesChanged` so the sheet redraws its lines.
class OrderProductInputs : public QWidget {
    Q_OBJECT
public:
    // Reads a code the shared list lacks from the database (the new-order sheet only).
    using CodeLookup = std::function<std::optional<StoreProducts>(const QString& code)>;

    OrderProductInputs(DB& db, OrderSheet sheetKind, TableCart& cart,
                       const TableOrderServices& services, QWidget* sheet,
                       std::function<void()> linesChanged, CodeLookup lookup = {},
                       QWidget* parent = nullptr);
    ~OrderProductInputs() override;

    QLineEdit* searchField() const { return _searchField; }
    QToolButton* cameraButton() const { return _cameraButton; }
    QToolButton* catalogueButton() const { return _catalogueButton; }
    QToolButton* micButton() const { return _micButton; }
    VoiceListeningDialog* voiceDialog() const { return _voiceDialog; }
    const OrderKeyBuffer& keyBuffer() const { return _keys; }
    const QList<StoreProducts>& productSuggestions() const { return _productSuggestions; }
    bool overlayShown() const;
    QListWidget* suggestionList() const { return _list; }

    // Looks a finished code up and adds it (what Enter does).
    void lookUpCode(const QString& code);
    // The search itself (what the timer runs).
    void runSearch(const QString& text);
    // Tapping a suggestion row.
    void chooseSuggestion(int row);
    void openCatalogue();
    // The picker's result: every product not yet in the cart, by product.
    void addCatalogueResult(const QVariant& result);
    void scanWithCamera();
    // The microphone: opens the listening dialog over the given products; its final words go
    // to _parseAndAddProducts with the same products.
    void _listen(const QList<StoreProducts>& products);
    // A dictated list into the cart, one message per phrase, then the totals.
    void _parseAndAddProducts(const QString& heard, const QList<StoreProducts>& products);
    // The listening dialog's delays (tests move the time on themselves).
    void setVoiceScheduler(std::function<void(QWidget*, int, std::function<void()>)> schedule) {
        _voiceSchedule = std::move(schedule);
    }

    void _showOverlay();
    void _removeOverlay();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QList<StoreProducts>& _shared() const;
    void _notify(MessageType type, const QString& text, int seconds);
    void _onSearchTextChanged(const QString& text);
    void _placeOverlay();

    DB& _db;
    OrderSheet _sheetKind;
    TableCart& _cart;
    TableOrderServices _services;
    QPointer<QWidget> _sheet;
    std::function<void()> _linesChanged;
    CodeLookup _lookup;

    OrderKeyBuffer _keys;
    ProductCodeIndex _codes;
    QList<StoreProducts> _productSuggestions;
    QTimer _productSearchTimer;
    QString _pendingSearch;

    QToolButton* _cameraButton = nullptr;
    QToolButton* _catalogueButton = nullptr;
    QToolButton* _micButton = nullptr;
    QPointer<VoiceListeningDialog> _voiceDialog;
    std::function<void(QWidget*, int, std::function<void()>)> _voiceSchedule;
    QLineEdit* _searchField = nullptr;
    QPointer<QFrame> _productOverlay;
    QListWidget* _list = nullptr;
};
