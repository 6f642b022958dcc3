/*
 * Draws numbers from Qt's global generator, shared by the whole process.
 */
#include "platform/random_source.h"

RandomSource& RandomSource::system() {
    static SystemRandomSource source;
    return source;
}

quint64 SystemRandomSource::below(quint64 bound) {
    return QRandomGenerator::global()->bounded(bound);
}
