#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <vector>

#include "models/waiting_invoice.h"
#include "platform/print_service.h"
#include "bus/safe_background_service.h"

class NotifierStoreProducts;
class StatisticsProvider;

// One invoice to print on this computer, read from a "printInPc" broadcast.
struct InvoicePrintRequest {
    QString userPhone;
    QString userName;
    QVariantList lines;
    qint64 invoiceOff = 0;
    qint64 clubOff = 0;
    qint64 debt = 0;
    bool credit = false;
    qint64 total = 0;  // whole toman, as every amount of the printed invoice
    qint64 remindPrice = 0;
    QString defaultText;
    QString factorId;
    qint64 turn = 0;
    QString date;
    QString time;
    // The device named to print it; empty when the broadcast names none (then every device does).
    QString targetDeviceId;

    static InvoicePrintRequest fromBroadcast(const QVariantMap& broadcast);
    QString jobName() const {
        return QStringLiteral("invoice_") + factorId + QStringLiteral(".pdf");
    }
};

// The store as the printed invoice names it.
struct PrintStore {
    QString name;
    QString address;
    QString phone;
    QString logo;
};

// The Settings this computer prints with.
struct PrintSettings {
    QString printerName;
    QString secondPrinterName;
    QString paperSize = QStringLiteral("80mm");
};

// The shared holder of the store's open table orders, kept current from the bus; it also prints
// the invoices that a "printInPc" broadcast asks this computer to print.
class InvoiceState : public QObject {
    Q_OBJECT
public:
    // Lays the invoice out and hands the document to `done` (it may fetch the logo first).
    using DocumentBuilder = std::function<void(
        const InvoicePrintRequest& request, const PrintStore& store, const QString& paperSize,
        std::function<void(const PrintDocument& document)> done)>;

    explicit InvoiceState(QObject* parent = nullptr);
    explicit InvoiceState(SafeBackgroundService& bus, QObject* parent = nullptr);

    // The held orders, read-only: every change goes through a method that notifies.
    const QList<WaitingInvoice>& invoices() const { return _invoices; }

    // The other holders it reaches: the product list (stock given back) and the statistics.
    void setProductHolder(NotifierStoreProducts* products);
    void setStatistics(StatisticsProvider* statistics);

    void setInvoices(QList<WaitingInvoice> invoices);
    void addOrder(const WaitingInvoice& record, bool editCount);
    void approveInvoice(qint64 invoiceId);
    void removeInvoiceSocket(qint64 invoiceId, bool decreaseCount);
    // In-place changes of one held order (the orders page's own); each notifies. False when no
    // held order has the id.
    bool setApproved(qint64 invoiceId);
    bool setAllOrders(qint64 invoiceId, const QString& allOrders);
    bool setDeleteSent(qint64 invoiceId);
    // Prints the invoice of a print request on the main printer and then on the second one.
    // A print that fails is logged with the printer's name; the second printer is tried whatever
    // became of the first.
    void PCP(const QVariantMap& request);

    // What printing reads besides the request; tests give their own.
    void setPrintSources(std::function<PrintSettings()> settings, std::function<PrintStore()> store,
                         std::function<QString()> deviceId);
    // The printed invoice's layout; the application installs it at start-up (the layout lives
    // with the UI's components). Without one nothing is printed and the request is logged.
    void setDocumentBuilder(DocumentBuilder builder) { _buildDocument = std::move(builder); }

    // The listeners; public so a test can apply a payload directly.
    void onAddSomeOrder(const QVariantMap& data);
    void onRemoveInvoice(const QVariantMap& data);
    void onApproveInvoice(const QVariantMap& data);
    // An edit of an order's lines was stored: the held order shows the stored lines.
    void onApproveEditInvoiceOrder(const QVariantMap& data);
    void onPrintInPc(const QVariantMap& data);

signals:
    void changed();

private:
    void _setupListeners(SafeBackgroundService& bus);
    void _printOnPrinters(const PrintDocument& document, const PrintSettings& settings,
                          const QString& jobName);

    QList<WaitingInvoice> _invoices;
    QPointer<NotifierStoreProducts> _products;
    QPointer<StatisticsProvider> _statistics;
    std::vector<BusSubscription> _subscriptions;
    std::function<PrintSettings()> _printSettings;
    std::function<PrintStore()> _printStore;
    std::function<QString()> _deviceId;
    DocumentBuilder _buildDocument;
};
