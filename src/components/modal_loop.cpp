#include "components/modal_loop.h"

#include <QCoreApplication>
#include <QDialog>
#include <QList>
#include <QTimer>

#include <utility>

namespace {

struct Waiting {
    QPointer<QObject> context;
    bool hadContext = false;
    std::function<void()> step;
};

// The loops run on the UI thread only, one inside the other.
int& depth() {
    static int running = 0;
    return running;
}

QList<Waiting>& waiting() {
    static QList<Waiting> steps;
    return steps;
}

void runWaiting() {
    // A loop opened meanwhile runs the steps when it has returned.
    if (depth() > 0) {
        return;
    }
    const QList<Waiting> steps = std::exchange(waiting(), {});
    for (const Waiting& waited : steps) {
        if (!waited.hadContext || waited.context) {
            waited.step();
        }
    }
}

}  // namespace

ModalLoop::ModalLoop() {
    ++depth();
}

ModalLoop::~ModalLoop() {
    if (--depth() == 0 && !waiting().isEmpty()) {
        // Not here: the frame that ran the loop goes on after it; the outer loop runs the steps.
        QTimer::singleShot(0, QCoreApplication::instance(), runWaiting);
    }
}

int ModalLoop::exec(QDialog& dialog) {
    const ModalLoop held;
    return dialog.exec();
}

bool ModalLoop::anyRunning() {
    return depth() > 0;
}

void ModalLoop::afterLoops(QObject* context, std::function<void()> step) {
    if (depth() == 0) {
        step();
        return;
    }
    waiting().append({context, context != nullptr, std::move(step)});
}
