#pragma once

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>

#include <vector>

#include "bus/safe_background_service.h"
#include "models/expense.h"
#include "models/sale_report_chart_settings.h"
#include "models/sale_report_pass.h"
#include "models/store_main_invoice.h"

class Clock;
class DB;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;
class SaleReportExport;

// The sales report: every stored sale invoice and expense as a row with its net sales, cost,
// discounts and profit, filtered by days, device and customer, with totals, the 31-day summary,
// a chart and a PDF export. It opens on the summary's 31 days; clearing the filters reads the
// whole store. The pass over the rows runs on a worker connection; only the shown page of rows
// (50 more at each scroll to the end) is read as records.
class SaleDetailReport : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;
    // How long after the page was left its freed memory is given back.
    static constexpr int kGiveBackDelayMs = 1000;

    // One shown row: an invoice or an expense record.
    struct Row {
        bool expense = false;
        StoreMainInvoice invoice;
        Expense expenseRecord;
    };

    explicit SaleDetailReport(DB& db, QWidget* parent = nullptr, Clock* clock = nullptr);

    // ---- State (read by the tests) ----
    bool isLoading() const { return _isLoading; }
    bool isFirstLoad() const { return _isFirstLoad; }
    bool hasActiveFilters() const { return _query.hasActiveFilters(); }
    const salereport::Query& query() const { return _query; }
    const salereport::Totals& totals() const { return _pass.totals; }
    const QList<salereport::RowKey>& filteredKeys() const { return _pass.keys; }
    const QList<salereport::ChartPoint>& chartData() const { return _pass.chart; }
    const QStringList& deviceOptions() const { return _deviceOptions; }
    const QList<Row>& visibleRows() const { return _visibleRows; }
    const SaleReportChartSettings& chartSettings() const { return _settings; }
    QString fromDateText() const;
    QString toDateText() const;
    QLineEdit* customerSearchField() const { return _customerSearch; }
    QComboBox* deviceBox() const { return _deviceBox; }
    QWidget* rowsArea() const { return _rowsHost; }
    QString infoText() const;
    // Whether the page gave its rows back while hidden (they are read again when it shows).
    bool rowsReleased() const { return _rowsReleased; }

    // ---- Actions ----
    void firstData();
    void applyFilters();
    // A range chosen in the picker (Gregorian days).
    void setRange(const QDate& start, const QDate& end);
    void setDevice(const QString& device);
    void clearFilters();
    void loadMoreData();
    void removeInvoiceById(qint64 id);
    void updateHasDebtById(qint64 id, const QJsonValue& paymentItems);
    // The invoice detail sheet's result.
    void applyDetailResult(const QVariantMap& result);
    void setChartSettings(const SaleReportChartSettings& settings, bool rebuildPoints);
    // Reads the filtered rows' lines on a worker (a progress dialog with cancel on long work),
    // then opens the print dialog; returns at once.
    void exportFilteredInvoicesToPDF();
    bool isExporting() const;

signals:
    // A pass was applied (its rows, totals and chart), or a read failed.
    void passApplied();
    // An export ended: printed (or the dialog closed), cancelled, or failed.
    void exportEnded();
    void loadFailed(const QString& error);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _buildUi();
    void _runPass(bool withDeviceOptions);
    void _applyPass(salereport::Pass pass, bool withDeviceOptions);
    void _showRowsFrom(int first, int count);
    void _redrawRows();
    void _drawRowsFrom(qsizetype first);
    void _redrawSummary();
    void _redrawChart();
    void _redrawFilters();
    void _onCustomerSearchChanged(const QString& text);
    void _openRange();
    void _openDetail(const StoreMainInvoice& invoice);
    void _openPreInvoices();
    void _openChartSettings();
    void _showPoint(int index);
    void _showInfo();
    void _releaseRows();

    DB& _db;
    Clock* _clock;
    SaleReportChartSettings _settings;
    salereport::Query _query;
    salereport::Pass _pass;
    QStringList _deviceOptions{QStringLiteral("all")};
    QList<Row> _visibleRows;
    QString _fromText;
    QString _toText;
    bool _isLoading = true;
    bool _isFirstLoad = true;
    bool _rowsReleased = false;
    int _visibleCount = 0;    // keys covered by the shown rows
    quint64 _passSerial = 0;  // only the latest pass is shown
    QTimer _customerSearchTimer;
    SaleReportExport* _export = nullptr;
    std::vector<BusSubscription> _subscriptions;

    QScrollArea* _scroll = nullptr;
    QWidget* _chartCard = nullptr;
    QVBoxLayout* _chartLayout = nullptr;
    QLineEdit* _fromField = nullptr;
    QLineEdit* _toField = nullptr;
    QLineEdit* _customerSearch = nullptr;
    QComboBox* _deviceBox = nullptr;
    QPushButton* _clearButton = nullptr;
    QHBoxLayout* _summaryLayout = nullptr;
    QWidget* _rowsHost = nullptr;
    QVBoxLayout* _rowsLayout = nullptr;
    QLabel* _loadingLabel = nullptr;
};
