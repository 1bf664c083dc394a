// The contact manager's list of QVContactListener objects, and the five notifications that
// call every one of them.
//
// Ownership: the contact manager owns one; the listeners are borrowed (raw, unowned, in
// registration order, each at most once; null is never registered).
//
// Threads: registration and removal come from any thread (the script's); a notification
// runs on the calling thread (the session's callback thread) under the list's lock, so a
// registration from another thread waits until the notification has called every listener.
// The walk goes over a copy of the list taken under that lock and skips a listener removed
// meanwhile, so a listener may register or remove listeners from inside its own call.
#ifndef QUORVEX_CONTACTLISTENERHANDLER_H
#define QUORVEX_CONTACTLISTENERHANDLER_H

#include <functional>
#include <string>

#include "QVContactListener.h"
#include "qvstl.h"

namespace quorvex {

class ContactListenerHandler {
 public:
  // A listener already registered, and null, are not added.
  void registerContactListener(QVContactListener* listener);
  // A listener that is not registered changes nothing.
  void removeContactListener(QVContactListener* listener);

  void onContactInvited(std::string userName, std::string reason);
  void onContactDeleted(const std::string& userName);
  void onContactAdded(const std::string& userName);
  void onContactAgreed(const std::string& userName);
  void onContactRefused(const std::string& userName);

 private:
  void notifyEach(const std::function<void(QVContactListener&)>& call);
  // Under the list's lock.
  bool isRegistered(QVContactListener* listener) const;

  QVVector<QVContactListener*> mListeners;
};

}  // namespace quorvex

#endif  // QUORVEX_CONTACTLISTENERHANDLER_H
