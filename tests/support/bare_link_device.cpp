/*
 * Sends maps as compact JSON text over a web socket and appends each text message that arrives to
 * one list, which the lookups then search. Waiting goes by the growth of that list, not by
 * matching an answer to its request, so an unrelated frame counts too. The socket must be
 * connected before anything is sent.
 */
#include "support/bare_link_device.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

BareLinkDevice::BareLinkDevice() {
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
        // Text that is not a JSON object is still appended, as an empty map.
        frames << QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
    });
}

void BareLinkDevice::send(const QVariantMap& map) {
    socket.sendTextMessage(QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact)));
}

bool BareLinkDevice::sendAndWait(const QVariantMap& map, int answers) {
    // Taken before sending, so that frames already in the list do not count as answers.
    const qsizetype before = frames.size();
    send(map);
    return QTest::qWaitFor([&] { return frames.size() >= before + answers; }, 5000);
}

QVariantMap BareLinkDevice::answerTo(const QVariantMap& map, int answers) {
    return sendAndWait(map, answers) ? frames.last() : QVariantMap();
}

QList<QVariantMap> BareLinkDevice::ofType(const QString& type) const {
    QList<QVariantMap> found;
    for (const QVariantMap& frame : frames) {
        if (frame.value(QStringLiteral("type")).toString() == type)
            found << frame;
    }
    return found;
}

QVariantMap BareLinkDevice::last(const QString& type) const {
    const QList<QVariantMap> found = ofType(type);
    return found.isEmpty() ? QVariantMap() : found.last();
}
