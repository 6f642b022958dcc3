/*
 * Relays the two moments of a sign-out as signals of one shared object.
 */
#include "bus/store_reset.h"

StoreReset& StoreReset::instance() {
    // Not deleted at exit, so other static objects can still reach it while they are destroyed.
    static StoreReset* reset = new StoreReset;
    return *reset;
}

void StoreReset::announceLeaving() {
    emit leaving();
}

void StoreReset::announce() {
    emit forgotten();
}
