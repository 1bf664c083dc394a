// What the lock of a QVMap costs per operation, beside a plain std::map of the same size.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "qvstl.h"

namespace {

std::string keyFor(int i) { return "key-" + std::to_string(i); }

template <class Map>
void fill(Map& map, int n) {
  for (int i = 0; i < n; ++i) map.insert({keyFor(i), i});
}

// Building the key is timed along with the lookup, so the lock's cost is the difference between
// the two map types, not either figure alone.
template <class Map>
void BM_Find(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Map map;
  fill(map, n);
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(keyFor(i)));
    // Wraps from n - 1 to 0, keeping to keys that fill() put in; n must not be zero.
    i = (i + 1) % n;
  }
}

template <class Map>
void BM_InsertErase(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Map map;
  fill(map, n);
  // Keys from keyFor() end in digits, so this one is new at every insert, and the erase brings the
  // map back to n entries.
  const std::string key = "key-extra";
  for (auto _ : state) {
    map.insert({key, 1});
    map.erase(key);
  }
}

using PlainMap = std::map<std::string, int>;
using LockedMap = quorvex::QVMap<std::string, int>;

BENCHMARK_TEMPLATE(BM_Find, PlainMap)->Arg(1)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(BM_Find, LockedMap)->Arg(1)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(BM_InsertErase, PlainMap)->Arg(1)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(BM_InsertErase, LockedMap)->Arg(1)->Arg(1000)->Arg(100000);

}  // namespace
