#pragma once

#include <QtGlobal>

class DB;
class QString;
class QWidget;

// The customer's profile as a bottom sheet at 0.9 of the window height, opened from a sale (the
// counter's customer card, the table checkout), which ignores what the profile hands back.
void openCustomerProfileSheet(DB& db, QWidget* context, const QString& name, const QString& phone,
                              const QString& address, qint64 userId);
