#pragma once

#include "bus/safe_background_service.h"
#include "models/store_main_invoice.h"
#include "screens/invoice/detail/invoice_cards.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class CustomModalBottomSheet;
class CustomerActionButton;
class DB;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class ServerAnswerWait;

// The customer profile sheet: the customer's figures over all of their invoices, a form for
// name and address, and their invoices newest first, 50 at a time as the sheet is scrolled.
// An invoice opens in the invoice detail, whose delete, pay and edit results are applied here.
// Saving sends "editStoreUser"; the sheet closes with {"userId", "name", "address"} once the
// approval of that very save (same customer, same name and address) arrives.
class EditeStoreUser : public QWidget {
    Q_OBJECT
public:
    EditeStoreUser(DB& db, const QString& name, const QString& phone, const QString& address,
                   qint64 userId, const InvoiceScreenServices& services = {},
                   QWidget* parent = nullptr);

    static constexpr int kPageSize = 50;

    bool isUserLoading() const { return _userLoading; }
    bool isSaving() const { return _saving; }
    bool hasMore() const { return _hasMore; }
    int offset() const { return _offset; }
    const QList<StoreMainInvoice>& invoices() const { return _invoices; }
    // Over all of the phone's invoices (not only the loaded ones).
    qint64 totalPurchase() const { return _totalPurchase; }
    qint64 invoiceCount() const { return _invoiceCount; }
    QLineEdit* nameField() const { return _nameField; }
    QLineEdit* addressField() const { return _addressField; }
    QScrollArea* scrollArea() const { return _scroll; }
    QList<QWidget*> invoiceRows() const { return _rows; }

    void loadInvoices();
    void save();
    // What the invoice detail closed with.
    void applyDetailResult(const QVariantMap& result);
    void openInvoice(int index);
    // Quick call: there is no phone dialler on the desktop, so this does nothing.
    void dialPhoneNumber(const QString& phone);

    // The badge and date texts of an invoice row: "فاکتور #" + seqId (the id when seqId is 0),
    // and the Jalali date as "1403-1-1".
    static QString invoiceNumberText(const StoreMainInvoice& invoice);
    static QString invoiceDateText(const QString& storedDate);

private:
    void getData();
    void updateHasDebtById(qint64 invoiceId, const QVariantMap& paymentItems);
    void removeInvoiceById(qint64 invoiceId);
    void _readTotals();
    void _onApproval(const QVariantMap& data);
    void _build();
    void _redraw();
    QWidget* _invoiceRow(int index);

    DB& _db;
    QString _name;
    QString _phone;
    QString _address;
    qint64 _userId = 0;
    InvoiceScreenServices _services;

    bool _userLoading = true;
    bool _saving = false;
    bool _reading = false;
    bool _hasMore = true;
    int _offset = 0;
    QList<StoreMainInvoice> _invoices;
    qint64 _totalPurchase = 0;
    qint64 _invoiceCount = 0;
    // The name and address of each save sent, in order; an approval must name one of them.
    QList<QPair<QString, QString>> _sent;
    // A save that changes something waits for its approval: without one in time the sheet says
    // so (the button is free all along).
    ServerAnswerWait* _wait = nullptr;
    BusSubscription _approval;
    BusSubscription _deletion;

    QVBoxLayout* _root = nullptr;
    QWidget* _loadingView = nullptr;
    QScrollArea* _scroll = nullptr;
    QWidget* _bar = nullptr;
    QLabel* _totalLabel = nullptr;
    QLabel* _countLabel = nullptr;
    QLabel* _badgeLabel = nullptr;
    QLineEdit* _nameField = nullptr;
    QLineEdit* _addressField = nullptr;
    QVBoxLayout* _rowsLayout = nullptr;
    QWidget* _readingRow = nullptr;
    QList<QWidget*> _rows;
    CustomerActionButton* _saveButton = nullptr;
};

// Opens the profile as a bottom sheet at 0.9 of the window height; `done` gets the saved
// {"userId", "name", "address"}, or nothing when the sheet was closed without a save.
CustomModalBottomSheet* openEditeStoreUser(
    DB& db, QWidget* context, const QString& name, const QString& phone, const QString& address,
    qint64 userId, std::function<void(std::optional<QVariantMap>)> done = {},
    const InvoiceScreenServices& services = {});
