#pragma once

#include "models/order_cart.h"
#include "models/user_model.h"

#include <QList>
#include <QWidget>

#include <memory>

class BusyIndicator;
class DB;
class QGridLayout;
class QPushButton;
class QVBoxLayout;

namespace checkout {

// The approval sheet of an order awaiting the store: pick one of the store's delivery addresses
// (constants::allAddress()) and one of the days the order offers, and send the approval. On
// success it closes with {"change": true}; a refusal or failure keeps it open with its button
// usable again. Its messages are bars at the window's bottom.
class ApproveAddress : public QWidget {
    Q_OBJECT
public:
    ApproveAddress(DB& db, std::shared_ptr<QList<DayModels>> days, qint64 invoiceId,
                   QWidget* parent = nullptr);

    void approve();
    void tapAddress(int index);
    void tapDay(int index);

    bool isLoading() const { return _isLoading; }
    QPushButton* confirmButton() const { return _confirm; }
    int addressTileCount() const;

signals:
    // The approval ended: approved, refused, logged out or failed (tests wait on it).
    void finished(bool approved);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _redraw();
    void _setLoading(bool loading);
    void _message(const QString& text);

    DB& _db;
    std::shared_ptr<QList<DayModels>> _days;
    qint64 _invoiceId;
    bool _isLoading = false;
    QList<userModel> _accounts;

    QVBoxLayout* _addressTiles = nullptr;
    QGridLayout* _dayTiles = nullptr;
    QPushButton* _confirm = nullptr;
    BusyIndicator* _busy = nullptr;
};

}  // namespace checkout
