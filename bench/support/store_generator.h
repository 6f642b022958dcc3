#pragma once

#include <QDate>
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
        int rawMaterials = 5'000;
        int formulas = 10'000;  // each of 3 to 8 lines, for every tenth product
    };

    // Opens (creating) "solvanta.db" in `folder` through DB and fills it, its sales ending on
    // lastSaleDay(). The DB singleton is left open on that file. False when any insert failed.
    static bool generate(const QString& folder, const Counts& counts);

    // The day of the newest sales: today less the days set by "--days-ago" (0 by default), so
    // the home and report figures of a run always cover days that hold sales.
    static QDate lastSaleDay();
    static void setDaysAgo(int days);
    // Takes "--days-ago=N" or "--days-ago N" out of the command line (before the benchmark
    // library reads it); false when the value is no whole number from 0 on.
    static bool takeDaysAgoArgument(int* argc, char** argv);

    // Adds the default counts of raw materials and formulas to the open store when it has none (a
    // store generated before they were part of it). False when an insert failed.
    static bool ensureRawMaterialsAndFormulas();

    // The folder of the shared large store whose sales end on lastSaleDay(): a folder named after
    // that day under SOLVANTA_BENCH_STORE (or a folder in /tmp), built once on first use; later
    // runs that day reuse the file.
    static QString largeStoreFolder();

    // Opens a copy of the shared large store kept in the temporary folder `name` and the last
    // sale day (made on first use), so a benchmark that writes leaves the shared store as the
    // others expect it; adds the default Settings row. True when already open. False when the copy
    // or the open failed.
    static bool openPrivateCopy(const QString& name);

    // Replaces `folder` with a fresh copy of the shared large store and opens it, adding the
    // default Settings row: for a benchmark that empties the store it times. False when the copy
    // or the open failed.
    static bool openFreshCopy(const QString& folder);
};
