/*
 * Carries multi-device events from the core's callback thread to script. Each override packs its
 * arguments into an EventRecord and posts it through mFunctions; the record's arguments() later
 * builds the script values on the loop thread. Nothing on the posting side touches the script
 * environment, which may be used only from its own thread.
 */
#include "QVNMultiDevicesListenerPart.h"

#include <utility>

namespace quorvex {

// One record type serves both kinds. It owns its texts and users because the core passes them by
// reference, and those references need not outlive the callback.
class QVNMultiDevicesListenerPart::EventRecord : public QVNListenerRecord {
 public:
  EventRecord(std::shared_ptr<QVNListenerFunctions> functions, MultiDevicesCbType kind,
              int32_t operation, std::string target, std::string ext,
              std::vector<std::string> users)
      : QVNListenerRecord(std::move(functions), kind),
        mKind(kind),
        mOperation(operation),
        mTarget(std::move(target)),
        mExt(std::move(ext)),
        mUsers(std::move(users)) {}

 private:
  // (operation, target, ext) for a contact event, (operation, target, users) for a group's.
  bool arguments(Napi::Env env, std::vector<napi_value>& out) override {
    out.push_back(Napi::Number::New(env, static_cast<double>(mOperation)));
    out.push_back(Napi::String::New(env, mTarget));
    // The kind decides, not whether mUsers is empty: a group event without users still passes an
    // array, of length 0.
    if (mKind == CB_CONTACT) {
      out.push_back(Napi::String::New(env, mExt));
      return true;
    }
    Napi::Array users = Napi::Array::New(env, mUsers.size());
    for (size_t i = 0; i < mUsers.size(); ++i) {
      users.Set(static_cast<uint32_t>(i), Napi::String::New(env, mUsers[i]));
    }
    out.push_back(users);
    return true;
  }

  const MultiDevicesCbType mKind;
  const int32_t mOperation;
  const std::string mTarget;
  const std::string mExt;
  const std::vector<std::string> mUsers;
};

QVNMultiDevicesListenerPart::QVNMultiDevicesListenerPart(Napi::Object listener,
                                                         std::shared_ptr<QVNEventHandOff> handOff)
    : mFunctions(QVNListenerFunctions::create(listener, 2, std::move(handOff))) {}

void QVNMultiDevicesListenerPart::onContactMultiDevicesEvent(MultiDevicesOperation operation,
                                                             const std::string& target,
                                                             const std::string& ext) {
  // The record gets a share of mFunctions rather than a pointer to this part.
  mFunctions->post(
      std::make_unique<EventRecord>(mFunctions, CB_CONTACT, operation, target, ext,
                                    std::vector<std::string>()));
}

void QVNMultiDevicesListenerPart::onGroupMultiDevicesEvent(MultiDevicesOperation operation,
                                                           const std::string& target,
                                                           const std::vector<std::string>& users) {
  // The ext text stays empty because arguments() does not read it for CB_GROUP.
  mFunctions->post(
      std::make_unique<EventRecord>(mFunctions, CB_GROUP, operation, target, "", users));
}

}  // namespace quorvex
