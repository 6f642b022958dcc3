#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

class TestServer;

namespace doublehttp {

// Posts a URL-encoded form to one of the double's HTTP paths ("apis/home"), as a device does, and
// waits (5 s at most) for its JSON answer; an empty object when none came.
QJsonObject postForm(const TestServer& server, const QString& path,
                     const QList<QPair<QString, QString>>& fields);

// Posts the fields and one file part (named `part`, as "upload_image.jpg", "image/jpeg") as a
// multipart form, as the profile's logo upload does; its JSON answer, or an empty object.
QJsonObject postFile(const TestServer& server, const QString& path,
                     const QList<QPair<QString, QString>>& fields, const QString& part,
                     const QByteArray& bytes);

}  // namespace doublehttp
