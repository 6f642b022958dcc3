#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "screens/store_products/bulk_actions.h"
#include "bus/safe_background_service.h"

class DB;
class ProductListModel;
class ProductCardDelegate;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;
class ServerAnswerWait;

// What the product list reaches outside itself; tests put recorders in its place.
struct AllStoreProductsPorts {
    SafeBackgroundService* bus = nullptr;  // nullptr: the application's bus
    std::function<bool(QWidget*)> isOnline;
    // Asks "delete N products?" and answers true only for yes.
    std::function<void(QWidget*, int count, std::function<void(bool)>)> confirmDelete;
    // Opens the add form or the edit sheet of a product (the id is 0 for the add form); `done`
    // runs when it closes (with its value).
    std::function<void(QWidget*, const QString& viewName, qint64 productId,
                       std::function<void(const QVariant&)>)>
        openSheet;

    // The program's own, over the store's database `db`.
    static AllStoreProductsPorts defaults(DB& db);
};

// The catalogue page: the store's products fifty at a time with a name search and eleven
// orders, the selection mode with the bulk price change and the bulk delete, and the way to the
// add form and the edit sheet. A bulk action with no answer in time says so and the page is ready
// again; its answer, when it comes later, is still this page's own.
class AllStoreProducts : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchDelayMs = 300;

    explicit AllStoreProducts(DB& db, QWidget* parent = nullptr);
    AllStoreProducts(DB& db, AllStoreProductsPorts ports, QWidget* parent = nullptr);
    ~AllStoreProducts() override;

    ProductListModel& model() const { return *_model; }
    BulkActions& bulk() { return _bulk; }
    QLineEdit* searchField() const { return _search; }
    QComboBox* sortBox() const { return _sort; }
    QListView* listView() const { return _list; }
    QPushButton* addButton() const { return _add; }
    QWidget* selectionBar() const { return _selectionBar; }
    QPushButton* selectAllButton() const { return _selectAll; }
    QPushButton* priceButton() const { return _priceButton; }
    QPushButton* deleteButton() const { return _deleteButton; }
    QPushButton* selectionChip() const { return _selectionChip; }
    QLabel* selectedCountLabel() const { return _selectedCount; }
    QWidget* emptyState() const { return _empty; }
    bool searchPending() const { return _debounce.isActive(); }

    // The sort labels, in the drop-down's order; the last is the best sellers.
    static const QStringList& sortLabels();

    // What a user does, named so tests act as a user does.
    void onSearchTextChanged(const QString& text);
    void chooseSort(int index);
    void tapCard(int row);
    void longPressCard(int row);
    void tapCheckbox(int row, bool ticked);
    void toggleSelectionChip();
    void pressSelectAll();
    void pressCancelSelection();
    void pressAdd();
    void pressScan();
    void showBulkPriceIncreaseDialog();
    void pressDelete();
    // The price sheet's result: the kind and the typed text (as the sheet closes with it).
    void submitPrice(const QString& increaseType, const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _build();
    void _restyle();
    void _refreshChrome();
    void _selectionChanged(const QList<qint64>& changed);
    void _onPriceAnswer(const QVariantMap& payload);
    void _onDeleteAnswer(const QVariantMap& payload);
    void _onAnswer(BulkActions::Kind kind, const QVariantMap& payload, const QString& success,
                   const QString& failure);
    void _placeAddButton();
    void _maybeLoadMore();
    void _sendDelete();
    // Starts the kind's wait for its answer as its message leaves.
    void _startWait(BulkActions::Kind kind);
    ServerAnswerWait* _waitOf(BulkActions::Kind kind) const;
    std::optional<QSet<qint64>>& _unansweredOf(BulkActions::Kind kind);

    DB& _db;
    AllStoreProductsPorts _ports;
    ProductListModel* _model = nullptr;
    ProductCardDelegate* _delegate = nullptr;
    BulkActions _bulk;
    ServerAnswerWait* _priceWait;
    ServerAnswerWait* _deleteWait;
    // The ids an action sent whose wait ran out: its answer, when it comes, is still this page's.
    std::optional<QSet<qint64>> _unansweredPrice;
    std::optional<QSet<qint64>> _unansweredDelete;
    QTimer _debounce;
    QTimer _longPress;
    int _pressedRow = -1;
    bool _longPressFired = false;
    std::vector<BusSubscription> _subscriptions;

    QLabel* _title = nullptr;
    QLabel* _subtitle = nullptr;
    QLabel* _onlineChip = nullptr;
    QLineEdit* _search = nullptr;
    QToolButton* _scan = nullptr;
    QComboBox* _sort = nullptr;
    QLabel* _listTitle = nullptr;
    QPushButton* _selectionChip = nullptr;
    QLabel* _loadedChip = nullptr;
    QStackedWidget* _body = nullptr;
    QLabel* _loading = nullptr;
    QWidget* _empty = nullptr;
    QListView* _list = nullptr;
    QLabel* _footer = nullptr;
    QWidget* _selectionBar = nullptr;
    QLabel* _selectedCount = nullptr;
    QPushButton* _selectAll = nullptr;
    QPushButton* _cancel = nullptr;
    QPushButton* _priceButton = nullptr;
    QPushButton* _deleteButton = nullptr;
    QPushButton* _add = nullptr;
};
