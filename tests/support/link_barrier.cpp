/*
 * Sends a uniquely marked ping through the bus and polls the server's received frames until that
 * ping is among them.
 */
#include "support/link_barrier.h"

#include "bus/bus_events.h"
#include "bus/safe_background_service.h"
#include "constants.h"
#include "server/test_server.h"

#include <QTest>
#include <QUuid>
#include <QVariantMap>

namespace linkbarrier {

bool waitForSentFrames(TestServer& server, int timeoutMs) {
    // A fresh mark for each call keeps a ping from an earlier barrier, still among the received
    // frames, from ending this wait too soon.
    const QString mark = QUuid::createUuid().toString(QUuid::WithoutBraces);
    constants::newService().invoke(
        busevent::sendMessage,
        {{QStringLiteral("message"), QVariantMap{{QStringLiteral("type"), QStringLiteral("ping")},
                                                 {QStringLiteral("barrier"), mark}}}});
    return QTest::qWaitFor(
        [&] {
            // Other pings may have arrived as well, so the type alone proves nothing and the mark
            // decides.
            for (const QVariantMap& frame : server.receivedOfType(QStringLiteral("ping"))) {
                if (frame.value(QStringLiteral("barrier")).toString() == mark) {
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
}

}  // namespace linkbarrier
