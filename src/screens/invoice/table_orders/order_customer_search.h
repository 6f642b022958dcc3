#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

#include "models/store_user.h"
#include "services/order_entry.h"

class DB;
class QFrame;
class QLineEdit;
class QListWidget;

// The customer field of a table order sheet: 300 ms after typing it searches the local
// customers and shows the hits in a list under the field; a tap on a hit hands it to `chosen`.
class OrderCustomerSearch : public QObject {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 300;

    OrderCustomerSearch(DB& db, OrderSheet sheetKind, QLineEdit* field,
                        std::function<void(const StoreUser& user)> chosen,
                        QObject* parent = nullptr);
    ~OrderCustomerSearch() override;

    const QList<StoreUser>& userSuggestions() const { return _userSuggestions; }
    bool overlayShown() const;
    QListWidget* list() const { return _list; }
    bool searchPending() const { return _timer.isActive(); }

    // The search the timer runs (on a worker; the list follows its answer).
    void search();
    // Tapping the hit at `row`.
    void choose(int row);

    void _showUserOverlay();
    void _removeUserOverlay();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _onTextChanged(const QString& text);

    DB& _db;
    OrderSheet _sheetKind;
    QPointer<QLineEdit> _field;
    std::function<void(const StoreUser&)> _chosen;
    QList<StoreUser> _userSuggestions;
    QTimer _timer;
    int _generation = 0;
    QPointer<QFrame> _userOverlay;
    QListWidget* _list = nullptr;
};
