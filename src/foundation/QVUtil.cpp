#include "QVUtil.h"

#include <mutex>
#include <random>

#include "QVTimeUtil.h"

namespace quorvex {

std::atomic<int> mUUIDIndex{0};

namespace {

// Seeded once: reseeding per call from the clock made every call within one second return
// the same value, which temporary names, shuffles and sampling must not see.
std::mt19937& generator() {
  static std::mt19937 engine{std::random_device{}()};
  return engine;
}

std::mutex& generatorMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

int QVUtil::getRandom(int n) {
  if (n < 1) return 0;
  std::uniform_int_distribution<int> range(0, n - 1);
  std::lock_guard<std::mutex> lock(generatorMutex());
  return range(generator());
}

std::string QVUtil::getCallUUID() {
  const int index = mUUIDIndex.fetch_add(1);
  return QVTimeUtil::strTimestamp() + "-" + std::to_string(index);
}

}  // namespace quorvex
