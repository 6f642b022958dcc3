#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include <memory>

#include "bus/safe_background_service.h"
#include "link/db_link_database.h"
#include "providers/connecting_state.h"

class SearchedBarcode;

// One device's counter in a process of its own, for tests that kill it (SIGKILL) in the middle of
// a sale. It plays the device as the program does: the database and the documents folder (the
// counter's tabs) of the environment the program reads (SOLVANTA_DB_DIR, SOLVANTA_DOCUMENTS_DIR),
// the identity of COMPUTERNAME and USERNAME, the stored account and the live link to
// SOLVANTA_SITE_API. It opens the counter screen, scans a barcode a number of times, confirms,
// and writes each step to its standard output as one line the test waits for:
//   "linked"             the link is up and the counter open
//   "sent <payId>"       the sale went out
//   "answer <invoiceId>" the registration answer has reached this device (stored by the
//                        broadcast handler) and the counter has not heard of it yet
//   "sheet <invoiceId>"  the print sheet of the sale is open
//   "failed <why>"       a step could not be done
// With `freezeOnAnswer` the UI thread stops after "answer", so nothing on the screen reacts
// before the test kills the process.
class CounterSeller : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString barcode;
        int scans = 1;
        bool freezeOnAnswer = false;
        // The counter's wait for the answer; long, so the kill comes before its time-out.
        int responseTimeoutMs = 60000;
    };

    explicit CounterSeller(Options options, QObject* parent = nullptr);
    ~CounterSeller() override;

    // Opens the store and the link; false (after a "failed" line) when one cannot be had.
    bool start();

private:
    void _sell();
    static void _say(const QString& line);

    Options _options;
    DbLinkDatabase _linkDatabase;
    ConnectingState _connection;
    BusSubscription _linkStatus;
    BusSubscription _answerHeard;
    std::unique_ptr<QWidget> _window;
    SearchedBarcode* _counter = nullptr;
};
