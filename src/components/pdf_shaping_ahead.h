#pragma once

#include <QFont>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "components/pdf_page_writer.h"
#include "components/pdf_text_shaper.h"
#include "util/work_progress.h"

// Shapes a document's texts on a thread of its own while the document is written: shaping is
// the dearest part of a long report's texts, and the pages need only its results. The thread
// lays the document out over a writer that only shapes; its new texts come out here in the
// order the writer drawing the same document asks for them, a bounded way ahead of it.
class PdfShapingAhead {
public:
    explicit PdfShapingAhead(PdfPageWriter::LayOut layOut);
    // Stops the thread where it is and waits for it.
    ~PdfShapingAhead();
    PdfShapingAhead(const PdfShapingAhead&) = delete;
    PdfShapingAhead& operator=(const PdfShapingAhead&) = delete;

    // The next text shaped ahead, when it is `text` in `font`. None once the thread has
    // finished, or when the texts asked for part from the thread's (then never again): the
    // caller shapes that one itself.
    std::optional<PdfShapedText> next(const QString& text, const QFont& font);

private:
    struct Item {
        QString text;
        QFont font;
        PdfShapedText shaped;
    };
    void _run(const PdfPageWriter::LayOut& layOut);
    void _push(const QString& text, const QFont& font, const PdfShapedText& shaped);

    std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<Item> _items;
    bool _finished = false;  // the thread has no more texts
    bool _parted = false;    // the texts asked for left the thread's
    WorkProgress _stop;
    std::thread _thread;
};
