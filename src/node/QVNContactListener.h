// The script class "QVContactListener": the object script registers with a contact manager
// ("registerContactListener") to hear contact events. Script assigns one function per event
// to its write-only accessors, in this order:
//
//   "onContactAdded"   (user)          a user became a contact
//   "onContactDeleted" (user)          a contact was removed, by either side
//   "onContactInvited" (user, reason)  another user invites the login user
//   "onContactAgreed"  (user)          the invited user accepted
//   "onContactRefused" (user)          the invited user declined
//
// Assigning anything but a function keeps the function assigned before; reading an accessor
// yields undefined; an event whose function is unassigned when it arrives is dropped.
//
// Ownership: the wrapper holds one share of the native part (QVNContactListenerPart); a client
// holds another while the listener is registered with its contact manager, and keeps the
// script object alive for as long; it lets go of the object only after the events queued
// before the removal, so such an event still reaches its function.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNCONTACTLISTENER_H
#define QUORVEX_QVNCONTACTLISTENER_H

#include <napi.h>

#include <memory>

#include "QVNContactListenerPart.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNContactListener : public QVNObjectWrap<QVNContactListener> {
 public:
  static constexpr const char* kClassName = "QVContactListener";
  using ContactCbType = QVNContactListenerPart::ContactCbType;

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNContactListener(const Napi::CallbackInfo& info);

  // The core listener; empty only when the constructor failed.
  const std::shared_ptr<QVNContactListenerPart>& part() const { return mPart; }

 private:
  template <ContactCbType Kind>
  void setOn(const Napi::CallbackInfo& info, const Napi::Value& value);

  std::shared_ptr<QVNContactListenerPart> mPart;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCONTACTLISTENER_H
