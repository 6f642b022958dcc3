#pragma once

#include "bus/safe_background_service.h"
#include "models/store_check.h"
#include "screens/store_products/purchase_ports.h"
#include "services/supplier_records.h"

#include <QWidget>

#include <optional>
#include <vector>

class DB;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ServerAnswerWait;

// One raw-material purchase: its materials with quantities and prices, a summary with the total
// in words and the cheque or debt, and deleting it. It closes, with {"checkId", "type"}, when the
// server has applied the deletion (or a payment) of this very purchase.
class CheckInitDetail : public QWidget {
    Q_OBJECT
public:
    CheckInitDetail(DB& db, qint64 checkId, PurchasePorts ports = {}, QWidget* parent = nullptr);

    qint64 checkId() const { return _checkId; }
    bool loading() const { return _loading; }
    bool found() const { return _record.has_value(); }
    bool deleting() const { return _deleting; }
    const std::optional<StoreCheck>& checkDetail() const { return _record; }
    const suppliers::InitLines& lines() const { return _lines; }
    QString summaryText() const;  // every caption and value of the summary, for tests
    QPushButton* statusButton() const { return _status; }
    QPushButton* editButton() const { return _edit; }
    QPushButton* deleteButton() const { return _delete; }

    void fetchData();
    void pressStatus();
    void pressEdit();
    void pressDelete();

private:
    void _build();
    void _show();
    void _onDeleted(const QVariantMap& data);
    void _onPaid(const QVariantMap& data);

    DB& _db;
    PurchasePorts _ports;
    qint64 _checkId = 0;
    std::optional<StoreCheck> _record;
    suppliers::InitLines _lines;
    bool _loading = true;
    bool _deleting = false;
    bool _closing = false;
    ServerAnswerWait* _deleteWait;  // the deletion's wait for its answer
    std::vector<BusSubscription> _subscriptions;

    QVBoxLayout* _body = nullptr;
    QWidget* _bottomBar = nullptr;
    QPushButton* _status = nullptr;
    QPushButton* _edit = nullptr;
    QPushButton* _delete = nullptr;
    QList<QLabel*> _summaryLabels;
    std::function<void()> _styleButtons;
};

// Opens the raw-material purchase as a sheet 0.92 of the window high; `closed` gets its result.
void openCheckInitDetail(DB& db, QWidget* context, qint64 checkId,
                         std::function<void(const QVariant&)> closed = {});
