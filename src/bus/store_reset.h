#pragma once

#include <QObject>

// The one announcement that this device no longer holds the store it held: a sign-out of any
// kind (the person, an ended session, a refused link or request, another account signing in).
// Whatever keeps the store's data in memory (the shared holders, caches, the uploader's run,
// the in-memory lists) connects to `forgotten` when it is made and lets go of that data there,
// so no sign-out path keeps a list of what to reset.
class StoreReset : public QObject {
    Q_OBJECT
public:
    static StoreReset& instance();

    // Sent by the sign-out just before the database is cleared: what is under way in the store
    // ends in it now (a sale waiting for the server's answer is kept as an unsent sale).
    void announceLeaving();
    // Sent by the sign-out once the database is cleared and the account is gone.
    void announce();

signals:
    void leaving();
    void forgotten();

private:
    StoreReset() = default;
};
