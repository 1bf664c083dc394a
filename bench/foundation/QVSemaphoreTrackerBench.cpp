// What a keyed wait costs: the time from notify() on one thread until the waiting thread
// has returned from wait().
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Percentile.h"
#include "QVSemaphoreTracker.h"

namespace {

using quorvex::bench::percentile;
using Clock = std::chrono::steady_clock;

std::string keyFor(long round) { return "msg-" + std::to_string(round); }

void BM_NotifyToWake(benchmark::State& state) {
  quorvex::QVSemaphoreTracker tracker;
  std::atomic<long> woken{-1};
  std::atomic<bool> stop{false};
  std::atomic<bool> finished{false};
  Clock::time_point wokeAt;
  std::thread waiter([&] {
    for (long round = 0; !stop; ++round) {
      int code = 0;
      tracker.wait(keyFor(round), code, 30000);
      wokeAt = Clock::now();
      woken.store(round, std::memory_order_release);
    }
    finished = true;
  });

  std::vector<double> samplesUs;
  long round = 0;
  for (auto _ : state) {
    const std::string key = keyFor(round);
    while (!tracker.isWaiting(key)) std::this_thread::yield();
    // Give the waiter time to block, so that the notify has to wake it.
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    state.ResumeTiming();
    const Clock::time_point notifiedAt = Clock::now();
    tracker.notify(key, 1);
    while (woken.load(std::memory_order_acquire) != round) std::this_thread::yield();
    samplesUs.push_back(std::chrono::duration<double, std::micro>(wokeAt - notifiedAt).count());
    ++round;
  }
  stop = true;
  while (!finished) {
    tracker.removeAll();
    std::this_thread::yield();
  }
  waiter.join();
  state.counters["p50_us"] = percentile(samplesUs, 0.50);
  state.counters["p99_us"] = percentile(samplesUs, 0.99);
}
BENCHMARK(BM_NotifyToWake)->Iterations(20000)->UseRealTime();

}  // namespace
