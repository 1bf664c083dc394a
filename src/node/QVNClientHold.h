// What an object made from a client keeps of it ("QVLoginInfo" objects, the manager
// wrappers): the client's script object, on the holder's own script slots (QVNScriptSlots),
// so the client and its core outlive the holder, and the client's native part, to reach its
// core and its listener store.
//
//   void QVNChatManager::setChatManager(QVChatManager* manager, QVNClientHold client);
//   wrapper->setChatManager(*manager, QVNClientHold(client, wrapperObject));
//   ... if (QVClient* core = mClient.core()) ... ; mClient.client()->listeners() ...
//
// The hold is an edge the garbage collector sees, not a persistent reference: a listener
// registered with the client whose function refers to a manager wrapper makes a cycle that
// is freed once script has let go of all of it.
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
  // Keeps client's script object on holder's script slots. An empty hold when the host
  // refuses (its error is then pending).
  QVNClientHold(QVNClient* client, Napi::Object holder);
  QVNClientHold(QVNClientHold&&) = default;
  QVNClientHold& operator=(QVNClientHold&&) = default;

  // Null for an empty hold.
  QVNClient* client() const { return mClient; }
  // Null for an empty hold or an ended client.
  QVClient* core() const;

 private:
  // Valid while the holder's script object is: that object keeps the client's alive.
  QVNClient* mClient = nullptr;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCLIENTHOLD_H
