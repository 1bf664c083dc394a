// Exits the process while another thread keeps reading, as a queue worker may while the
// process ends and its static objects are destroyed:
//
//   EXPECT_EXIT(test::exitWhileReading([] { return KEY_X == "x"; }),
//               ::testing::ExitedWithCode(0), "");
//
// The reader runs `stillRight` over and over on a detached thread. The exit is held at its
// very last step, the flush of the open streams that follows the destruction of every static
// object, until the reader has made two more rounds; so the reader surely reads after the
// destructors have run. A false answer ends the process at once with exit code 2; a read of
// freed memory is the sanitizers' to report. Run it inside a death test (threadsafe style),
// where std::exit ends only the child.
#ifndef QUORVEX_TESTS_EXITWHILEREADING_H
#define QUORVEX_TESTS_EXITWHILEREADING_H

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <utility>

#include "Waiting.h"

namespace quorvex {
namespace test {

struct ExitTimeReader {
  std::function<bool()> stillRight;
  std::atomic<unsigned long> rounds{0};
};

// The write function of a stream with one byte waiting: exit flushes it last.
inline ssize_t holdExitForTwoRounds(void* cookie, const char*, size_t size) {
  auto* reader = static_cast<ExitTimeReader*>(cookie);
  const unsigned long until = reader->rounds + 2;
  eventually([reader, until] { return reader->rounds >= until; });
  return static_cast<ssize_t>(size);
}

[[noreturn]] inline void exitWhileReading(std::function<bool()> stillRight) {
  // Never freed: the reader outlives this frame and every static object.
  auto* reader = new ExitTimeReader{std::move(stillRight)};
  std::thread([reader] {
    for (;;) {
      if (!reader->stillRight()) _exit(2);
      ++reader->rounds;
    }
  }).detach();
  FILE* hold = fopencookie(reader, "w", {nullptr, holdExitForTwoRounds, nullptr, nullptr});
  if (hold == nullptr || setvbuf(hold, nullptr, _IOFBF, BUFSIZ) != 0 || fputc('x', hold) == EOF)
    _exit(3);
  eventually([reader] { return reader->rounds > 0; });
  std::exit(0);
}

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_EXITWHILEREADING_H
