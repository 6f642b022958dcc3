#pragma once

#include "bus/safe_background_service.h"
#include "models/store_check.h"
#include "screens/store_products/purchase_ports.h"
#include "services/purchase_invoice.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class DB;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ServerAnswerWait;

// One product purchase with its cheque or debt: its lines, a summary with the total in words,
// and the actions pay, edit (up to seven days) and delete. It closes, with {"checkId", "type"},
// when the server has applied the payment or deletion of this very purchase.
class CheckDetail : public QWidget {
    Q_OBJECT
public:
    CheckDetail(DB& db, qint64 checkId, PurchasePorts ports = {}, QWidget* parent = nullptr);

    // The time the age of the purchase is measured to (tests fix it).
    void setNow(std::function<QDateTime()> now) { _now = std::move(now); }

    qint64 checkId() const { return _checkId; }
    bool loading() const { return _loading; }
    bool found() const { return _record.has_value(); }
    bool paying() const { return _paying; }
    bool deleting() const { return _deleting; }
    bool allProductsExist() const { return _stored.allProductsExist; }
    const purchase::StoredLines& stored() const { return _stored; }
    const std::optional<StoreCheck>& checkDetail() const { return _record; }
    QString summaryText() const;  // every caption and value of the summary, for tests
    QLabel* totalInWords() const { return _words; }
    QPushButton* statusButton() const { return _status; }
    QPushButton* editButton() const { return _edit; }
    QPushButton* deleteButton() const { return _delete; }

    void getData();
    void pressPay();
    void pressEdit();
    void pressDelete();

    // Opens the edit sheet (the program's own unless a test sets one).
    std::function<void(QWidget*, const StoreCheck&)> openEdit;

private:
    void _build();
    void _show();
    void _onPaid(const QVariantMap& data);
    void _onDeleted(const QVariantMap& data);
    void _setBusy(QPushButton* button, bool busy, const QString& text);
    // Ends a send with no answer in time: `busy` cleared, `button` ready again, with words.
    void _startWait(ServerAnswerWait* wait, bool& busy, QPushButton* button, QString text);

    DB& _db;
    PurchasePorts _ports;
    qint64 _checkId = 0;
    std::function<QDateTime()> _now;
    std::optional<StoreCheck> _record;  // the display copy
    purchase::StoredLines _stored;
    std::optional<qint64> _age;
    bool _loading = true;
    bool _paying = false;
    bool _deleting = false;
    ServerAnswerWait* _payWait;     // the payment's wait for its answer
    ServerAnswerWait* _deleteWait;  // the deletion's wait for its answer
    std::vector<BusSubscription> _subscriptions;

    QVBoxLayout* _body = nullptr;
    QLabel* _words = nullptr;
    QWidget* _bottomBar = nullptr;
    QPushButton* _status = nullptr;
    QPushButton* _edit = nullptr;
    QPushButton* _delete = nullptr;
    QList<QLabel*> _summaryLabels;
};

// Opens the purchase detail as a sheet 0.95 of the window high; `closed` gets its result map.
void openCheckDetail(DB& db, QWidget* context, qint64 checkId,
                     std::function<void(const QVariant&)> closed = {});
