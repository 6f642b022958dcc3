// The entry of a program holding several test classes (support/test_group.h).
#include "support/test_group.h"

int main(int argc, char** argv) {
    return testgroup::run(argc, argv);
}
