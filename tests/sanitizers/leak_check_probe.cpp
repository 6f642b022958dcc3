// The leak check every test program ends with must survive a thread-local block wherever the
// allocator puts it, and still report a leak. The checker shipped with GCC 12 guesses a
// thread-local block's bounds from where it sits: a block 16 bytes into a page is taken for one
// with a size header before it, so the allocator's own header is read as bounds and the checker
// crashes at the exit of a test that passed. The tests turn that guess off (tests/CMakeLists.txt);
// this program puts a block in that place, plants one leak and runs the check.
#include <sanitizer/lsan_interface.h>

#include <dlfcn.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr std::uintptr_t pageSize = 4096;
constexpr std::uintptr_t misreadOffset = 16;
// The library's thread-local is 8 bytes: its blocks share the allocator's smallest size class with
// these fillers, so each thread's fillers move its block one slot further along a page.
constexpr std::size_t fillerSize = 8;
constexpr int maxThreads = 512;

void* volatile plantedBlock = nullptr;

__attribute__((noinline)) void plantLeak() {
    plantedBlock = std::malloc(777);
    plantedBlock = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <probe library>\n", argv[0]);
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW);
    if (library == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 2;
    }
    using Hold = void* (*)(std::size_t);
    const auto hold = reinterpret_cast<Hold>(dlsym(library, "holdBlockInThisThread"));

    // Threads stay alive until the check, so their blocks are among those it reads.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::vector<std::thread> threads;
    bool misplaced = false;
    for (int i = 0; i < maxThreads && !misplaced; ++i) {
        std::promise<std::uintptr_t> blockAddress;
        std::future<std::uintptr_t> reported = blockAddress.get_future();
        threads.emplace_back([&, i, blockAddress = std::move(blockAddress)]() mutable {
            std::vector<void*> fillers;
            fillers.reserve(i);
            for (int k = 0; k < i; ++k) fillers.push_back(std::malloc(fillerSize));
            blockAddress.set_value(reinterpret_cast<std::uintptr_t>(hold(4097)));
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return release; });
            for (void* filler : fillers) std::free(filler);
        });
        misplaced = reported.get() % pageSize == misreadOffset;
    }
    // Flushed at once: a leak found at exit ends the process without flushing.
    std::printf(misplaced
                    ? "a thread-local block sits 16 bytes into a page (thread %zu)\n"
                    : "no thread-local block could be put 16 bytes into a page (%zu threads)\n",
                threads.size());
    std::fflush(stdout);

    plantLeak();
    const int leaked = __lsan_do_recoverable_leak_check();
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    for (std::thread& thread : threads) thread.join();
    if (leaked == 0)
        std::puts("the planted leak was not reported");
    else if (misplaced)
        std::puts("the check ran over the misread place and reported the planted leak");
    std::fflush(stdout);
    return misplaced && leaked != 0 ? 0 : 1;
}
