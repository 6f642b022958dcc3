/*
 * Signs the test process in to a store without any screen: the store's fixture is turned into the
 * answer of a code check, parsed into account values, and handed to a first download into this
 * process's own database. Progress comes back through a signal, so the call blocks on an event
 * loop until the download ends.
 */
#include "support/store_sign_in.h"

#include "constants.h"
#include "db/db.h"
#include "services/http_client.h"

#include <QSignalSpy>

namespace storesignin {

QJsonObject codeCheckAnswer(const StoreFixture& store) {
    QJsonObject answer = store.account;
    answer.insert(QStringLiteral("check"), true);
    answer.insert(QStringLiteral("userCode"), store.userCode);
    answer.insert(QStringLiteral("userId"), store.userId);
    return answer;
}

bool byDownload(HttpClient& http, const StoreFixture& store, InitDownloadPorts ports) {
    QString error;
    const auto values =
        InitAccountValues::fromCheckAnswer(store.phone, codeCheckAnswer(store), &error);
    if (!values) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    if (!ports.signIn) {
        ports.signIn = [](const userModel& account) { constants::setUser(account); };
    }
    InitDownload download(http, DB::instance(), ports);
    download.setFinishDelayMs(0);
    download.setDeviceId(QStringLiteral("WIN_COUNTER-1_sara"));
    QSignalSpy finished(&download, &InitDownload::finished);
    if (!download.start(*values)) {
        return false;
    }
    // The spy is connected before start(), so an end reported inside start() is already recorded;
    // waiting then would sit out 20 seconds for a second signal.
    if (finished.isEmpty() && !finished.wait(20000)) {
        return false;
    }
    return finished.first().first().toBool() && constants::user().id == store.userId;
}

}  // namespace storesignin
