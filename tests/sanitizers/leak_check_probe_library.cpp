// Loaded at run time by leak_check_probe: one thread-local pointer, so the system gives each
// thread that touches it a block of its own, as it does for the thread-locals of Qt's plugins.
#include <cstdlib>

namespace {
thread_local void* heldBlock = nullptr;
}

// Allocates a block that only this thread's thread-local points to and returns where that
// thread-local lives (the start of this thread's block: it is the library's only one).
extern "C" __attribute__((visibility("default"))) void* holdBlockInThisThread(std::size_t size) {
    heldBlock = std::malloc(size);
    return &heldBlock;
}
