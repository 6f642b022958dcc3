#pragma once

#include "screens/invoice/table_orders/table_order_services.h"

#include <QStringList>

// The table-order services a test of the table-order screens starts from: the link, the
// invoices and the products it is given, and the table list answered at once with `tables`.
// The test adds the sheets and the print sheet it needs, and catches the messages with
// RecordingMessages.
TableOrderServices tableOrderServices(ConnectingState& connection, InvoiceState& invoices,
                                      NotifierStoreProducts& products, const QStringList& tables);
