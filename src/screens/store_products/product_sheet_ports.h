#pragma once

#include "screens/store_products/form_creator.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class DB;
class HttpClient;
class SafeBackgroundService;
class QWidget;
struct StoreProducts;

// What the edit-product sheet and the sheets it opens reach outside themselves; tests put
// recorders in place of any of them, the rest stay the program's own.
struct ProductSheetPorts {
    SafeBackgroundService* bus = nullptr;  // nullptr: the application's bus
    std::function<HttpClient&()> http;
    // The online flag of the window's connection state at the moment of sending.
    std::function<bool(QWidget*)> isOnline;
    std::function<std::optional<StoreProducts>(qint64 id)> readProduct;
    std::function<QDate()> today;
    // Where the barcode picture is written: the user's downloads folder.
    std::function<QString()> downloadFolder;
    // The gallery: a picture file picked in the system's dialog, "" when cancelled.
    std::function<QString(QWidget*)> pickImage;
    // The Jalali picker in text-entry mode; `done` gets the day, or none when dismissed.
    std::function<void(QWidget*, const QDate& initial, const QDate& first, const QDate& last,
                       std::function<void(std::optional<QDate>)> done)>
        pickDate;
    // The properties sheet with the current rows; `done` gets the new rows, or none.
    std::function<void(QWidget*, const FormEntries&,
                       std::function<void(std::optional<FormEntries>)>)>
        editProperties;
    // The production sheet; `done` gets the units made, or none.
    std::function<void(QWidget*, qint64 productId, std::function<void(std::optional<double>)>)>
        produce;
    // The product's sales chart.
    std::function<void(QWidget*, qint64 productId)> openChart;

    // The program's own, over the store's database `db`.
    static ProductSheetPorts defaults(DB& db);
    // Every port left empty takes the program's own.
    ProductSheetPorts filled(DB& db) const;
};

// The bus the ports name.
SafeBackgroundService& busOf(const ProductSheetPorts& ports);
// Opens `view` as a bottom sheet `heightShare` of the window high.
void openProductSheet(QWidget* context, QWidget* view, qreal heightShare,
                      std::function<void(const QVariant&)> done = {});
