#pragma once

class QSqlDatabase;

// The worker threads' read connections to the store's file, known while they are open, so that
// the store's clearing stops every read in flight instead of waiting for it: a page's
// whole-period read held a sign-out for as long as it ran, since the log cannot be emptied under
// an open read. DB::withWorkerConnection, the one door of worker reads, registers each
// connection it opens.
namespace workerreadstop {

struct OpenRead;

// Held by DB::withWorkerConnection from the connection's open to just before its close.
class Registration {
public:
    explicit Registration(const QSqlDatabase& connection);
    ~Registration();
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

    // False while the store is being cleared: the read must not run.
    bool admitted() const { return _entry != nullptr; }

private:
    OpenRead* _entry = nullptr;
};

// Held by the clearing: every registered read stops at its next step (SQLite's interrupt for
// the statement running, a progress check for one begun after it), and no worker read starts
// until the last holder goes.
class StopAll {
public:
    StopAll();
    ~StopAll();
    StopAll(const StopAll&) = delete;
    StopAll& operator=(const StopAll&) = delete;

    // How many reads were stopped.
    int stopped() const { return _stopped; }

private:
    int _stopped = 0;
};

}  // namespace workerreadstop
