// The login an operation of the group or chat-room manager runs for: the session of the
// user's file when the operation began (QVDatabase::session()). A request may be answered
// after its user logged out and another logged in; what the operation then keeps for the
// user (joined groups or rooms in memory, their rows, conversations it removes) would be
// the next user's. So the managers take the login when an operation begins (a posted task:
// when it is posted), change their caches only while it is still the user's, and write
// every row with it: the store refuses a write of another login (QVDatabase's writes with a
// session).
//
//   const QVMucLogin::Id login = QVMucLogin::now(*mDatabase);
//   ... the request ...
//   synchronize(cache, [&] { if (QVMucLogin::isCurrent(*mSessionManager, *mDatabase, login)) ... });
//   mDatabase->updateGroup(group, login);
//
// Stateless: safe from any thread.
#ifndef QUORVEX_QVMUCLOGIN_H
#define QUORVEX_QVMUCLOGIN_H

#include <string>

namespace quorvex {

class QVDatabase;
class QVError;
class QVSessionManager;

class QVMucLogin {
 public:
  using Id = unsigned long long;

  // The login of an operation beginning now.
  static Id now(const QVDatabase& database);
  // Nobody is logging out or logged out, and the file open is the one the login began
  // with. Asked under the lock of a cache before changing it (the logout empties the caches
  // under their locks after its session has ended), it keeps the cache its user's.
  static bool isCurrent(const QVSessionManager& session, const QVDatabase& database, Id login);
  // What an operation whose login has ended reports: 201 in `error`, and a warning naming
  // the operation and the group or room, since what its request brought is not kept.
  static void reportEnded(const char* operation, const std::string& mucId, QVError& error);
};

}  // namespace quorvex

#endif  // QUORVEX_QVMUCLOGIN_H
