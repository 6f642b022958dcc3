#pragma once

#include "screens/invoice/table_orders/table_order_services.h"

#include <QStringList>

// The table-order services a test of the table-order screens starts from: the link, the
// invoices and the products it is given, every notice collected into `notices`, and the table
// list answered at once with `tables`. The test adds the sheets and the print sheet it needs.
TableOrderServices tableOrderServices(ConnectingState& connection, InvoiceState& invoices,
                                      NotifierStoreProducts& products, QStringList& notices,
                                      const QStringList& tables);
