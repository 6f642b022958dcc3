#pragma once
// Test classes compiled into one program to share the cost of compiling Qt's headers: included
// after <QtTest>, QTEST_MAIN and its forms no longer write main() but register the class, and the
// program runs the class its first argument names (tests/CMakeLists.txt makes one test per class).
#include <QtTest>

#include <functional>

namespace testgroup {

// Runs one test class as its own main() would, with the arguments that follow the class's name.
using Runner = std::function<int(int argc, char** argv)>;

bool add(const char* className, Runner runner);
int run(int argc, char** argv);

}  // namespace testgroup

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                    \
    [[maybe_unused]] static const bool testGroupAdded##TestObject =            \
        testgroup::add(#TestObject, [](int argc, char** argv) -> int {         \
            TESTLIB_SELFCOVERAGE_START(#TestObject)                            \
            QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>(); \
            __VA_ARGS__                                                        \
            TestObject tc;                                                     \
            QTEST_SET_MAIN_SOURCE_PATH                                         \
            return QTest::qExec(&tc, argc, argv);                              \
        });
