#pragma once

#include <QRandomGenerator>
#include <QtGlobal>

// Where the program takes its random numbers (the club lottery's draw). The system source is
// unseeded; tests hand a seeded one so a draw can be repeated.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A uniformly drawn integer from 0 up to `bound`, `bound` itself excluded (`bound` > 0).
    virtual quint64 below(quint64 bound) = 0;

    // The process-wide unseeded source; safe to use from any thread.
    static RandomSource& system();
};

class SystemRandomSource : public RandomSource {
public:
    quint64 below(quint64 bound) override;
};

// A repeatable source; one thread at a time.
class SeededRandomSource : public RandomSource {
public:
    explicit SeededRandomSource(quint32 seed) : _generator(seed) {}
    quint64 below(quint64 bound) override { return _generator.bounded(bound); }

private:
    QRandomGenerator64 _generator;
};
