#pragma once

#include "models/invoice_models.h"
#include "services/supplier_orders.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class BusyIndicator;
class CardGrid;
class DB;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;

namespace checkout {

// What tells one state's list page from another.
struct OrderListIdentity {
    supplierorders::OrderState state;
    bool publishes;  // replaces the state's shared list with its rows
    QColor accent;
    QString title;
    QString subtitle;
    QString stateLabel;
    QString emptyIcon;
    QString emptyTitle;
    QString emptyText;
    QString cardIcon;
    QString logText;
};

const OrderListIdentity& listIdentity(supplierorders::OrderState state);

// The orders of one state as cards with a search; a card opens the order's detail page. The
// page reads the InvoiceModels table when it opens, when asked and when a detail page it opened
// closes. The six states' pages are the classes below.
class OrderListPage : public QWidget {
    Q_OBJECT
public:
    OrderListPage(DB& db, supplierorders::OrderState state, QWidget* parent = nullptr);

    // The page of a state.
    static OrderListPage* create(DB& db, supplierorders::OrderState state);

    void getData();

    const OrderListIdentity& identity() const { return _identity; }
    bool isLoading() const { return _isLoading; }
    const QList<InvoiceModels>& invoices() const { return _invoices; }
    // The rows the search lets through, in order.
    QList<InvoiceModels> shownRows() const;
    QLineEdit* searchField() const { return _searchField; }
    QString headerPillText() const;
    bool showsEmptyState() const;
    CardGrid* cardGrid() const { return _grid; }
    // Opens the detail page of an order over the list.
    void openDetail(qint64 orderId);

signals:
    void loaded();
    // Every card of the last drawing is built.
    void cardsBuilt();

private:
    QWidget* _buildEmptyState();
    QWidget* _buildInvoiceCard(const InvoiceModels& order);
    void _redraw();
    void _restyle();
    void _finishLoad(quint64 serial);
    void _buildRemainingCards(const QList<InvoiceModels>& shown, qsizetype from, quint64 drawing);

    static constexpr qsizetype kFirstCards = 16;
    static constexpr qsizetype kCardBatch = 24;
    quint64 _drawSerial = 0;

    DB& _db;
    OrderListIdentity _identity;
    QList<InvoiceModels> _invoices;
    bool _isLoading = true;
    QString _searchQuery;
    quint64 _loadSerial = 0;

    QWidget* _header = nullptr;
    QLabel* _countPill = nullptr;
    QToolButton* _refresh = nullptr;
    QWidget* _searchBox = nullptr;
    QLineEdit* _searchField = nullptr;
    QToolButton* _clearSearch = nullptr;
    QStackedWidget* _body = nullptr;
    CardGrid* _grid = nullptr;
    QLabel* _emptyIcon = nullptr;
};

// The list pages of the six states (distinct from the table-order record WaitingInvoice).
class WaitingInvoice : public OrderListPage {
    Q_OBJECT
public:
    explicit WaitingInvoice(DB& db, QWidget* parent = nullptr)
        : OrderListPage(db, supplierorders::OrderState::Waiting, parent) {}
};
class StoreApprovedInvoice : public OrderListPage {
    Q_OBJECT
public:
    explicit StoreApprovedInvoice(DB& db, QWidget* parent = nullptr)
        : OrderListPage(db, supplierorders::OrderState::StoreApproved, parent) {}
};
class ApprovedInvoice : public OrderListPage {
    Q_OBJECT
public:
    explicit ApprovedInvoice(DB& db, QWidget* parent = nullptr)
        : OrderListPage(db, supplierorders::OrderState::Processing, parent) {}
};
class SendingInvoice : public OrderListPage {
    Q_OBJECT
public:
    explicit SendingInvoice(DB& db, QWidget* parent = nullptr)
        : OrderListPage(db, supplierorders::OrderState::Sending, parent) {}
};
class ReceivedInvoice : public OrderListPage {
    Q_OBJECT
public:
    explicit ReceivedInvoice(DB& db, QWidget* parent = nullptr)
        : OrderListPage(db, supplierorders::OrderState::Received, parent) {}
};
class CancelInvoice : public OrderListPage {
    Q_OBJECT
public:
    explicit CancelInvoice(DB& db, QWidget* parent = nullptr)
        : OrderListPage(db, supplierorders::OrderState::Cancelled, parent) {}
};

}  // namespace checkout
