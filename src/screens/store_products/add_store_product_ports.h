#pragma once

#include "bus/safe_background_service.h"
#include "screens/store_products/form_creator.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class DB;
class HttpClient;
class QWidget;

// What the add-product form reaches outside itself; tests put recorders in its place.
struct AddStoreProductPorts {
    SafeBackgroundService* bus = nullptr;  // nullptr: the application's bus
    std::function<HttpClient&()> http;
    // The online flag of the window's connection state at the moment of sending.
    std::function<bool(QWidget*)> isOnline;
    // Whether a stored product has exactly this serial.
    std::function<bool(const QString&)> serialTaken;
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
    std::function<QDate()> today;

    // The program's own, reading the store's database `db`.
    static AddStoreProductPorts defaults(DB& db);
    // Every port left empty takes the program's own.
    AddStoreProductPorts filled(DB& db) const;
};
