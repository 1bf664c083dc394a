// The fake message server's side of contact operations, built from the wire format alone:
// every contact operation a client sends is recorded with the frames (and decoded from
// them with the generated classes), acknowledged with a status, and, for the operations the
// server confirms by an event (REMOVE, ACCEPT, BAN, ALLOW), followed by that event about
// each target, as the service does. A test may change the answer, or hold the operations
// unanswered until it lets them go.
//
//   RosterServerScript roster;
//   server.setDefaultScript(roster.script());          // before the client logs in
//   roster.answerWith({7, false});                     // refuse every later operation
//   ASSERT_TRUE(RosterServerScript::waitForOperations(server, 1));
//   EXPECT_EQ(RosterServerScript::operations(server)[0].operation(), pb::RosterBody::ADD);
//
// Threads: safe from any thread; the script's hook runs on the server's thread.
#ifndef QUORVEX_TESTS_ROSTERSERVERSCRIPT_H
#define QUORVEX_TESTS_ROSTERSERVERSCRIPT_H

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FakeMessageServer.h"
#include "rosterbody.pb.h"

namespace quorvex {
namespace test {

class RosterServerScript {
 public:
  struct Answer {
    // The acknowledgement's status code.
    int status = 0;
    // With status 0: the confirming event about every target follows the acknowledgement.
    bool confirm = true;
    // The roster version the events carry.
    std::string version = "v9";
  };

  RosterServerScript();

  // A connection script that answers contact operations so, and everything else as the
  // fake's default does.
  ConnectionScript script() const;
  // The answer to every later operation (and to those held now).
  void answerWith(const Answer& answer);
  // Later operations are recorded but not answered until releaseHeld().
  void hold();
  // Answers the held operations in the order they came, and stops holding; how many.
  std::size_t releaseHeld(FakeMessageServer& server);
  std::size_t heldCount() const;

  // The contact operations received so far, in order.
  static std::vector<pb::RosterBody> operations(const FakeMessageServer& server);
  static bool waitForOperations(const FakeMessageServer& server, std::size_t count);
  // The user names of an operation's targets.
  static std::vector<std::string> targetsOf(const pb::RosterBody& operation);

 private:
  struct Held {
    int connection;
    std::string user;
    ReceivedFrame frame;
  };
  struct State {
    mutable std::mutex mutex;
    Answer answer;
    bool holding = false;
    std::vector<Held> held;
    unsigned long long nextId = 1000;
  };

  // The acknowledgement and the events; `user` is the one logged in on the connection.
  static Replies answerTo(State& state, const ReceivedFrame& frame, const std::string& user);

  std::shared_ptr<State> mState;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_ROSTERSERVERSCRIPT_H
