#pragma once

#include <QString>

// The texts the link's status takes. The connection state follows them: it is online exactly
// while the status is onlineText().
namespace linkstatus {

QString connectingText();  // "...در حال اتصال"
QString onlineText();      // "سولوانتا"
QString updatingText();    // "به روزرسانی"

}  // namespace linkstatus

// What a manual reconnect reads and sets of the connection state.
class LinkStatusHolder {
public:
    virtual ~LinkStatusHolder() = default;
    virtual bool online() const = 0;
    virtual void setTextMain(const QString& text) = 0;
};
