#pragma once

#include <QObject>

// Watches the sign-out's progress text over the window: how often it was painted by the moment
// the store began to leave (StoreReset::leaving), when the clearing holds the UI thread.
class SignOutProgressWatch : public QObject {
    Q_OBJECT

public:
    SignOutProgressWatch();

    // The text's paints counted as the store began to leave; -1 while it has not left.
    int paintsAsTheStoreLeft() const { return _paintsAsTheStoreLeft; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int _paints = 0;
    int _paintsAsTheStoreLeft = -1;
};
