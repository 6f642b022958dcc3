#pragma once

#include "models/store_products.h"
#include "providers/access_gate.h"
#include "screens/home/home_chart_settings.h"
#include "screens/home/home_connection_check.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

class Clock;
class DB;
class HomeKeyHandler;
class QDialog;
class QLabel;
class QLineEdit;
class QuickActions;
class HomeProductsSection;
class ProductReDownload;
class SalesTrendCard;
class StatisticsChartsCard;
class StaffSummaryCard;
class StockSummaryCard;
class QScrollArea;
class QVBoxLayout;
class WelcomeHeader;

// The first page of the desktop shell: the store's dashboard. It starts the start-up account
// check and the first statistics refresh, and lays out its sections in a main column and a
// side column; a section not built yet shows a card that names it.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit HomeScreen(DB& db, QWidget* parent = nullptr);
    // `clock` times the keys (the system clock when none).
    HomeScreen(DB& db, HomePorts ports, QWidget* parent = nullptr, const Clock* clock = nullptr);

    HomeConnectionCheck* connectionCheck() const { return _check; }
    // The new-version dialog on screen, if any (tests read it).
    QDialog* updateDialog() const;

    // Refreshes the statistics and, when done, tells whether that worked.
    void refreshAllStatsAndCharts();
    void showUpdateDialog(bool mandatory);
    // The list of the keyboard shortcuts (F1).
    void showShortcutsDialog();
    // The charts card's settings sheet (F8 and the card's gear).
    void showChartSettingsSheet();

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
    WelcomeHeader* header() const { return _header; }
    QuickActions* quickActions() const { return _quickActions; }
    StaffSummaryCard* staffCard() const { return _staffCard; }
    StockSummaryCard* stockCard() const { return _stockCard; }
    StatisticsChartsCard* chartsCard() const { return _chartsCard; }
    SalesTrendCard* trendCard() const { return _trendCard; }
    const HomeChartSettings& chartSettings() const { return _chartSettings; }
    bool isSearching() const;
    const QList<StoreProducts>& searchResults() const;
    HomeProductsSection* productsSection() const { return _products; }
    ProductReDownload* reDownload() const { return _reDownload; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _build();
    QWidget* _sectionCard(const QString& objectName, const QString& title);
    void _installKeys(const Clock* clock);
    // Opens the view unless it is open already; 0 as height opens a page, else a sheet.
    void _open(const QString& viewName, std::optional<GatedAction> gate,
               const QString& barcode = QString(), double sheetHeight = 0);
    void _searchFor(const QString& code);
    // The sections that read the window's holders, built once the page is in its window.
    void _buildHolderSections();
    void _updateBadges();
    void _clearSearch();
    void _editProduct(const StoreProducts& product);

    DB& _db;
    HomePorts _ports;
    HomeConnectionCheck* _check = nullptr;
    QPointer<QDialog> _updateDialog;
    bool _firstFrameDone = false;
    HomeKeyHandler* _keys = nullptr;
    QVBoxLayout* _headerSlot = nullptr;
    QVBoxLayout* _quickSlot = nullptr;
    WelcomeHeader* _header = nullptr;
    QuickActions* _quickActions = nullptr;
    QVBoxLayout* _staffSlot = nullptr;
    StaffSummaryCard* _staffCard = nullptr;
    StockSummaryCard* _stockCard = nullptr;
    StatisticsChartsCard* _chartsCard = nullptr;
    SalesTrendCard* _trendCard = nullptr;
    HomeChartSettings _chartSettings;
    QLineEdit* _searchField = nullptr;
    HomeProductsSection* _products = nullptr;
    QScrollArea* _sideArea = nullptr;
    ProductReDownload* _reDownload = nullptr;
    QHash<QString, QPointer<QWidget>> _opened;
};
