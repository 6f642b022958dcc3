#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <QWebSocket>

// A bare device on the double's link, for tests of the double's answers: it sends JSON messages
// and records every frame it gets.
class BareLinkDevice {
public:
    BareLinkDevice();

    QWebSocket socket;
    QList<QVariantMap> frames;

    void send(const QVariantMap& map);
    // Sends and waits (5 s at most) for as many new frames as the answer has; whether they came.
    bool sendAndWait(const QVariantMap& map, int answers = 1);
    // The same, giving the last frame (an empty map when the frames did not all come).
    QVariantMap answerTo(const QVariantMap& map, int answers = 1);
    // The frames of a type, oldest first, and the newest one (empty when none).
    QList<QVariantMap> ofType(const QString& type) const;
    QVariantMap last(const QString& type) const;
};
