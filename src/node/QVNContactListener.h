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
// Ownership: the native object is the core listener the contact manager holds by pointer;
// the manager wrapper keeps the script object alive while it is registered. The functions are
// shared with every pending event record (QVNListenerFunctions), so an event queued before
// the listener was removed still reaches its function.
//
// Thread safety: the five event operations on the core's callback thread, under the contact
// manager's listener lock (they copy the event and post it, touching no script value);
// everything else on the loop thread.
#ifndef QUORVEX_QVNCONTACTLISTENER_H
#define QUORVEX_QVNCONTACTLISTENER_H

#include <napi.h>

#include <cstdint>
#include <memory>
#include <string>

#include "QVContactListener.h"
#include "QVNListenerFunctions.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNContactListener : public QVContactListener, public QVNObjectWrap<QVNContactListener> {
 public:
  static constexpr const char* kClassName = "QVContactListener";

  // The event kinds, in accessor order; each is the index of its function.
  enum ContactCbType : int32_t {
    CONTACT_ADDED = 0,
    CONTACT_DELETED = 1,
    CONTACT_INVITED = 2,
    CONTACT_AGREED = 3,
    CONTACT_REFUSED = 4,
    CONTACT_CB_TYPE_COUNT = 5,
  };

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNContactListener(const Napi::CallbackInfo& info);

  // --- QVContactListener, on the core's callback thread ---
  void onContactAdded(const std::string& userName) override;
  void onContactDeleted(const std::string& userName) override;
  void onContactInvited(const std::string& userName, const std::string& reason) override;
  void onContactAgreed(const std::string& userName) override;
  void onContactRefused(const std::string& userName) override;

 private:
  class EventRecord;

  void setOnContactAdded(const Napi::CallbackInfo& info, const Napi::Value& value);
  void setOnContactDeleted(const Napi::CallbackInfo& info, const Napi::Value& value);
  void setOnContactInvited(const Napi::CallbackInfo& info, const Napi::Value& value);
  void setOnContactAgreed(const Napi::CallbackInfo& info, const Napi::Value& value);
  void setOnContactRefused(const Napi::CallbackInfo& info, const Napi::Value& value);

  // The step the five events share.
  void onCallback(ContactCbType kind, const std::string& userName, const std::string& reason);

  std::shared_ptr<QVNListenerFunctions> mFunctions;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCONTACTLISTENER_H
