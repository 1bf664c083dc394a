// Latency of round trips: each iteration of a benchmark's run timed on its own, the median
// and the 99th percentile reported as the counters p50_us and p99_us (microseconds).
#ifndef QUORVEX_BENCH_ROUNDTRIPS_H
#define QUORVEX_BENCH_ROUNDTRIPS_H

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "Percentile.h"

namespace quorvex {
namespace bench {

// Runs roundTrip() once per iteration; one that returns false ends the run with `failure`.
template <class RoundTrip>
void timeRoundTrips(benchmark::State& state, const char* failure, RoundTrip roundTrip) {
  std::vector<double> samples;
  samples.reserve(static_cast<size_t>(state.max_iterations));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!roundTrip()) {
      state.SkipWithError(failure);
      return;
    }
    samples.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
  }
  state.counters["p50_us"] = percentile(samples, 0.5);
  state.counters["p99_us"] = percentile(samples, 0.99);
}

}  // namespace bench
}  // namespace quorvex

#endif  // QUORVEX_BENCH_ROUNDTRIPS_H
