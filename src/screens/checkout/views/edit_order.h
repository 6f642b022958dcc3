#pragma once

#include "models/user_model.h"

#include <QList>
#include <QWidget>

#include <functional>

class BusyIndicator;
class DB;
class QLabel;
class QPushButton;

namespace checkout {

// The sheet that removes one line of a supplier order: asks, asks the server, and on its
// confirmation lowers the shown order's totals; after the order's last line it returns to a
// fresh desktop shell. It closes with true after a removal; a refusal or failure keeps it open
// with its button usable again.
class EditOrder : public QWidget {
    Q_OBJECT
public:
    EditOrder(DB& db, qint64 orderId, qint64 invoiceId, qint64 count, qint64 finalPrice,
              bool isLastLine, QWidget* parent = nullptr);

    // Runs after the last line's removal, before the shell opens (the awaiting page deletes
    // the order's local row there).
    void setBeforeShell(std::function<void()> beforeShell) {
        _beforeShell = std::move(beforeShell);
    }

    void remove();

    bool isLoading() const { return _isLoading; }
    QPushButton* removeButton() const { return _button; }

signals:
    // The server answered or the request failed (tests wait on it).
    void finished(bool removed);

private:
    void _setLoading(bool loading);
    void _failed(const QString& text);

    DB& _db;
    qint64 _orderId;
    qint64 _invoiceId;
    qint64 _count;
    qint64 _finalPrice;
    bool _isLastLine;
    bool _isLoading = false;
    QList<userModel> _accounts;
    std::function<void()> _beforeShell;
    QPushButton* _button = nullptr;
    BusyIndicator* _busy = nullptr;
};

}  // namespace checkout
