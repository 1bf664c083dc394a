// A port on 127.0.0.1 where a connect never completes, for as long as the object lives: the
// port listens with a backlog of zero that one connection of its own already fills, so the
// system drops every later connection request unanswered and the client's connect waits
// until its own time-out.
#ifndef QUORVEX_TESTS_SILENTPORT_H
#define QUORVEX_TESTS_SILENTPORT_H

namespace quorvex {
namespace test {

class SilentPort {
 public:
  // Throws std::runtime_error when the port cannot be set up.
  SilentPort();
  ~SilentPort();
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;

  int port() const { return mPort; }

 private:
  int mPort = 0;  // before the socket: the socket's initialiser fills it
  int mListener = -1;
  int mFiller = -1;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_SILENTPORT_H
