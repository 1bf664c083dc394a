// The contact operations of the contact manager that are on their way to the server, each
// with the wait of its caller. Every operation gets a number of its own, which is also the
// tag its tracked send carries and, in decimal, the key of its wait: two operations of one
// kind at once (two acceptances, say) are told apart, and each ends only by what concerns
// it. The wait is registered when the request opens, before anything is sent, so an answer
// that comes back at once is kept for it.
//
//   const int number = requests.open(protocol::REMOVE, {"bob"});
//   ... send the operation with tag `number` ...
//   const int code = requests.wait(number, 40000);   // 0, 303 or 301
//
// What ends a request:
// - the server's answer to its send (answer()): a status other than 0 refuses it at once
//   (303); with status 0 (or none) it confirms ADD and DECLINE, and any request without
//   targets, whose confirmation can only be that answer;
// - the event that confirms the operation (confirm()): a REMOVE, ACCEPT, BAN or ALLOW event
//   about a user confirms every open request of that operation whose targets include the
//   user, names compared as the service compares them (QVStringUtil::canonicalUserName):
//   "Bob" is confirmed by an event about "bob";
// - the logout (endAll()): the code it gives;
// - its time running out, or close(): 301.
//
// Ownership: borrows the manager's semaphore tracker, which must outlive it. Thread safety:
// every operation may be called from any thread; the table has its own lock, never held
// while a caller waits.
#ifndef QUORVEX_QVROSTERREQUESTS_H
#define QUORVEX_QVROSTERREQUESTS_H

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ProtocolEnums.h"
#include "QVSemaphoreTracker.h"

namespace quorvex {

class QVRosterRequests {
 public:
  // What open() gives once close() has been called: nothing may be sent.
  static constexpr int kClosed = -1;

  explicit QVRosterRequests(QVSemaphoreTracker& tracker) : mTracker(tracker) {}
  QVRosterRequests(const QVRosterRequests&) = delete;
  QVRosterRequests& operator=(const QVRosterRequests&) = delete;

  // A new request and its registered wait: its number (1 or more), or kClosed.
  int open(protocol::RosterOperation operation, const std::vector<std::string>& targets);
  // Gives up a request that was never sent.
  void abandon(int number);
  // Waits up to `ms` for the request's end and forgets it: 0 when confirmed,
  // QVError::SERVER_UNKNOWN_ERROR when the server refused it, the code of endAll() when that
  // ended it, QVError::SERVER_RESPONSE_TIMEOUT when nothing ended it in time or it was
  // closed.
  int wait(int number, long ms);

  // The server's answer to request `number`, with its status code (0 when it carried none).
  void answer(int number, int statusCode);
  // An event of `operation` about `user` came from the server.
  void confirm(protocol::RosterOperation operation, const std::string& user);

  // Ends every open request with `code`; later ones open as usual.
  void endAll(int code);
  // Ends every open request as not confirmed, and refuses every later one.
  void close();

  static std::string key(int number) { return std::to_string(number); }

 private:
  struct Request {
    protocol::RosterOperation operation;
    std::vector<std::string> targets;
  };

  // Under mMutex.
  void end(int number, int code);

  QVSemaphoreTracker& mTracker;
  std::mutex mMutex;
  std::map<int, Request> mOpen;
  int mLastNumber = 0;
  bool mClosed = false;
};

}  // namespace quorvex

#endif  // QUORVEX_QVROSTERREQUESTS_H
