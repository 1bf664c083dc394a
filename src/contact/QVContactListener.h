// What a contact observer hears: a user became a contact or stopped being one, invited the
// logged-in user, or answered the user's own invitation. The script binding implements it.
//
// Ownership: registered by raw pointer with the contact manager, which never owns or
// deletes it; whoever registers a listener keeps it alive until it is removed. Listeners
// are destroyed through their own types, never through this interface.
//
// Threads: every call comes on the session's callback thread, one at a time, while the
// manager holds its listener list's lock. A listener may add or remove contact listeners
// from inside a call: the change takes effect from the next event, and one removed during
// an event is not called later in it.
#ifndef QUORVEX_QVCONTACTLISTENER_H
#define QUORVEX_QVCONTACTLISTENER_H

#include <string>

namespace quorvex {

class QVContactListener {
 public:
  // A user became a contact: the user's own acceptance was confirmed, or the other side
  // accepted the user's invitation.
  virtual void onContactAdded(const std::string& userName) = 0;
  // A contact was removed, by either side.
  virtual void onContactDeleted(const std::string& userName) = 0;
  // Another user invites the logged-in user, with the invitation's text.
  virtual void onContactInvited(const std::string& userName, const std::string& reason) = 0;
  // The invited user accepted the logged-in user's invitation.
  virtual void onContactAgreed(const std::string& userName) = 0;
  // The invited user declined the logged-in user's invitation.
  virtual void onContactRefused(const std::string& userName) = 0;

 protected:
  QVContactListener() = default;
  ~QVContactListener() = default;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCONTACTLISTENER_H
