#pragma once

#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <optional>
#include <utility>

#include "bus/safe_background_service.h"
#include "services/counter_sent_sale.h"

class SearchedBarcodeState;

// The counter's sale from its confirmation to its print sheet: the checks, the message sent to
// the server, the answer or the time-out (then the offline copy), the card reader's amount, and
// the pay id that keeps a sale that went out from being registered twice.
class CounterSale {
public:
    explicit CounterSale(SearchedBarcodeState& counter);
    ~CounterSale();
    CounterSale(const CounterSale&) = delete;
    CounterSale& operator=(const CounterSale&) = delete;

    bool isSubmitting() const { return _isSubmitting; }
    bool isPrinting() const { return _isPrinting; }
    bool underWay() const { return _isSubmitting || _isPrinting; }
    const QString& pendingPayId() const { return _pendingPayId; }
    qint64 pendingSeqId() const { return _pendingSeqId; }
    const QString& lastSentMessage() const { return _sent ? _sent->message : _noMessage; }

    // A kept invoice's sale that went out (empty: none).
    void setPending(const QString& payId, qint64 seqId);
    // Forgets the sale: nothing is sent or being printed any more.
    void reset();

    void approve();
    void sendPayment();
    void printSheetClosed();

private:
    // The first failing check of the confirmation: its text, seconds.
    std::optional<std::pair<QString, int>> _check(const QString& phone) const;
    // The phone typed for the sale in its national form, or empty.
    QString _salePhone() const;
    // Stores the sale here, unsent. With `storeLeaving` (the store signs out under it) it is
    // only kept: no card and no print sheet speak of a store that is going.
    void _commitOffline(const CounterSentSale& sale, bool timedOut, bool storeLeaving = false);
    void _onApproved(const QVariantMap& data);
    void _onRejected(const QVariantMap& data);
    void _onResponseTimeout();
    bool _isThisSale(const QVariantMap& data) const;
    void _openPrintSheet(const CounterSentSale& sale, qint64 invoiceId, qint64 turn, qint64 seqId,
                         bool sendFactor);

    SearchedBarcodeState& _counter;
    bool _isSubmitting = false;
    bool _isPrinting = false;
    QString _pendingPayId;
    qint64 _pendingSeqId = 0;
    std::optional<CounterSentSale> _sent;
    QString _noMessage;
    QTimer _responseTimer;
    BusSubscription _approvedSubscription;
    BusSubscription _rejectedSubscription;
};
