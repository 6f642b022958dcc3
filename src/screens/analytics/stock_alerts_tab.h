#pragma once

#include <QScrollArea>

#include "services/analytics_service.h"

class QFrame;
class QLabel;
class QVBoxLayout;

// The analytics page's stock tab: the stock's value, the alert counts and a tile per loaded
// alert. Built once; a tile is made again only for an alert that changed, so a reload after a
// sale (which rarely touches the alerts) rewrites a few labels.
class StockAlertsTab : public QScrollArea {
    Q_OBJECT
public:
    explicit StockAlertsTab(QWidget* parent = nullptr);

    void showAlerts(const InventoryAlertsSummary& s, const QList<InventoryAlertItem>& alerts,
                    bool loadingMore);

signals:
    // The list was scrolled to within 250 pixels of its end.
    void nearEnd();

private:
    struct Count {
        QFrame* frame = nullptr;
        QLabel* number = nullptr;
    };

    void _showTiles(const QList<InventoryAlertItem>& alerts);

    QWidget* _content = nullptr;
    QList<QLabel*> _values;
    QList<Count> _counts;
    QLabel* _loaded = nullptr;
    QLabel* _allWell = nullptr;
    QVBoxLayout* _tileColumn = nullptr;
    QList<QWidget*> _tiles;
    QList<InventoryAlertItem> _tileItems;  // what each tile shows
    QLabel* _loadingMore = nullptr;
};
