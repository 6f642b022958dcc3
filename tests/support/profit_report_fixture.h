#pragma once

#include "screens/reports/tax_report_pdf.h"

#include <QString>

#include <functional>

// The profit report's input over the first week of March 2025: invoices 1 to `count`, each
// holding the lines `ordersOf(i)` gives (its JSON as stored).
taxreportpdf::Input profitReportFixture(int count, const std::function<QString(int)>& ordersOf);
