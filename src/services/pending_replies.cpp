/*
 * Cuts a network manager's replies loose from their finished handlers, then aborts those still
 * running.
 */
#include "services/pending_replies.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace pendingreplies {

void dropAll(QNetworkAccessManager* network) {
    for (QNetworkReply* reply : network->findChildren<QNetworkReply*>()) {
        // Has to come before abort(), which itself emits finished.
        QObject::disconnect(reply, &QNetworkReply::finished, nullptr, nullptr);
        if (reply->isRunning()) {
            reply->abort();
        }
    }
}

}  // namespace pendingreplies
