#pragma once

// The kind of Qt application a benchmark program needs.
enum class BenchApp { Core, Gui, Widgets };

// The whole main() of a benchmark program: the Qt application (offscreen unless a platform is
// named), Google Benchmark's run, and the database closed at the end.
int runBenchmarks(int argc, char** argv, BenchApp kind);
