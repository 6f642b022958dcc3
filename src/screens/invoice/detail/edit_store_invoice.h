#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "bus/safe_background_service.h"
#include "components/show_message.h"
#include "models/store_main_invoice.h"
#include "screens/invoice/detail/edit_invoice_cart.h"
#include "screens/invoice/detail/invoice_cards.h"

class DB;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ServerAnswerWait;
class SuggestionList;

// Changes a registered sale after the fact: counts and weights, previous prices per line, lines
// removed and products added, the invoice discount and, on a credit sale, the cash part. Sends
// "editMainOrder" and closes with the values the server's echo for this invoice carries.
class EditStoreInvoice : public QWidget {
    Q_OBJECT
public:
    EditStoreInvoice(DB& db, const StoreMainInvoice& invoice,
                     const InvoiceScreenServices& services = {}, QWidget* parent = nullptr);

    const EditInvoiceCart& cart() const { return _cart; }
    EditInvoiceCart& cart() { return _cart; }
    bool isLoading() const { return _isLoading; }

    // The bottom button.
    void submit();
    // The message of the first held field (a line's weight, the discount, the cash part), or
    // nothing: what the submit asks before it goes.
    std::optional<QString> heldEntry() const;
    // Takes a catalogue product into the cart (a pick from the search list).
    void addProduct(const StoreProducts& product);
    // The typed texts, as the fields report them.
    void setDiscountText(const QString& text);
    void setCashText(const QString& text);
    void setWeightText(int index, const QString& text);
    void plus(int index);
    void minus(int index);
    void removeProduct(qint64 id);
    // The products of the shared list that match the typed text.
    QList<StoreProducts> getSuggestions(const QString& pattern) const;

signals:
    void finished(const QVariant& result);

private:
    void getData();
    void _onApproved(const QVariantMap& data);
    // The sale was deleted (here or on another device): nothing is left to edit.
    void _onDeleted(const QVariantMap& data);
    void _closeAsDeleted(bool tell);
    // Gives the lines the stock stored now; false when one could not be read.
    bool _readStockNow();
    // A product's stock changed (a broadcast, a sale here): its line shows the stored figure.
    void _followStock(const QVariantMap& data);
    void _notify(MessageType type, const QString& text, int seconds);
    // An amount field's text beyond the largest amount: refused with a message and the field
    // set back to `kept`. True when it was refused.
    bool _refusedBeyondBound(QLineEdit* field, const QString& text, const QString& kept);
    void _rebuildLines();
    void _refreshTotals();
    QWidget* _buildLine(int index);

    DB& _db;
    StoreMainInvoice _invoice;
    InvoiceScreenServices _services;
    EditInvoiceCart _cart;
    bool _isLoading = false;
    bool _closed = false;
    ServerAnswerWait* _wait;  // the edit's wait for its answer
    BusSubscription _approveSubscription;
    BusSubscription _deleteSubscription;
    BusSubscription _stockSubscription;
    QList<StoreProducts> _suggestions;
    // The discount's and the cash part's holds (the lines keep their own).
    std::optional<QString> _offHold;
    std::optional<QString> _cashHold;

    QVBoxLayout* _linesBox = nullptr;
    QList<QPointer<QLabel>> _lineTotals;
    QLineEdit* _offField = nullptr;
    QLineEdit* _cashField = nullptr;
    QLineEdit* _searchField = nullptr;
    SuggestionList* _suggestionList = nullptr;
    QLabel* _offWords = nullptr;
    QLabel* _cashWords = nullptr;
    QLabel* _remainWords = nullptr;
    QLabel* _countValue = nullptr;
    QLabel* _sumWords = nullptr;
    QLabel* _offValue = nullptr;
    QLabel* _payableWords = nullptr;
    QPushButton* _submit = nullptr;
};
