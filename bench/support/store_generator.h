#pragma once

#include <QString>

// Fills a database file with a large store for the benchmarks: raw batched inserts in
// transactions, realistic columns, fixed random seed so every run builds the same store.
class StoreGenerator {
public:
    struct Counts {
        int products = 100'000;
        int invoices = 1'000'000;
        int customers = 20'000;
        int expenses = 50'000;
    };

    // Opens (creating) "solvanta.db" in `folder` through DB and fills it. The DB singleton is
    // left open on that file. False when any insert failed.
    static bool generate(const QString& folder, const Counts& counts);

    // The folder of the shared large store (SOLVANTA_BENCH_STORE, or a folder in /tmp), built
    // once on first use; later runs reuse the file.
    static QString largeStoreFolder();
};
