/*
 * Runs a document's layout on a second thread and hands the shaped texts, in order, to the thread
 * that writes the pages. The shaper's callback feeds a queue through _push(), next() empties it,
 * and one mutex and condition variable guard the queue and both flags. Once the two orders differ,
 * _parted stays set: the layout is cancelled and next() gives nothing more.
 */
#include "components/pdf_shaping_ahead.h"

#include <utility>

namespace {

// How far the thread may run ahead: enough to cover a page's new texts many times over, few
// enough that a month's texts are not all held at once.
constexpr std::size_t kMostWaiting = 4096;

}  // namespace

// The thread may run before this constructor returns, so `_thread` must stay the last member:
// everything _run() uses is then already built.
PdfShapingAhead::PdfShapingAhead(PdfPageWriter::LayOut layOut)
    : _thread([this, layOut = std::move(layOut)] { _run(layOut); }) {}

PdfShapingAhead::~PdfShapingAhead() {
    {
        std::lock_guard lock(_mutex);
        _parted = true;
        _stop.cancel();
    }
    _changed.notify_all();
    _thread.join();
}

void PdfShapingAhead::_run(const PdfPageWriter::LayOut& layOut) {
    {
        PdfPageWriter shaper([this](const QString& text, const QFont& font,
                                    const PdfShapedText& shaped) { _push(text, font, shaped); });
        layOut(shaper, _stop);
    }
    {
        std::lock_guard lock(_mutex);
        _finished = true;
    }
    _changed.notify_all();
}

void PdfShapingAhead::_push(const QString& text, const QFont& font, const PdfShapedText& shaped) {
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [this] { return _parted || _items.size() < kMostWaiting; });
    if (_parted) {
        _stop.cancel();  // nobody takes them any more
        return;
    }
    _items.push_back({text, font, shaped});
    lock.unlock();
    _changed.notify_all();
}

std::optional<PdfShapedText> PdfShapingAhead::next(const QString& text, const QFont& font) {
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [this] { return _parted || _finished || !_items.empty(); });
    // Finishing alone does not end the supply: texts still queued are given out first.
    if (_parted || _items.empty()) {
        return std::nullopt;
    }
    Item item = std::move(_items.front());
    _items.pop_front();
    if (item.text != text || item.font != font) {
        _parted = true;
        _stop.cancel();
        lock.unlock();
        _changed.notify_all();
        return std::nullopt;
    }
    lock.unlock();
    _changed.notify_all();
    return std::move(item.shaped);
}
