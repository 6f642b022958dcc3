/*
 * Supplies the status texts from one place, so setters and readers use identical strings.
 */
#include "link/link_status.h"

namespace linkstatus {

QString connectingText() {
    return QStringLiteral("...در حال اتصال");
}

QString onlineText() {
    return QStringLiteral("سولوانتا");
}

QString updatingText() {
    return QStringLiteral("به روزرسانی");
}

}  // namespace linkstatus
