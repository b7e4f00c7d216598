// Benchmarks of the rules and the computer.
#include <benchmark/benchmark.h>
