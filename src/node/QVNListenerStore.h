// The listeners one client has handed to its core, kept alive while they are registered:
// the core holds listeners by plain pointer, so the client keeps, for each registration, the
// listener's script object and a share of its native part (the object whose address the core
// holds). The script objects are kept on the client's own script slots (QVNScriptSlots),
// where the garbage collector sees them: a listener whose function refers to its manager or
// client keeps them no longer than script does.
//
// Registrations are kept per core object they were made with: the core client for
// connection listeners, its chat client for multi-device listeners, each core manager for
// its own listeners. Every wrapper made from the client reaches the same store, so a
// listener added through one manager wrapper and removed through another is let go.
//
//   if (!client->listeners().hold(core, part.get(), listenerObject, part)) return;
//   core->addConnectionListener(part.get());
//   ...
//   core->removeConnectionListener(part.get());
//   client->listeners().release(core, part.get());
//
// Hold before the core has the listener and release after it has let go, so the part is
// alive whenever the core may call it, and a listener that cannot be kept never reaches the
// core. A released script object is let go only after the events posted before the release
// have been delivered, so those still reach its functions.
//
// The place on the client's script object that keeps the listeners is made with the client
// (attach), so a client that script makes non-extensible, seals or freezes still keeps them.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNLISTENERSTORE_H
#define QUORVEX_QVNLISTENERSTORE_H

#include <napi.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quorvex {

class QVNListenerStore {
 public:
  QVNListenerStore();
  ~QVNListenerStore();
  QVNListenerStore(const QVNListenerStore&) = delete;
  QVNListenerStore& operator=(const QVNListenerStore&) = delete;

  // The client's script object, which keeps the registered listeners' objects, given its
  // place for them; before any hold. False, with the host's error pending, when the host
  // refuses.
  bool attach(Napi::Object client);

  // Keeps the listener for a registration with owner; a pair already held stays held once.
  // False when it cannot be kept (the host refused to store it on the client's object): a
  // script error then says so, and the listener must not be handed to the core.
  bool hold(const void* owner, const void* listener, Napi::Object script,
            std::shared_ptr<void> part);
  // Lets go of the pair; false when it was not held.
  bool release(const void* owner, const void* listener);
  // Lets go of every listener registered with owner.
  void releaseAll(const void* owner);
  // Lets go of everything (the client has ended; its script object, with the listeners' on
  // it, goes its own way). The shares of the native parts are handed to the caller, to be
  // dropped once nothing can call them any more.
  std::vector<std::shared_ptr<void>> clear();

  size_t count(const void* owner) const;
  // The listeners held for owner, in the order they were registered.
  std::vector<const void*> listeners(const void* owner) const;

 private:
  class Unregistration;
  struct Entry {
    const void* owner;
    const void* listener;
    // Where the listener's script object is kept on the client's.
    uint32_t key;
    std::shared_ptr<void> part;
  };

  // The object on the client's script slots that keeps the listeners' objects under their
  // keys; empty once the client has gone.
  Napi::Object registrations() const;
  // The entry's script object goes after the records already posted for it.
  void letGo(const Entry& entry);

  // Weak: the client's native part, this store included, lives no longer than its object.
  Napi::ObjectReference mClient;
  uint32_t mNextKey = 0;
  std::vector<Entry> mEntries;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNLISTENERSTORE_H
