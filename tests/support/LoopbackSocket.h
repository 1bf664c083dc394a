// A TCP socket bound to 127.0.0.1 on a port of the system's choice: the start of every fake
// server and reserved port of the tests.
#ifndef QUORVEX_TESTS_LOOPBACKSOCKET_H
#define QUORVEX_TESTS_LOOPBACKSOCKET_H

namespace quorvex {
namespace test {

class LoopbackSocket {
 public:
  // The bound descriptor, close-on-exec, with its port in port. Throws std::runtime_error
  // (naming who asked) when the system refuses.
  static int bind(const char* who, int& port);
  // connect() to 127.0.0.1:port from a new socket; -1 when that fails.
  static int connectTo(int port);
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_LOOPBACKSOCKET_H
