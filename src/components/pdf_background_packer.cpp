/*
 * Queues streams for one worker thread, which packs them first in, first out, and hands them back
 * through take(). The mutex guards the two queues and the stop flag. The counters belong to the
 * calling side alone, so give(), take() and waiting() must all be called from one thread.
 */
#include "components/pdf_background_packer.h"

#include <system_error>

namespace {

// Streams given and not yet packed at most: a few pages' operators, enough for the writer never
// to wait while the packer keeps up.
constexpr qsizetype kMostWaiting = 8;

}  // namespace

PdfBackgroundPacker::PdfBackgroundPacker() {
    try {
        // Started in the body, when the mutex, the queues and the flag that _run() uses are
        // already constructed.
        _thread = std::thread([this] { _run(); });
    } catch (const std::system_error&) {
        // Packed in line by give(), as before there was a thread.
    }
}

PdfBackgroundPacker::~PdfBackgroundPacker() {
    if (_thread.joinable()) {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _changed.notify_all();
        _thread.join();
    }
}

void PdfBackgroundPacker::give(QByteArray data) {
    ++_given;
    if (!_thread.joinable()) {
        Job job{std::move(data), QByteArray()};
        job.packed = _packer.packed(job.data);
        _packed.push_back(std::move(job));
        return;
    }
    std::unique_lock lock(_mutex);
    // Bounds only the unpacked queue: with 8 in it the caller sleeps until _run() takes one out.
    _changed.wait(lock, [this] { return _toPack.size() < size_t(kMostWaiting); });
    _toPack.push_back({std::move(data), QByteArray()});
    lock.unlock();
    _changed.notify_all();
}

bool PdfBackgroundPacker::take(QByteArray& packed, QByteArray& spent, bool wait) {
    std::unique_lock lock(_mutex);
    if (wait && _given > _taken) {
        _changed.wait(lock, [this] { return !_packed.empty(); });
    }
    if (_packed.empty()) {
        return false;
    }
    Job job = std::move(_packed.front());
    _packed.pop_front();
    ++_taken;
    lock.unlock();
    _changed.notify_all();
    packed = std::move(job.packed);
    spent = std::move(job.data);
    spent.truncate(0);
    return true;
}

void PdfBackgroundPacker::_run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _changed.wait(lock, [this] { return _stopping || !_toPack.empty(); });
        if (_stopping) {
            return;
        }
        Job job = std::move(_toPack.front());
        _toPack.pop_front();
        lock.unlock();
        // Packed with the mutex free, so the caller can go on giving and taking meanwhile.
        job.packed = _packer.packed(job.data);
        lock.lock();
        _packed.push_back(std::move(job));
        _changed.notify_all();
    }
}
