#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>
#include <vector>

#include "models/held_invoice_model.h"
#include "models/store_products.h"
#include "models/store_user.h"
#include "services/cart.h"
#include "services/counter_cart_edits.h"
#include "services/counter_customer.h"
#include "services/counter_lookup.h"
#include "services/counter_print_handoff.h"
#include "services/counter_sale.h"
#include "services/counter_sale_records.h"
#include "bus/safe_background_service.h"

class Clock;
class ConnectingState;
class StatisticsProvider;

// What the counter uses around it. Anything left empty takes the process-wide one (the shared
// bus, the uploader, the system clock); no connection state means the link counts as down.
struct CounterServices {
    SafeBackgroundService* bus = nullptr;
    ConnectingState* connection = nullptr;
    StatisticsProvider* statistics = nullptr;
    std::function<void()> refreshPendingCount;
    std::function<QString()> generateUniqueId;
    Clock* clock = nullptr;
    int responseTimeoutMs = 4000;
};

enum class CounterNotice { Error, Success, Info };

// A field of the open invoice that is held: a line's quantity, the discount or the cash part,
// and the message it is held with.
struct CounterHeldEntry {
    enum class Field { LineQuantity, InvoiceOff, CashPart };
    Field field = Field::LineQuantity;
    int row = -1;  // the line, for a quantity
    QString message;
};

// The quick-sale counter's one state: the open invoice with its totals, the customer fields, the
// three counter settings and the sending of a sale. Every change of the invoice is followed by
// calculateInvoice and changed(). From the confirmation until the print sheet closes the invoice
// is frozen: every path that would change it does nothing.
// The screens and tests see this one class; the work is done by its parts, each over what
// changes together: CounterLookup (grid, search, scanner), CounterCartEdits (lines and amounts),
// CounterCustomer (customer, club, SMS) and CounterSale (confirmation, sending, the answer, the
// offline copy through CounterSaleRecords, the print hand-off).
class SearchedBarcodeState : public QObject {
    Q_OBJECT
public:
    static constexpr auto kWeightUnit = Cart::kWeightUnit;

    explicit SearchedBarcodeState(CounterServices services = {}, QObject* parent = nullptr);
    ~SearchedBarcodeState() override;

    // The bus, link state and clock the counter works with (the print sheet takes the same).
    const CounterServices& services() const { return _services; }

    // ---- Invoice and totals ----
    const QList<StoreProducts>& cartItems() const { return _cart.lines(); }
    qint64 totalPrice() const { return _cart.sum(); }
    double totalCount() const { return _cart.totalCount(); }
    qint64 off() const { return _cart.invoiceOff(); }
    qint64 clubOff() const { return _cart.clubOff(); }
    bool hasDept() const { return _cart.credit(); }
    qint64 cashPaid() const { return _cart.cashPaid(); }
    qint64 payable() const { return _cart.payable(); }
    const QString& offText() const { return _edits.offText(); }
    const QString& cashPaidText() const { return _edits.cashPaidText(); }
    // The first held field of the invoice, or nothing: what every action asks before it goes.
    // The cash part holds nothing while it is hidden (no credit).
    std::optional<CounterHeldEntry> heldEntry() const;
    // A field's hold as the person's edit or the form set it (none: let go).
    void setQuantityHold(int row, const std::optional<QString>& message);
    void setOffHold(const std::optional<QString>& message);
    void setCashHold(const std::optional<QString>& message);
    const std::optional<QString>& offHold() const { return _edits.offHold(); }
    const std::optional<QString>& cashHold() const { return _edits.cashHold(); }
    const QVariantList& allOrders() const { return _allOrders; }
    const QSet<qint64>& selectedProductIds() const { return _selectedProductIds; }

    // ---- Customer ----
    const QString& customerPhoneText() const { return _customer.phoneText(); }
    const QString& customerNameText() const { return _customer.nameText(); }
    const QString& customerName() const { return _customer.name(); }
    const QString& customerAddress() const { return _customer.address(); }
    qint64 customerId() const { return _customer.id(); }

    // ---- Settings and sending ----
    bool usePastPrice() const { return _cart.usePastPrice(); }
    bool activeSMS() const { return _activeSMS; }
    bool onlineApp() const { return _onlineApp; }
    bool isSubmitting() const { return _sale.isSubmitting(); }
    // The print sheet of a sale is open.
    bool isPrinting() const { return _sale.isPrinting(); }
    // The sale is on its way or its print sheet is open: it cannot be confirmed again.
    bool saleUnderWay() const { return _sale.underWay(); }
    // The invoice's sale went out (pay id kept in its tab) and its fate is not known yet.
    const QString& pendingPayId() const { return _sale.pendingPayId(); }
    // Lines, amounts and customer stay as they are: while a sale is under way, and while a sale
    // that went out may stand registered (confirming again re-sends the same sale; the cashier
    // may still discard it).
    bool invoiceFrozen() const { return saleUnderWay() || !pendingPayId().isEmpty(); }

    static bool isWeighed(const StoreProducts& line) { return Cart::isWeighed(line); }
    // The unit sale and purchase prices in force on a line.
    qint64 unitPrice(const StoreProducts& line) const { return _cart.unitPrice(line); }
    qint64 unitProductionPrice(const StoreProducts& line) const {
        return _cart.unitProductionPrice(line);
    }

    // Reads the three counter settings (a missing Settings row makes each false).
    void getData();
    // Recomputes the line totals, the invoice totals, the cash part and the payable amount.
    void calculateInvoice();
    // Empties the open invoice and ends a finished sale's freeze.
    void _resetInvoice();
    // A typed phone in its 11-digit national form ("09..."), where it can be brought to it.
    static QString normalizePhone(const QString& text);

    // ---- Lines ----
    // Adds a copy of the product (edits of the line never reach the product) with its starting
    // quantity, 0 weighed or 1 by the piece, unless a line of that product is already there.
    bool addProduct(const StoreProducts& product, const QString& quantityText = QString());
    void increaseQuantity(int row);
    void decreaseQuantity(int row);
    // The quantity field was typed in: the quantity follows (bounded), the text stays as typed.
    void quantityTextEdited(int row, const QString& text);
    // The quantity field was left or Enter pressed: its text becomes the applied quantity.
    void quantityEditFinished(int row);
    // Sets a line's quantity, capped at the stock the line started from (with a message).
    void _applyItemQuantity(int row, double quantity);
    // Removes every line of the product.
    void removeLine(qint64 productId);
    void togglePastPrice(int row);
    // The three line dialogs' confirmations, given the input's text.
    void applyPriceText(int row, const QString& text);
    void applyDiscountText(int row, const QString& text);
    void applyQuantityDialogText(int row, const QString& text);

    // ---- Discount, credit, customer ----
    // Both amount fields keep ASCII digits only; a number beyond 64 bits changes nothing.
    void setOffText(const QString& text);
    void setCashPaidText(const QString& text);
    void setHasDept(bool on);
    void setCustomerPhoneText(const QString& text);
    void setCustomerNameText(const QString& text);
    void setOnlineApp(bool on);

    // ---- Product search ----
    // The products whose name holds the text or whose barcode is the text, from the whole
    // catalogue, at most 20.
    static QList<StoreProducts> searchProducts(const QString& text);

    // ---- Catalogue grid ----
    static constexpr int kGridPageSize = CounterLookup::kGridPageSize;
    const QList<StoreProducts>& gridProducts() const { return _lookup.gridProducts(); }
    bool isLoadingProducts() const { return _lookup.isLoadingProducts(); }
    bool hasMoreProducts() const { return _lookup.hasMoreProducts(); }
    const QStringList& categories() const { return _lookup.categories(); }
    bool isLoadingCategories() const { return _lookup.isLoadingCategories(); }
    const std::optional<QString>& selectedCategory() const { return _lookup.selectedCategory(); }
    // A card is marked when its product is on the invoice or was picked in the grid.
    bool isMarked(qint64 productId) const;
    // Loads the next grid page, or the first one again with `reset`.
    void _loadProducts(bool reset = false);
    void _loadCategories();
    // None means every category; the category in force again changes nothing.
    void _onCategorySelected(const std::optional<QString>& category);
    // A tap on a card: takes the product out of the invoice when it is there, else adds one.
    void _toggleSelection(const StoreProducts& product);
    // Adds `quantity` of the product (a new line may exceed the stock, with a warning; a line
    // already there grows, capped at its stock). Zero or less adds nothing.
    void _addProductWithCustomQty(const StoreProducts& product, double quantity);
    // The custom-quantity dialog's text: a number, or 1 when it is none.
    static double customQuantityFromText(const QString& text);

    // The catalogue picker's products: each one whose id no line has enters as a new line
    // (a product without a barcode too); the totals are recomputed once.
    void addPickedProducts(const QList<StoreProducts>& products);

    // ---- Barcodes ----
    // Adds the product with this barcode from `held` (the shared product list), else from the
    // database; shows the outcome on the scanner badge.
    void _addProductBySerial(const QString& barcode, const QList<StoreProducts>& held = {});
    const QString& scannerStatusText() const { return _lookup.scannerStatusText(); }
    bool scannerStatusFresh() const { return _lookup.scannerStatusFresh(); }
    bool scannerStatusSuccess() const { return _lookup.scannerStatusSuccess(); }
    void _setScannerStatus(const QString& text, bool success);
    static QString scannerReadyText();

    // ---- Customer ----
    const QString& customerPhone() const { return _customer.phone(); }
    bool customerChosen() const { return _customer.chosen(); }
    // At most 10 customers matching the typed text; every typed character is matched as itself.
    static QList<StoreUser> searchStoreUsers(const QString& text);
    // The phone search settled on a text: a stored customer with exactly this phone is taken
    // when the name field is empty (no club offer on this road). True when taken.
    bool takeCustomerByExactPhone(const QString& text);
    // A customer chosen from the list; returns the club credit to offer (0: no offer).
    qint64 chooseCustomer(const StoreUser& user);
    // The club dialog's answer: true, false, or nothing when it was closed from outside.
    void applyClubAnswer(std::optional<bool> approved);
    void clearCustomer();

    // ---- Invoice SMS ----
    // The seven template values ($1 .. $7) for the open invoice, given the national phone.
    QStringList invoiceSmsValues(const QString& phone) const;
    // Checks the invoice and the phone, then opens the SMS (errors through notice()).
    void sendInvoiceSms();

    // ---- The sale ----
    // Checks the invoice and sends it, or stores it offline. Does nothing while a sale is being
    // sent or its print sheet is open.
    void approveFactor();
    // Takes out the lines whose product was deleted meanwhile (said with their names) before an
    // action asks for a held field, so a deleted line's hold is not said first. True when one
    // was taken out or the stock could not be read: the action stops.
    bool dropDeletedLines();
    // Sends the amount due now to the card reader.
    void sendPayment();
    // The print sheet of the last sale closed, by whatever means.
    void printSheetClosed();
    // The number of the invoice stored for a sale that went out under this pay id, if any: its
    // unregistered copy, or the invoice of this device with its sequence number and the same
    // products and quantities. The number is the server's id, or an offline sale's sequence
    // number.
    static std::optional<qint64> storedSaleNumber(const QString& payId, qint64 sentSeqId,
                                                  const QList<StoreProducts>& lines);
    // Ends a sale that went out before the program stopped and was found registered: the
    // invoice is emptied with a notice naming its number.
    void settleSentSale(qint64 number);

    // The sale message as sent (JSON text, keys in the wire order), for the sale being sent.
    const QString& lastSentMessage() const { return _sale.lastSentMessage(); }

    // ---- Voice entry ----
    // Turns a spoken list ("دو تا شیر و سه تا نان") into lines: each named product's line grows
    // by the spoken quantity (bounded by its stock and held there, as every entry is) or a new
    // line enters with it (checked at the sale); a name matching nothing shows an error and the
    // others are still added.
    void _parseAndAddProducts(const QString& heard, const QList<StoreProducts>& products);

    // ---- Tabs ----
    // The screen's invoice as a new record in the slot's id, title and creation time.
    HeldInvoiceData screenRecord(const HeldInvoiceData& slot) const;
    // Puts a record's invoice on the screen (copies of its lines) and recalculates.
    void showRecord(const HeldInvoiceData& record);

    // Drops a digit of any script but ASCII and every other character: the amount fields' filter.
    static QString asciiDigitsOnly(const QString& text);

    // Writes the invoice, with the pay id of the sale about to go out, to disk; false when it
    // could not, and the sale is then held. Without a keeper a sale goes out at once.
    void setSaleKeeper(std::function<bool()> keeper) { _saleKeeper = std::move(keeper); }

signals:
    void changed();
    void notice(CounterNotice kind, const QString& text, int seconds);
    void printRequested(const PrintFactorArgs& args);
    // Only the grid's marks changed.
    void selectionChanged();
    // The grid's products, paging or categories changed.
    void gridChanged();
    void scannerStatusChanged();
    // The customer fields were set from outside the fields (a choice, clearing).
    void customerChanged();
    // The invoice was emptied (the tabs file is written at once).
    void invoiceReset();
    // Another invoice takes the screen (a reset, a tab loaded): the product and customer hit
    // lists of the old one close and forget their hits.
    void suggestionsClosed();
    // A sale was finished and its print sheet closed; the invoice is already reset.
    void saleFinished();
    // A field of the invoice was held or let go (its tab keeps the hold).
    void holdChanged();

private:
    // The parts work on the invoice the counter holds and speak through its signals.
    friend class CounterCartEdits;
    friend class CounterCustomer;
    friend class CounterLookup;
    friend class CounterSale;

    void _notice(CounterNotice kind, const QString& text, int seconds) {
        emit notice(kind, text, seconds);
    }
    SafeBackgroundService& _bus() const;
    bool _keepSaleOnDisk() const { return !_saleKeeper || _saleKeeper(); }
    // A product's stock changed (a sale here or elsewhere, a count): lines and grid cards of it
    // show the new stock.
    void _followStock(qint64 productId, double count);
    // Products changed in the store (a price, a purchase, a production, a sale, here or
    // elsewhere): the grid's cards of them become the stored rows and the lines take their stock.
    void _followStore(const QSet<qint64>& productIds);

    CounterServices _services;
    std::function<bool()> _saleKeeper;

    // The counter's quantities: every change within the stock, minus by whole units only, a
    // negative weight typed ignored.
    Cart _cart{Cart::Rules{.stockBound = true, .minusDownToZero = false}};
    QVariantList _allOrders;
    QSet<qint64> _selectedProductIds;

    bool _activeSMS = true;
    bool _onlineApp = true;

    CounterCartEdits _edits{*this};
    CounterCustomer _customer{*this};
    CounterLookup _lookup{*this};
    CounterSale _sale{*this};
    BusSubscription _stockSubscription;
    BusSubscription _countedSubscription;
    std::vector<BusSubscription> _productSubscriptions;
};
