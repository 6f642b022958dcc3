#pragma once

#include <QToolButton>

// A back arrow for a screen that may be pushed as a whole page: shown only while the screen is
// a navigator's page standing above another, so a screen that is also a side-bar page shows none
// there. A click is a back request to that navigator.
class PageBackButton : public QToolButton {
    Q_OBJECT
public:
    PageBackButton(QWidget* page, QWidget* parent);

    // Whether `page` is a navigator's page with a page beneath it.
    static bool canGoBack(const QWidget* page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* _page;
};
