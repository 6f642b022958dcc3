#include "support/test_group.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace testgroup {

namespace {

std::map<std::string, Runner>& registry() {
    // Filled by static initialisers of several units: made on first use, never before.
    static std::map<std::string, Runner> runners;
    return runners;
}

// Under the sanitizers the leak check runs here, once the test's application is gone, rather
// than at the process's exit: on the way out, the checker's tracer read a stale dynamic
// thread-local block of the main thread and crashed, about one exit in five under load, after
// every test had passed. Here it never did (40 runs of 40).
int checkedForLeaks(int result) {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
    return result;
}

}  // namespace

bool add(const char* className, Runner runner) {
    registry().emplace(className, std::move(runner));
    return true;
}

int run(int argc, char** argv) {
    auto& runners = registry();
    if (argc >= 2) {
        auto found = runners.find(argv[1]);
        if (found != runners.end()) {
            // The class's name is this program's choice, not an argument of the test's own.
            argv[1] = argv[0];
            return checkedForLeaks(found->second(argc - 1, argv + 1));
        }
    }
    if (runners.size() == 1) {
        return checkedForLeaks(runners.begin()->second(argc, argv));
    }
    std::fprintf(stderr, "usage: %s TEST_CLASS [QtTest options]\nclasses:\n", argv[0]);
    for (const auto& entry : runners) {
        std::fprintf(stderr, "  %s\n", entry.first.c_str());
    }
    return 2;
}

}  // namespace testgroup
