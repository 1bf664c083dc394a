/*
 * Wraps tasks so that each runs only while a shared counter still holds the value captured at
 * binding.
 */
#include "QVTaskEpoch.h"

#include <utility>

namespace quorvex {

QVTaskEpoch::QVTaskEpoch() : mCurrent(std::make_shared<std::atomic<uint64_t>>(0)) {}

void QVTaskEpoch::advance() { ++*mCurrent; }

QVTaskQueue::Task QVTaskEpoch::bind(QVTaskQueue::Task task) const {
  // An empty task is returned unwrapped, since calling it from the wrapper would throw.
  if (!task) return task;
  return [current = mCurrent, bound = mCurrent->load(), task = std::move(task)] {
    if (current->load() == bound) task();
  };
}

}  // namespace quorvex
