#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One delivery address of the store, as the server gave it back when it was added. Kept in
// memory only (constants::allAddress()).
struct AddressModels {
    qint64 id = 0;
    QString name;      // the store name at that address
    QString address;   // the street address
    QString receiver;  // who receives the goods
    QString phone;     // the telephone at that address
    QString lat;       // the pin's latitude, a decimal number as text
    QString lon;       // the pin's longitude, a decimal number as text
    // The supplier-order approval's mark of the address chosen for an order; never sent.
    bool selected = false;

    // The record from the add answer's "data": "id" an integer (a whole number or its text),
    // the six others texts. Nothing when a field is missing or of another kind.
    static std::optional<AddressModels> fromAddAnswer(const QJsonObject& data);
};
