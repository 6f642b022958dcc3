#pragma once

#include <QList>
#include <QWidget>

#include "models/profit_report.h"
#include "models/store_main_invoice.h"

class Clock;
class DB;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The purchase, sale and profit report ("دریافت گزارش مالی"): the invoices of a range of days,
// each line priced at purchase and at sale price, summed into purchase, sale, the discounts given,
// what came in and the profit on it, and exported as a PDF. The range is read on a worker
// connection; cards are built 50 at a time.
class TaxReport : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;
    // The summary table's column of the profit.
    static constexpr int kProfitColumn = 6;

    explicit TaxReport(DB& db, QWidget* parent = nullptr, Clock* clock = nullptr);

    // ---- State (read by the tests) ----
    bool isLoading() const { return _isLoading; }
    bool isGeneratingPdf() const { return _isGeneratingPdf; }
    const QList<StoreMainInvoice>& allInvoices() const { return _allInvoices; }
    int visibleCount() const { return _visibleCount; }
    const profitreport::Summary& summary() const { return _summary; }
    // The range's days as Gregorian date texts ("2024-3-5"); the fields show them in Jalali.
    QString fromDateText() const;
    QString toDateText() const;
    QPushButton* pdfButton() const { return _pdfButton; }

    // ---- Actions ----
    // A range chosen in the picker (Gregorian days; an invalid one leaves a field empty).
    void pickRange(const QDate& start, const QDate& end);
    void filterDate(const QString& first, const QString& last);
    void loadMoreInvoices();
    // Makes the PDF and opens the print dialog; false when it failed (the pop-up is shown).
    bool generatePdf();

signals:
    void loaded();
    void loadFailed(const QString& error);

private:
    // Reads the range's invoices; `quiet` keeps the list shown (and as far scrolled) until the
    // new rows are there.
    void _read(const QString& first, const QString& last, bool quiet);
    void _buildUi();
    void _openRange();
    void _redrawList();
    void _redrawSummary();
    QWidget* _invoiceCard(const StoreMainInvoice& invoice);

    DB& _db;
    Clock* _clock;
    bool _isLoading = false;
    bool _isGeneratingPdf = false;
    QList<StoreMainInvoice> _allInvoices;
    int _visibleCount = 0;
    profitreport::Summary _summary;
    quint64 _serial = 0;
    // The range as picked, Gregorian "2024-3-5": what is read and what the PDF is given.
    QString _fromDay;
    QString _toDay;

    QLineEdit* _fromField = nullptr;
    QLineEdit* _toField = nullptr;
    QScrollArea* _scroll = nullptr;
    QWidget* _listHost = nullptr;
    QVBoxLayout* _listLayout = nullptr;
    QWidget* _summaryHost = nullptr;
    QPushButton* _pdfButton = nullptr;
};
