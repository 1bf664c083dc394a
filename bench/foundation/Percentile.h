// Latency figures of the benchmarks: a percentile of the samples one run collected.
#ifndef QUORVEX_BENCH_PERCENTILE_H
#define QUORVEX_BENCH_PERCENTILE_H

#include <algorithm>
#include <vector>

namespace quorvex {
namespace bench {

// fraction 0.5 gives the median, 0.99 the 99th percentile. Reorders the samples.
inline double percentile(std::vector<double>& samples, double fraction) {
  if (samples.empty()) return 0;
  const size_t index = static_cast<size_t>(fraction * (samples.size() - 1));
  std::nth_element(samples.begin(), samples.begin() + index, samples.end());
  return samples[index];
}

}  // namespace bench
}  // namespace quorvex

#endif  // QUORVEX_BENCH_PERCENTILE_H
