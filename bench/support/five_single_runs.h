#pragma once

#include <benchmark/benchmark.h>

// Five runs of one iteration each, timed in milliseconds by the benchmark itself
// (SetIterationTime): for work that spends its store or is too long to repeat within a run.
// Given to BENCHMARK(...)->Apply.
void fiveSingleRuns(benchmark::internal::Benchmark* bench);
