#pragma once

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include "models/store_products.h"

class QAction;
class CustomModalBottomSheet;
class CustomerCard;
class DB;
class InvoiceLineCard;
class QToolButton;
class QCheckBox;
class QLabel;
class QLineEdit;
#include <QListWidget>
class QVBoxLayout;
class SearchedBarcodeState;

// The counter's invoice panel: the product search, the cart with one card per line, the customer
// fields, the discount and payment card and the summary. It keeps no data of its own: it shows
// the counter state and hands every edit to it.
class InvoicePanel : public QScrollArea {
    Q_OBJECT
public:
    InvoicePanel(DB& db, SearchedBarcodeState& state, QWidget* parent = nullptr);

    // A product search hit as listed: the name, then its whole stock and unit in brackets.
    static QString searchHitText(const StoreProducts& product);

    // Shows the state as it is now; line cards are rebuilt only when the lines changed.
    void refresh();

    QLineEdit* productSearchField() const { return _search; }
    QLineEdit* offField() const { return _offField; }
    QLineEdit* cashPaidField() const { return _cashField; }
    QLineEdit* customerPhoneField() const { return _phoneField; }
    QLineEdit* customerNameField() const { return _nameField; }
    QCheckBox* creditSwitch() const { return _credit; }
    QLabel* totalCountLabel() const { return _totalCount; }
    QList<InvoiceLineCard*> lineCards() const { return _cards; }
    QListWidget* searchHits() const { return _hits; }
    const QList<StoreProducts>& productSearchResults() const { return _productSearchResults; }

    CustomerCard* customerCard() const { return _customerCard; }
    QToolButton* pickerButton() const { return _pickerButton; }
    // The microphone at the end of the product search field.
    QAction* micAction() const { return _micAction; }
    // Opens the catalogue picker; its picked products are added to the invoice.
    CustomModalBottomSheet* openPicker();

    // Runs the waiting search now (tests; the field waits 250 ms after the last keystroke).
    void runSearchNow();
    void chooseHit(int index);
    void _showOverlay();
    void _removeOverlay();

signals:
    // The microphone was tapped: voice entry over the shared product list.
    void voiceRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* _card(const QString& title, QVBoxLayout** body);
    // Places a card for every line from the first that changed; returns them, not yet shown.
    QList<InvoiceLineCard*> _rebuildLines();
    void _refreshFigures();

    DB& _db;
    SearchedBarcodeState& _state;
    QLineEdit* _search = nullptr;
    QTimer _productSearchDebounce;
    QList<StoreProducts> _productSearchResults;
    QPointer<QListWidget> _hits;

    QWidget* _lowerCards = nullptr;
    QLabel* _countBadge = nullptr;
    QLabel* _cartTitle = nullptr;
    QWidget* _emptyNote = nullptr;
    QVBoxLayout* _linesBox = nullptr;
    QList<InvoiceLineCard*> _cards;
    // Hidden cards kept for the next lines, at most kSpareCards.
    static constexpr int kSpareCards = 8;
    QList<InvoiceLineCard*> _spareCards;
    QList<qint64> _cardIds;

    CustomerCard* _customerCard = nullptr;
    QToolButton* _pickerButton = nullptr;
    QAction* _micAction = nullptr;
    QLineEdit* _phoneField = nullptr;
    QLineEdit* _nameField = nullptr;

    QLineEdit* _offField = nullptr;
    QLabel* _offWords = nullptr;
    QCheckBox* _credit = nullptr;
    QWidget* _creditBox = nullptr;
    QLineEdit* _cashField = nullptr;
    QLabel* _cashWords = nullptr;
    QLabel* _remainingWords = nullptr;

    QLabel* _totalCount = nullptr;
    QLabel* _total = nullptr;
    QLabel* _totalWords = nullptr;
    QLabel* _offSummary = nullptr;
    QLabel* _clubRowLabel = nullptr;
    QLabel* _clubSummary = nullptr;
    QLabel* _payable = nullptr;
    QLabel* _payableWords = nullptr;
};
