/*
 * Builds table-order services whose requests never touch a network: whatever the path or form
 * fields, the completion runs inside post() itself, before it returns. Connection, invoices and
 * products are held by pointer, so the caller keeps them alive.
 */
#include "support/table_order_services.h"

#include <QJsonArray>
#include <QJsonObject>

TableOrderServices tableOrderServices(ConnectingState& connection, InvoiceState& invoices,
                                      NotifierStoreProducts& products, const QStringList& tables) {
    TableOrderServices services;
    services.connection = &connection;
    services.invoices = &invoices;
    services.products = &products;
    QJsonArray list;
    for (const QString& code : tables) {
        list.append(QJsonObject{{"code", code}});
    }
    // The list is captured by value because the lambda outlives this function's locals.
    services.post = [list](const QString&, const FormFields&, QObject*,
                           HttpClient::Completion answer) {
        answer(HttpAnswer{true,
                          QJsonObject{{"check", true}, {"logout", false}, {"allTable", list}},
                          200,
                          true,
                          {}});
    };
    return services;
}
