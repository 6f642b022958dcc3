#pragma once

class QWidget;

// How the home page and the dashboards open one another. Each checks the device's report access
// first (a refusal shows the section's message for 5 s) and pushes the page on the navigator of
// `from` (or the root one); the stock-alerts sheet opens at `heightShare` of the window.
void openAnalyticsDashboard(QWidget* from);
void openProfitLossDashboard(QWidget* from);
void openRemindersDashboard(QWidget* from);
void openInventoryAlertsSheet(QWidget* from, double heightShare);
