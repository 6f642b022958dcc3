#pragma once

#include "screens/store_products/purchase_ports.h"

#include <QStringList>
#include <QVariant>

#include <functional>

class AddNewStoreFactor;
class QWidget;
class TwoDevices;

// The store of the two-device purchase tests: product 1 "کالای پ" (2 in stock, price 1,000,
// production price 800, barcode 5551) and supplier 5 "علی".
namespace purchasestore {

// Starts `devices` on that store and gives the double product 1's stock of 2; false (see
// TwoDevices::error()) when the start fails.
bool start(TwoDevices& devices);

// Fills a purchase entry as a person does for 3 of product 1 bought at 900 and sold at 1,200,
// factor code "F-100"; the test submits it.
void fillThreeBought(AddNewStoreFactor& entry);

// The purchase screens' ports: online, every question answered yes, a supermarket, no products
// page; `close` sees each sheet close (the messages shown are caught with RecordingMessages).
PurchasePorts ports(std::function<void(QWidget*, const QVariant&)> close);

}  // namespace purchasestore
