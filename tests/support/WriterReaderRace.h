// One thread writing a shared record while another reads it, as a queue thread and the
// script's thread do: the writer alternates between two states for a number of rounds; the
// reader reads until the writer is done and reports whether every read showed one of the
// two states whole. Run under ThreadSanitizer, an accessor without its lock is a report.
#ifndef QUORVEX_TESTS_WRITERREADERRACE_H
#define QUORVEX_TESTS_WRITERREADERRACE_H

#include <atomic>
#include <functional>
#include <thread>

#include "Waiting.h"

namespace quorvex {
namespace test {

// write(second) puts the record in its first or second state (the first before the threads
// start); read() answers whether what it sees is one of them. True when every read did; the
// reader reads at least once after every write has been made.
inline bool readerSawOnlyWholeStates(const std::function<void(bool second)>& write,
                                     const std::function<bool()>& read, int rounds = 2000) {
  write(false);
  std::atomic<bool> writing{true};
  Gate start;
  std::thread writer([&] {
    start.wait();
    for (int i = 0; i < rounds; ++i) write(i % 2 == 1);
    writing = false;
  });
  start.open();
  bool whole = true;
  // The reader runs until the writer is done, and once more after that.
  for (bool last = false; whole && !last;) {
    last = !writing;
    whole = read();
  }
  writer.join();
  return whole;
}

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_WRITERREADERRACE_H
