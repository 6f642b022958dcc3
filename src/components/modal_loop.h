#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QDialog;

// Held for as long as a local event loop of the program runs (a modal dialog's exec(), a wait
// for work): the way back to the start waits for every such loop to return before the pages go,
// so no page is deleted under a frame that still runs in it. Every dialog that waits for its
// answer in place runs through exec() below or holds one of these around Qt's own wait.
class ModalLoop {
public:
    ModalLoop();
    ~ModalLoop();
    ModalLoop(const ModalLoop&) = delete;
    ModalLoop& operator=(const ModalLoop&) = delete;

    // dialog.exec() under a ModalLoop.
    static int exec(QDialog& dialog);

    // True while any local loop runs.
    static bool anyRunning();

    // Runs `step` at once when no local loop runs; else once the last one has returned and its
    // caller has gone back to the outer loop. Dropped when `context` is gone by then.
    static void afterLoops(QObject* context, std::function<void()> step);
};
