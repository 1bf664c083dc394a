// A port on 127.0.0.1 that refuses every connection for as long as the object lives: the
// port is bound (so nothing else can take it) but never listened on.
#ifndef QUORVEX_TESTS_REFUSINGPORT_H
#define QUORVEX_TESTS_REFUSINGPORT_H

namespace quorvex {
namespace test {

class RefusingPort {
 public:
  // Throws std::runtime_error when no port can be bound.
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  int port() const { return mPort; }

 private:
  int mPort = 0;  // before the socket: the socket's initialiser fills it
  int mSocket = -1;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_REFUSINGPORT_H
