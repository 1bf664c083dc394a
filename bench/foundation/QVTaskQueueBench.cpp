// What a task queue costs: the time from addTask() to the start of the task on an idle
// one-thread queue, and how many tasks per second pass through pools of one and four
// threads.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Percentile.h"
#include "QVTaskQueue.h"
#include "QVTaskQueueThread.h"

namespace {

using quorvex::bench::percentile;
using Clock = std::chrono::steady_clock;

// Post-to-run latency: each task is posted to an idle worker, which must be woken.
void BM_PostToRunLatency(benchmark::State& state) {
  quorvex::QVTaskQueue queue(1, "BenchLatency");
  std::atomic<bool> ran{false};
  Clock::time_point startedAt;
  std::vector<double> samplesUs;
  for (auto _ : state) {
    ran = false;
    const Clock::time_point postedAt = Clock::now();
    queue.addTask([&] {
      startedAt = Clock::now();
      ran.store(true, std::memory_order_release);
    });
    while (!ran.load(std::memory_order_acquire)) std::this_thread::yield();
    samplesUs.push_back(std::chrono::duration<double, std::micro>(startedAt - postedAt).count());
    // Let the worker go back to sleep, so the next post has to wake it again.
    state.PauseTiming();
    while (queue.getThread()->taskCount() != 0) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    state.ResumeTiming();
  }
  state.counters["p50_us"] = percentile(samplesUs, 0.50);
  state.counters["p99_us"] = percentile(samplesUs, 0.99);
}
BENCHMARK(BM_PostToRunLatency)->Iterations(20000)->UseRealTime();

// Throughput: a burst of tasks from one poster, timed until the last one has run.
// Arguments: the pool's thread count, and the busy work of each task in nanoseconds.
void BM_Throughput(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const auto work = std::chrono::nanoseconds(state.range(1));
  constexpr int kBurst = 10000;
  quorvex::QVTaskQueue queue(threads, "BenchThroughput");
  std::mutex doneLock;
  std::condition_variable doneSignal;
  int done = 0;
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> lock(doneLock);
      done = 0;
    }
    for (int i = 0; i < kBurst; ++i) {
      queue.addTask([&] {
        if (work.count() > 0) {
          const Clock::time_point until = Clock::now() + work;
          while (Clock::now() < until) {
          }
        }
        std::lock_guard<std::mutex> lock(doneLock);
        if (++done == kBurst) doneSignal.notify_one();
      });
    }
    std::unique_lock<std::mutex> lock(doneLock);
    doneSignal.wait(lock, [&] { return done == kBurst; });
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
  state.counters["workers"] = static_cast<double>(queue.threadCount());
}
BENCHMARK(BM_Throughput)
    ->ArgNames({"threads", "work_ns"})
    ->Args({1, 0})
    ->Args({4, 0})
    ->Args({1, 2000})
    ->Args({4, 2000})
    ->Args({1, 20000})
    ->Args({4, 20000})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
