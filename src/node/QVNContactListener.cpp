#include "QVNContactListener.h"

#include <utility>
#include <vector>

#include "QVNEnvironment.h"
#include "QVNValue.h"

namespace quorvex {

class QVNContactListener::EventRecord : public QVNListenerRecord {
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
    const Napi::Value user = QVNValue::toScript(env, mUserName);
    if (user.IsEmpty()) return false;
    out.push_back(user);
    if (mKind != CONTACT_INVITED) return true;
    const Napi::Value reason = QVNValue::toScript(env, mReason);
    if (reason.IsEmpty()) return false;
    out.push_back(reason);
    return true;
  }

 private:
  const ContactCbType mKind;
  const std::string mUserName;
  const std::string mReason;
};

Napi::Object QVNContactListener::Init(Napi::Env env, Napi::Object exports) {
  using W = QVNContactListener;
  // Setters without getters: reading an accessor yields undefined.
  return defineClass(env, exports,
                     {InstanceAccessor("onContactAdded", nullptr, &W::setOnContactAdded),
                      InstanceAccessor("onContactDeleted", nullptr, &W::setOnContactDeleted),
                      InstanceAccessor("onContactInvited", nullptr, &W::setOnContactInvited),
                      InstanceAccessor("onContactAgreed", nullptr, &W::setOnContactAgreed),
                      InstanceAccessor("onContactRefused", nullptr, &W::setOnContactRefused)});
}

Napi::Object QVNContactListener::NewInstance(Napi::Env env) { return newInstance(env); }

QVNContactListener::QVNContactListener(const Napi::CallbackInfo& info)
    : QVNObjectWrap<QVNContactListener>(info) {
  // Without the module's environment the constructor's error is pending and the object is
  // not handed out.
  if (QVNEnvironment* environment = QVNEnvironment::of(info.Env())) {
    mFunctions = QVNListenerFunctions::create(CONTACT_CB_TYPE_COUNT, environment->handOff());
  }
}

void QVNContactListener::setOnContactAdded(const Napi::CallbackInfo&, const Napi::Value& value) {
  if (mFunctions) mFunctions->assign(CONTACT_ADDED, value);
}

void QVNContactListener::setOnContactDeleted(const Napi::CallbackInfo&, const Napi::Value& value) {
  if (mFunctions) mFunctions->assign(CONTACT_DELETED, value);
}

void QVNContactListener::setOnContactInvited(const Napi::CallbackInfo&, const Napi::Value& value) {
  if (mFunctions) mFunctions->assign(CONTACT_INVITED, value);
}

void QVNContactListener::setOnContactAgreed(const Napi::CallbackInfo&, const Napi::Value& value) {
  if (mFunctions) mFunctions->assign(CONTACT_AGREED, value);
}

void QVNContactListener::setOnContactRefused(const Napi::CallbackInfo&, const Napi::Value& value) {
  if (mFunctions) mFunctions->assign(CONTACT_REFUSED, value);
}

void QVNContactListener::onContactAdded(const std::string& userName) {
  onCallback(CONTACT_ADDED, userName, "");
}

void QVNContactListener::onContactDeleted(const std::string& userName) {
  onCallback(CONTACT_DELETED, userName, "");
}

void QVNContactListener::onContactInvited(const std::string& userName, const std::string& reason) {
  onCallback(CONTACT_INVITED, userName, reason);
}

void QVNContactListener::onContactAgreed(const std::string& userName) {
  onCallback(CONTACT_AGREED, userName, "");
}

void QVNContactListener::onContactRefused(const std::string& userName) {
  onCallback(CONTACT_REFUSED, userName, "");
}

void QVNContactListener::onCallback(ContactCbType kind, const std::string& userName,
                                    const std::string& reason) {
  if (!mFunctions) return;
  mFunctions->post(std::make_unique<EventRecord>(mFunctions, kind, userName, reason));
}

}  // namespace quorvex
