#pragma once

class DB;
class QWidget;

// How the dashboards open one another. Each checks the device's report access first (a refusal
// shows the section's message for 5 s) and pushes the page, built over the opener's database, on
// the navigator of `from` (or the root one); the stock-alerts sheet opens at `heightShare` of the
// window.
void openAnalyticsDashboard(DB& db, QWidget* from);
void openProfitLossDashboard(DB& db, QWidget* from);
void openRemindersDashboard(DB& db, QWidget* from);
void openInventoryAlertsSheet(QWidget* from, double heightShare);
