/*
 * Carries the five contact events from the core listener interface to the functions script
 * assigned. Each event method passes its kind and strings to onCallback, which posts an
 * EventRecord; the record later builds the script arguments for that kind. The kind is also the
 * function's index, so the enum order and the accessor order must stay the same.
 */
#include "QVNContactListenerPart.h"

#include <utility>
#include <vector>

#include "QVNValue.h"

namespace quorvex {

class QVNContactListenerPart::EventRecord : public QVNListenerRecord {
 public:
  EventRecord(std::shared_ptr<QVNListenerFunctions> functions, ContactCbType kind,
              std::string userName, std::string reason)
      : QVNListenerRecord(std::move(functions), kind),
        mKind(kind),
        mUserName(std::move(userName)),
        mReason(std::move(reason)) {}

 protected:
  bool arguments(Napi::Env env, std::vector<napi_value>& out) override {
    if (mKind < CONTACT_ADDED || mKind >= CONTACT_CB_TYPE_COUNT) return false;
    if (!add(out, QVNValue::toScript(env, mUserName))) return false;
    // Only CONTACT_INVITED adds a second value: it gives (user, reason), while CONTACT_ADDED stops
    // after (user) and its empty reason is not converted.
    return mKind != CONTACT_INVITED || add(out, QVNValue::toScript(env, mReason));
  }

 private:
  const ContactCbType mKind;
  const std::string mUserName;
  const std::string mReason;
};

QVNContactListenerPart::QVNContactListenerPart(Napi::Object listener,
                                               std::shared_ptr<QVNEventHandOff> handOff)
    : mFunctions(
          QVNListenerFunctions::create(listener, CONTACT_CB_TYPE_COUNT, std::move(handOff))) {}

void QVNContactListenerPart::onContactAdded(const std::string& userName) {
  onCallback(CONTACT_ADDED, userName, "");
}

void QVNContactListenerPart::onContactDeleted(const std::string& userName) {
  onCallback(CONTACT_DELETED, userName, "");
}

void QVNContactListenerPart::onContactInvited(const std::string& userName,
                                              const std::string& reason) {
  onCallback(CONTACT_INVITED, userName, reason);
}

void QVNContactListenerPart::onContactAgreed(const std::string& userName) {
  onCallback(CONTACT_AGREED, userName, "");
}

void QVNContactListenerPart::onContactRefused(const std::string& userName) {
  onCallback(CONTACT_REFUSED, userName, "");
}

void QVNContactListenerPart::onCallback(ContactCbType kind, const std::string& userName,
                                        const std::string& reason) {
  // The record gets its own share of mFunctions and copies of both strings, so the caller's
  // references need last only for this call.
  mFunctions->post(std::make_unique<EventRecord>(mFunctions, kind, userName, reason));
}

}  // namespace quorvex
