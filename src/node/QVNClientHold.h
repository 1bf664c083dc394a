// What an object made from a client keeps of it ("QVLoginInfo" objects, the manager
// wrappers): a strong reference to the client's script object, so the client and its core
// outlive the object, and the client's native part, to reach its core and its listener store.
//
//   void QVNChatManager::setChatManager(QVChatManager* manager, QVNClientHold client);
//   ... if (QVClient* core = mClient.core()) ... ; mClient.client()->listeners() ...
//
// core() is null once the client has ended (its environment ending takes the core down
// before the objects are finalised), so readers answer undefined rather than reach into it.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNCLIENTHOLD_H
#define QUORVEX_QVNCLIENTHOLD_H

#include <napi.h>

namespace quorvex {

class QVClient;
class QVNClient;

class QVNClientHold {
 public:
  QVNClientHold() = default;
  // Holds client's script object strongly.
  explicit QVNClientHold(QVNClient* client);
  QVNClientHold(QVNClientHold&&) = default;
  QVNClientHold& operator=(QVNClientHold&&) = default;

  // Null for an empty hold.
  QVNClient* client() const { return mClient; }
  // Null for an empty hold or an ended client.
  QVClient* core() const;

 private:
  QVNClient* mClient = nullptr;
  Napi::ObjectReference mObject;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCLIENTHOLD_H
