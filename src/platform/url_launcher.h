#pragma once

#include <QUrl>

// Opens addresses (web pages, "sms:" and "tel:" links) in the system's external application.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;

    // Whether the address is one that can be handed to the system at all.
    virtual bool canLaunch(const QUrl& url) = 0;
    // Hands the address to the system; false when it could not be opened.
    virtual bool launch(const QUrl& url) = 0;
};

// The launcher over QDesktopServices.
class DesktopUrlLauncher : public UrlLauncher {
public:
    bool canLaunch(const QUrl& url) override;
    bool launch(const QUrl& url) override;
};
