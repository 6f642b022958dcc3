#pragma once

#include "platform/print_service.h"

#include <QList>
#include <QString>
#include <QTime>
#include <QVariantMap>

#include <optional>

// The settings page's texts and choices, apart from its widgets.
namespace settings_rules {

struct PaperSize {
    QString value;
    QString label;
};
const QList<PaperSize>& paperSizes();
// The size shown in the drop-down: the stored one when it is one of the four, else "80mm".
QString shownPaperSize(const QString& stored);

// The index of the first printer whose address equals the stored name, or whose display name
// equals or contains it; -1 for an empty name or no match.
int matchPrinter(const QList<PrinterInfo>& printers, const QString& stored);
// What choosing the printer stores: its address, else its display name.
QString storedPrinterName(const PrinterInfo& printer);
// A display name cut to its first 20 characters plus "..." when longer.
QString printerLabel(const QString& name);

// "نامحدود" for -100, else the balance and " پیامک" (0 before the home check has answered).
QString smsBalanceText(std::optional<int> count);
bool isRestaurant(const QString& storeKind);

QString turnLine(int currentTurn);
// The time the picker opens at for a stored reset time.
QTime pickerStartTime(const QString& stored);
QString resetTimeText(const QTime& time);

// The bus calls ("sendMessage" data) of the queue-number reset and of a new reset time.
QVariantMap resetTurnMessage(const QString& deviceId);
QVariantMap resetTimeMessage(const QString& resetTime, const QString& deviceId);

// "شماره دستگاه" row text; empty when the account has no device number.
QString deviceRowText(std::optional<qint64> deviceNumber, const std::optional<QString>& deviceCode);

}  // namespace settings_rules
