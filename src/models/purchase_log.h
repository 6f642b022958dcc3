#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// Reading the stored lines of a purchase (StoreCheck.allLogs). Whatever the server and older
// versions wrote there: a list of lines, an object with a "data" list, one line object, an object
// of numbered lines, numbers as text with "," separators. Reading never fails: anything that
// cannot be read gives no lines.
namespace purchaselog {

struct ReadOptions {
    // The supplier pages read without the "data" step: an object goes straight to the
    // one-line / numbered-lines test.
    bool dataList = true;
};

QList<QVariantMap> readLogs(const QString& text, ReadOptions options = {});

// An object that is itself one line: it has "productId", "count", "productionPrice" or "price".
bool looksLikeProductLog(const QVariantMap& entry);

// A number of a stored line: a number as is, a text with "," removed, anything else 0.
double toDouble(const QVariant& value);

// Whether the text reads as a list of lines at all (a log that reads as nothing must not be
// edited: its lines would be lost).
bool isReadable(const QString& text);

}  // namespace purchaselog
