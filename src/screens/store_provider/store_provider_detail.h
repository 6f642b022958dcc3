#pragma once

#include "components/jalali_date_range_picker.h"
#include "screens/store_products/purchase_ports.h"
#include "services/supplier_records.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class DB;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QVariantAnimation;

// One supplier's purchases (products and raw materials) with their cheque or debt state, the
// totals, a search, a Jalali range filter and the two-month chart; it leads to a new purchase,
// to each purchase's detail and to the rename form. Id 0 lists the purchases without a supplier.
// The records are read and summed on a worker connection once per load.
class StoreProviderDetail : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStep = 50;

    StoreProviderDetail(DB& db, const QString& name, qint64 providerId, PurchasePorts ports = {},
                        QWidget* parent = nullptr);

    bool isLoading() const { return _loading; }
    QString shownName() const { return _name; }
    QString titleText() const;
    const QList<StoreCheck>& fullList() const { return _full; }
    const QList<StoreCheck>& shownList() const { return _shown; }
    const suppliers::Totals& totals() const { return _totals; }
    const QList<suppliers::NewChartData>& chartPoints() const { return _chart; }
    int shownLimit() const { return _limit; }
    int cardCount() const;
    QPushButton* moreButton() const { return _more; }
    QLineEdit* searchField() const { return _search; }
    QLineEdit* fromField() const { return _fromField; }
    QLineEdit* toField() const { return _toField; }

    void getData();
    void filterSearch(const QString& text);
    void filterDate(const QDate& from, const QDate& to);
    void showMore();
    void openDatePicker();
    void openRecord(qint64 checkId);
    void openNewPurchase();
    void openRename();
    // A record sheet's result map: "pay" or "delete" of a record.
    void applyRecordResult(const QVariant& result);
    // The rename form's result: {"newName", ...}.
    void applyRename(const QVariant& result);

    // What the page opens (tests put recorders here).
    std::function<void(QWidget*, const StoreCheck&, std::function<void(const QVariant&)>)>
        openRecordSheet;
    std::function<bool(QWidget*, const QString& name, qint64 id, std::function<void()> closed)>
        openPurchaseEntry;
    std::function<void(QWidget*, const QString& name, qint64 id,
                       std::function<void(const QVariant&)>)>
        openRenameForm;
    std::function<void(QWidget*, std::function<void(std::optional<QPair<QDate, QDate>>)>)>
        pickRange;
    std::function<QDateTime()> now;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _build();
    // Reads the records; `quiet` keeps the list shown until the new one is there.
    void _read(bool quiet);
    void _loaded(const suppliers::DetailData& data);
    void _showContent();
    void _showRecords();
    void _showTotals();
    void _showChart();
    QWidget* _recordCard(const StoreCheck& record);

    DB& _db;
    PurchasePorts _ports;
    QString _name;
    qint64 _providerId = 0;
    bool _loading = true;
    int _run = 0;
    int _limit = kStep;
    QList<StoreCheck> _full;
    QList<StoreCheck> _shown;
    // The range last picked, kept over a reload.
    std::optional<QPair<QDate, QDate>> _range;
    suppliers::Totals _totals;
    QList<suppliers::NewChartData> _chart;

    QLabel* _title = nullptr;
    QVariantAnimation* _titleSlide = nullptr;
    QStackedWidget* _stack = nullptr;
    QVBoxLayout* _chartBox = nullptr;
    QWidget* _chartPanel = nullptr;
    QLabel* _purchaseCard = nullptr;
    QLabel* _chequeCard = nullptr;
    QLabel* _purchaseSummary = nullptr;
    QLabel* _chequeSummary = nullptr;
    QLabel* _heading = nullptr;
    QLineEdit* _search = nullptr;
    QLineEdit* _fromField = nullptr;
    QLineEdit* _toField = nullptr;
    QVBoxLayout* _records = nullptr;
    QPushButton* _more = nullptr;
};
