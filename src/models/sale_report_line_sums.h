#pragma once

#include "models/sale_report_figures.h"

#include <QString>

#include <optional>

// What the lines of an invoice add up to, kept apart from the invoice's other columns so the
// sold invoices can store it when the invoice is written (db_sold_lines.cpp) and the report's
// pass read it back instead of the lines.
namespace salereport {

// `itemsTotal` is empty where the stored final price stands in for it (lines that are not valid
// JSON, JSON that is not a list, a line that is not an object); cost and discounts keep what the
// lines before such a fault added.
struct LineSums {
    std::optional<double> itemsTotal;
    double productionCost = 0.0;
    double productDiscounts = 0.0;
};

LineSums readLineSums(const QString& allOrders);
// The figures of an invoice from what its lines add up to.
InvoiceFigures invoiceFigures(const LineSums& sums, double finalPrice, qint64 off, qint64 clubOff);

}  // namespace salereport
