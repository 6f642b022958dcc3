#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

#include "services/http_client.h"

class ConnectingState;
class DB;
class InvoiceState;
class NotifierStoreProducts;
class QWidget;
class SafeBackgroundService;
class StatisticsProvider;
struct PrintFactorData;

// What the table order screens use around them. Anything left empty takes the window's or the
// process's own (the root view's holders, the shared bus, the print sheet).
struct TableOrderServices {
    SafeBackgroundService* bus = nullptr;
    ConnectingState* connection = nullptr;  // none: the link counts as down
    StatisticsProvider* statistics = nullptr;
    InvoiceState* invoices = nullptr;
    NotifierStoreProducts* products = nullptr;
    // Opens the print sheet of a sale over `context`; `closed` runs once it closes, however.
    std::function<void(QWidget* context, const PrintFactorData& data, std::function<void()> closed)>
        openPrintSheet;
    // Opens a sheet of the given share of the window's height; `done` gets its closing value.
    std::function<void(QWidget* context, QWidget* view, double heightShare,
                       std::function<void(const QVariant& result)> done)>
        openSheet;
    // A form post to the server (the table list).
    std::function<void(const QString& path, const FormFields& fields, QObject* context,
                       HttpClient::Completion done)>
        post;

    // The same with every empty one filled in; the print sheet it opens reads `db`.
    TableOrderServices resolved(DB& db) const;
    SafeBackgroundService& theBus() const;
    bool online() const;
};

// Closes the sheet that holds `view` with the value; false when it stands in no sheet.
bool closeTableSheet(QWidget* view, const QVariant& result = QVariant());
