#pragma once

#include <QString>

// A customer that a sale makes (a phone no customer has) is numbered by the sale's moment, so
// every device that stores the sale, and the server, give it the same id.
namespace salecustomer {

// The sale's moment ("yyyy-MM-dd" and "HH:mm:ss" or "HH:mm", local time) in seconds since the
// epoch; `fallback` when it does not read as one.
qint64 idOf(const QString& date, const QString& time, qint64 fallback);

}  // namespace salecustomer
