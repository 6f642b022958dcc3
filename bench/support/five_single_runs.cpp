/*
 * Sets manual timing, so the benchmark must call SetIterationTime itself.
 */
#include "support/five_single_runs.h"

void fiveSingleRuns(benchmark::internal::Benchmark* bench) {
    bench->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
}
