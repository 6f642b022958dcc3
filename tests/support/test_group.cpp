#include "support/test_group.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace testgroup {

namespace {

std::map<std::string, Runner>& registry() {
    // Filled by static initialisers of several units: made on first use, never before.
    static std::map<std::string, Runner> runners;
    return runners;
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
            return found->second(argc - 1, argv + 1);
        }
    }
    if (runners.size() == 1) {
        return runners.begin()->second(argc, argv);
    }
    std::fprintf(stderr, "usage: %s TEST_CLASS [QtTest options]\nclasses:\n", argv[0]);
    for (const auto& entry : runners) {
        std::fprintf(stderr, "  %s\n", entry.first.c_str());
    }
    return 2;
}

}  // namespace testgroup
