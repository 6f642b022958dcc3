#pragma once

#include "components/pdf_stream_packer.h"

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Packs a PDF's page streams on a thread of its own while the writer lays out the next pages:
// packing was a fifth of a long report's time. The streams come back in the order given, each
// the bytes `PdfStreamPacker` gives, so the file is the same as packed in line. Without a thread
// (none could be started) each is packed when given.
class PdfBackgroundPacker {
public:
    PdfBackgroundPacker();
    // Waits for the stream being packed, drops those not taken.
    ~PdfBackgroundPacker();
    PdfBackgroundPacker(const PdfBackgroundPacker&) = delete;
    PdfBackgroundPacker& operator=(const PdfBackgroundPacker&) = delete;

    // Hands `data` over to be packed; waits while many given streams are not yet packed, so a
    // report's pages are not all held at once.
    void give(QByteArray data);
    // Streams given and not yet taken.
    qsizetype waiting() const { return _given - _taken; }
    // The next stream packed, in the order given: false when it is not packed yet and `wait` is
    // false, or none waits. `spent` gets the buffer the stream was given in, emptied, for reuse.
    bool take(QByteArray& packed, QByteArray& spent, bool wait);

private:
    struct Job {
        QByteArray data;
        QByteArray packed;
    };
    void _run();

    PdfStreamPacker _packer;  // the thread's, or the caller's when there is no thread
    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<Job> _toPack;
    std::deque<Job> _packed;
    bool _stopping = false;
    qsizetype _given = 0;
    qsizetype _taken = 0;
};
