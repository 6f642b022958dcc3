#pragma once

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One message of the store's conversation with the support desk.
struct HelpMessage {
    qint64 id = -1;  // -1 until the server acknowledged a message of this device
    QString text;
    QDate date;  // the day it was written (shown in the Jalali calendar)
    bool sending = false;
    bool failed = false;  // its send was refused or never reached the server
    int type = 0;         // 0 written by the store, anything else by support
    int localKey = 0;     // non-zero for a message written on this device since the page opened

    bool fromStore() const { return type == 0; }
};

namespace help_messages {

// The messages of a load answer, in the answer's order (newest first). Absent when the answer
// cannot be used as a whole: "check" not true, no "messages" list, or an item that cannot be read
// (an id that is no integer, a type or text of the wrong kind, a date that is no calendar day).
std::optional<QList<HelpMessage>> readLoadAnswer(const QJsonObject& answer);

// The id the server gave a sent message: the answer's integer "id", 0 when it has none.
qint64 sentMessageId(const QJsonObject& answer);

// "1403/01/01": the Jalali day under a bubble.
QString dateText(const QDate& date);

}  // namespace help_messages
