#pragma once

#include "models/store_products.h"
#include "screens/home/home_connection_check.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

class Clock;
class HomeKeyHandler;
class QDialog;
class QLabel;
class QLineEdit;

// The first page of the desktop shell: the store's dashboard. It starts the start-up account
// check and the first statistics refresh, and lays out its sections in a main column and a
// side column; a section not built yet shows a card that names it.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit HomeScreen(QWidget* parent = nullptr);
    // `clock` times the keys (the system clock when none).
    explicit HomeScreen(HomePorts ports, QWidget* parent = nullptr,
                        const Clock* clock = nullptr);

    HomeConnectionCheck* connectionCheck() const { return _check; }
    // The new-version dialog on screen, if any (tests read it).
    QDialog* updateDialog() const { return _updateDialog; }

    // Refreshes the statistics and, when done, tells whether that worked.
    void refreshAllStatsAndCharts();
    void showUpdateDialog(bool mandatory);

    // The openers shared by the keys, the quick actions and the product cards. Each reads its
    // access flag when it runs; a screen already open (or opening) is not opened twice.
    void openQuickSale(const QString& barcode = QString());
    void openTablesOrder();
    void openAddProduct();
    void openPurchaseInvoice();
    void openAnalyticsDashboard();
    void openProfitLossDashboard();
    void openInventoryAlertsSheet();
    void openRemindersDashboard();

    HomeKeyHandler* keyHandler() const { return _keys; }
    QLineEdit* searchField() const { return _searchField; }
    bool isSearching() const { return _isSearching; }
    const QList<StoreProducts>& searchResults() const { return _searchResults; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _build();
    QWidget* _sectionCard(const QString& objectName, const QString& title);
    void _installKeys(const Clock* clock);
    // Opens the view unless it is open already; 0 as height opens a page, else a sheet.
    void _open(const QString& viewName, AccessFlag flag, const QString& barcode = QString(),
               double sheetHeight = 0);
    void _searchFor(const QString& code);
    void _clearSearch();

    HomePorts _ports;
    HomeConnectionCheck* _check = nullptr;
    QPointer<QDialog> _updateDialog;
    bool _firstFrameDone = false;
    HomeKeyHandler* _keys = nullptr;
    QLineEdit* _searchField = nullptr;
    QLabel* _searchNote = nullptr;
    bool _isSearching = false;
    QList<StoreProducts> _searchResults;
    QHash<QString, QPointer<QWidget>> _opened;
};
