#pragma once

#include <QList>
#include <QPointer>

class QWidget;
struct TableOrderServices;

// Opens the table-order screens' sheets as children of `window`, each appended to `sheets` (the
// newest last) for the test to drive without a modal loop; the print sheet closes at once,
// printing nothing. The window and the list outlive the services.
void openSheetsIn(TableOrderServices& services, QWidget& window, QList<QPointer<QWidget>>& sheets);
