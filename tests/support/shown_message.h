#pragma once

#include <QString>
#include <QtTest>

// A pop-up a screen showed through its ports: its kind ("error", "success"), text and seconds.
struct ShownMessage {
    QString kind;
    QString text;
    int seconds = 0;
    bool operator==(const ShownMessage& other) const = default;
};

namespace QTest {
template <>
inline char* toString(const ShownMessage& shown) {
    return qstrdup(qPrintable(
        QStringLiteral("%1 \"%2\" %3s").arg(shown.kind, shown.text).arg(shown.seconds)));
}
}  // namespace QTest
