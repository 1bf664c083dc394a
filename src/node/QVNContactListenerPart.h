// The native part of a "QVContactListener" object: the QVContactListener the contact manager
// holds and calls on the session's callback thread, under its listener lock. Each event is
// copied into a record and delivered on the loop of the environment the object was made in,
// to the function assigned at that moment.
//
// Ownership: shared by the script object's wrapper and by the client that registered it
// (QVNListenerStore), which keeps it until its core client is gone, so the core never calls
// a listener that has been freed; its functions live on the script object
// (QVNListenerFunctions).
//
// Thread safety: the events from any thread; the rest on the loop thread.
#ifndef QUORVEX_QVNCONTACTLISTENERPART_H
#define QUORVEX_QVNCONTACTLISTENERPART_H

#include <napi.h>

#include <cstdint>
#include <memory>
#include <string>

#include "QVContactListener.h"
#include "QVNEventHandOff.h"
#include "QVNListenerFunctions.h"
#include "QVNLiveCount.h"

namespace quorvex {

class QVNContactListenerPart : public QVContactListener {
 public:
  // The event kinds, in accessor order; each is the index of its function.
  enum ContactCbType : int32_t {
    CONTACT_ADDED = 0,
    CONTACT_DELETED = 1,
    CONTACT_INVITED = 2,
    CONTACT_AGREED = 3,
    CONTACT_REFUSED = 4,
    CONTACT_CB_TYPE_COUNT = 5,
  };

  // listener: the script object, with its script slots, whose functions it calls.
  QVNContactListenerPart(Napi::Object listener, std::shared_ptr<QVNEventHandOff> handOff);

  void onContactAdded(const std::string& userName) override;
  void onContactDeleted(const std::string& userName) override;
  void onContactInvited(const std::string& userName, const std::string& reason) override;
  void onContactAgreed(const std::string& userName) override;
  void onContactRefused(const std::string& userName) override;

  QVNListenerFunctions& functions() { return *mFunctions; }

 private:
  class EventRecord;

  // The step the five events share.
  void onCallback(ContactCbType kind, const std::string& userName, const std::string& reason);

  const std::shared_ptr<QVNListenerFunctions> mFunctions;
  QVNLiveCount mLive{"QVContactListener"};
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCONTACTLISTENERPART_H
