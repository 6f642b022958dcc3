#pragma once

#include <QString>

#include <functional>

class HttpClient;
class QWidget;

// What the supplier-order screens need from the rest of the program. The defaults use a shared
// HTTP client with a 20 s limit, the pop-ups, the add-address sheet and the root navigator;
// tests replace single members.
struct SupplierOrderPorts {
    std::function<HttpClient&()> http;
    // The approval's messages: a bar at the window's bottom.
    std::function<void(QWidget* context, const QString& text)> showBar;
    // Opens the store profile's add-address sheet without waiting for its result; `closed`
    // runs when it closes (the approval sheet then lists an address added there).
    std::function<void(QWidget* context, std::function<void()> closed)> openAddAddress;
    // After the last line of an order went: a fresh desktop shell.
    std::function<void()> openShell;
};

namespace checkout {

// The ports in force (the defaults until a test changes them).
SupplierOrderPorts& supplierOrderPorts();
SupplierOrderPorts defaultSupplierOrderPorts();

// How long a request to the server may take before the screen gives up on it.
inline constexpr int kRequestLimitMs = 20000;

}  // namespace checkout
