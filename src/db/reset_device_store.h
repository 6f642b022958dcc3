#pragma once

class DB;

// The device's own settings carried through the reset of ending sessions: the whole Settings
// row (printers, paper size, switches, rights, the queue's reset time; not the queue's number,
// which is the store's) and the account row's place on the map and last club draw. They are
// written here in the clearing's own transaction and put back in the transaction that stores
// the account again after the download, so a program killed at any moment between loses none
// of them: what was not put back yet waits here, under its account, for that account's next
// download. The device that asks to end the sessions keeps them here before the request goes
// out: whichever clearing follows (its own after the answer, or that of an ended session when
// the answer is lost or the program was killed) finds the copy and keeps the whole device
// again, with the values it has then.
class ResetDeviceStore {
public:
    explicit ResetDeviceStore(DB& db);

    // Keeps row 1 of Settings and the lowest account row's place and club date under that
    // account; nothing without an account row or a Settings row.
    [[nodiscard]] bool keep();
    // Whether a copy is kept for the account signed in (the lowest account row): only this
    // device's own request to end the sessions leaves one there before its clearing.
    [[nodiscard]] bool isKeptForSignedIn();
    // Forgets the copy kept for the account signed in (its request was refused: its sessions
    // go on).
    [[nodiscard]] bool forgetForSignedIn();
    // Puts what was kept for the account back into row 1 and the account row (not the queue's
    // number and cycle: the store's, downloaded) and forgets it; nothing changes when nothing is
    // kept.
    [[nodiscard]] bool restoreFor(qint64 accountId);

private:
    [[nodiscard]] bool createTable();

    DB& _db;
};
