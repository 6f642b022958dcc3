/*
 * Turns stored settings, balances and printer lists into the values and Persian texts a page
 * shows, and builds the maps sent over the bus. The functions keep no changing state and can be
 * called in any order; input they cannot use yields a default rather than an error.
 * storedPrinterName and matchPrinter work as a pair: what the first returns for a chosen printer,
 * the second looks up again in a later list.
 */
#include "screens/setting/settings_rules.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace settings_rules {

const QList<PaperSize>& paperSizes() {
    static const QList<PaperSize> sizes = {
        {QStringLiteral("80mm"), QStringLiteral("رول حرارتی ۸۰ میلیمتر (استاندارد)")},
        {QStringLiteral("58mm"), QStringLiteral("رول حرارتی ۵۸ میلیمتر (دستگاه پوز)")},
        {QStringLiteral("A4"), QStringLiteral("کاغذ A4 (فاکتور کامل)")},
        {QStringLiteral("A5"), QStringLiteral("کاغذ A5 (فاکتور متوسط)")},
    };
    return sizes;
}

QString shownPaperSize(const QString& stored) {
    for (const PaperSize& size : paperSizes()) {
        if (size.value == stored) {
            return stored;
        }
    }
    return QStringLiteral("80mm");
}

int matchPrinter(const QList<PrinterInfo>& printers, const QString& stored) {
    // Every name contains the empty string, so without this check an unset printer would match the
    // first one in the list.
    if (stored.isEmpty()) {
        return -1;
    }
    for (int i = 0; i < printers.size(); ++i) {
        const PrinterInfo& p = printers[i];
        // List order decides, not how close the match is: for a stored "Kitchen", a printer named
        // "Kitchen 2" at index 0 is returned before one named "Kitchen" at index 1.
        if (p.url == stored || p.name == stored || p.name.contains(stored)) {
            return i;
        }
    }
    return -1;
}

QString storedPrinterName(const PrinterInfo& printer) {
    return printer.url.isEmpty() ? printer.name : printer.url;
}

QString printerLabel(const QString& name) {
    // A 20-character name stays whole; one of 21 becomes 20 characters and the dots, 23 in all.
    return name.size() > 20 ? name.left(20) + QStringLiteral("...") : name;
}

QString smsBalanceText(std::optional<int> count) {
    const int value = count.value_or(0);
    if (value == -100) {
        return QStringLiteral("نامحدود");
    }
    return QString::number(value) + QStringLiteral(" پیامک");
}

bool isRestaurant(const QString& storeKind) {
    return storeKind == QStringLiteral("رستوران") || storeKind == QStringLiteral("کافه") ||
           storeKind == QStringLiteral("فست فود");
}

QString turnLine(int currentTurn) {
    if (currentTurn == 0) {
        return QStringLiteral("هنوز نوبتی ثبت نشده (نوبت بعدی: ۱)");
    }
    return QStringLiteral("شماره نوبت فعلی: ") + QString::number(currentTurn) +
           QStringLiteral(" (نوبت بعدی: ") + QString::number(currentTurn + 1) + QStringLiteral(")");
}

QTime pickerStartTime(const QString& stored) {
    // "7:5" gives 07:05 and "08:30:15" gives 08:30, as later parts are ignored. A bad hour drops
    // the whole time, so "24:10" gives 00:00, while a bad minute keeps the hour, so "9:xx" gives
    // 09:00.
    const QStringList parts = stored.split(QLatin1Char(':'));
    if (parts.size() < 2) {
        return QTime(0, 0);
    }
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = parts[0].trimmed().toInt(&hourOk);
    const int minute = parts[1].trimmed().toInt(&minuteOk);
    if (!hourOk || hour < 0 || hour > 23) {
        return QTime(0, 0);
    }
    if (!minuteOk || minute < 0 || minute > 59) {
        return QTime(hour, 0);
    }
    return QTime(hour, minute);
}

QString resetTimeText(const QTime& time) {
    // Both parts are padded to two digits, so 7:05 becomes "07:05", which pickerStartTime reads
    // back as the same time.
    return QStringLiteral("%1:%2")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

namespace {

// The inner object travels as compact JSON text under "message", not as a nested map, so a
// receiver has to parse it. Both callers put the device id inside that text as well as beside it.
QVariantMap busMessage(const QJsonObject& inner, const QString& deviceId) {
    return {{QStringLiteral("message"),
             QString::fromUtf8(QJsonDocument(inner).toJson(QJsonDocument::Compact))},
            {QStringLiteral("deviceId"), deviceId}};
}

}  // namespace

QVariantMap resetTurnMessage(const QString& deviceId) {
    return busMessage({{QStringLiteral("type"), QStringLiteral("resetTurn")},
                       {QStringLiteral("deviceId"), deviceId}},
                      deviceId);
}

QVariantMap resetTimeMessage(const QString& resetTime, const QString& deviceId) {
    return busMessage({{QStringLiteral("type"), QStringLiteral("updateTurnResetTime")},
                       {QStringLiteral("resetTime"), resetTime},
                       {QStringLiteral("deviceId"), deviceId}},
                      deviceId);
}

QString deviceRowText(std::optional<qint64> deviceNumber,
                      const std::optional<QString>& deviceCode) {
    // Without a number the code alone is not shown. Number 12 with code "AB" gives "12 - AB", and
    // with no code "12".
    if (!deviceNumber) {
        return QString();
    }
    QString text = QString::number(*deviceNumber);
    if (deviceCode && !deviceCode->isEmpty()) {
        text += QStringLiteral(" - ") + *deviceCode;
    }
    return text;
}

}  // namespace settings_rules
