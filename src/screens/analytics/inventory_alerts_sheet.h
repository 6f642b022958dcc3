#pragma once

#include <QWidget>

#include "services/analytics_service.h"

class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The stock-alerts sheet: filter cards with the alert counts, a search, and the alert rows paged
// 20 at a time as the list scrolls (no paging while a search is set).
class InventoryAlertsSheet : public QWidget {
    Q_OBJECT
public:
    explicit InventoryAlertsSheet(QWidget* parent = nullptr);

    bool isLoading() const { return _isLoading; }
    bool hasMore() const { return _hasMore; }
    const QList<InventoryAlertItem>& items() const { return _items; }
    QString filter() const { return _filter; }
    QLineEdit* searchField() const { return _search; }

    // The loaded alerts that pass the filter and the search.
    QList<InventoryAlertItem> filteredItems() const;
    void tapFilter(const QString& filter);
    void loadMore();

private:
    void _loadData();
    void _render();

    bool _isLoading = true;
    bool _readFailed =
        false;  // the alerts could not be read: the sheet says so, not "all in stock"
    bool _isLoadingMore = false;
    bool _hasMore = true;
    int _generation = 0;
    InventoryAlertsSummary _summary;
    QList<InventoryAlertItem> _items;
    QString _filter = QStringLiteral("all");
    QString _searchText;
    QList<QPushButton*> _cards;
    QLineEdit* _search = nullptr;
    QScrollArea* _area = nullptr;
    QVBoxLayout* _list = nullptr;
};

namespace alertview {
// One alert's tile, shared by the sheet and the analytics page.
QWidget* tile(const InventoryAlertItem& item, QWidget* parent);
}  // namespace alertview
