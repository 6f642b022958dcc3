#pragma once

#include "platform/url_launcher.h"

#include <QList>

// A URL launcher for tests: records what was asked and answers as configured.
class RecordingUrlLauncher : public UrlLauncher {
public:
    QList<QUrl> checked;
    QList<QUrl> launched;
    bool canLaunchAnswer = true;
    bool launchAnswer = true;

    bool canLaunch(const QUrl& url) override {
        checked.append(url);
        return canLaunchAnswer;
    }
    bool launch(const QUrl& url) override {
        launched.append(url);
        return launchAnswer;
    }
};
