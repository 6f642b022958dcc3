#pragma once

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

#include "models/sale_report_pass.h"

class DB;
class QWidget;

// The sales report's PDF export: the filtered rows' lines read on a worker (a progress dialog
// with cancel on long work), then the print dialog. One runs at a time.
class SaleReportExport : public QObject {
    Q_OBJECT
public:
    // The dialogs and messages belong to `page`.
    explicit SaleReportExport(QWidget* page);

    bool isRunning() const { return _running; }
    // Starts the export of `keys` under the date fields' texts and the pass's `totals`; returns
    // at once, and does nothing while one is running.
    void start(DB& db, const QList<salereport::RowKey>& keys, const salereport::Totals& totals,
               const QString& fromText, const QString& toText, const QDate& today);

signals:
    // Printed (or the dialog closed), cancelled, or failed.
    void ended();

private:
    QWidget* _page;
    bool _running = false;
};
