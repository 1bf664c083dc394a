#include "QVNListenerStore.h"

#include <algorithm>
#include <string>
#include <utility>

#include "QVNEnvironment.h"
#include "QVNScriptSlots.h"

namespace quorvex {

namespace {

// The clients' slot of their registrations; a client has no other.
constexpr uint32_t kRegistrationsSlot = 0;

}  // namespace

// Removes a listener's script object from the client's, on the loop thread, once the
// records posted before it have completed.
class QVNListenerStore::Unregistration : public QVNEventRecord {
 public:
  Unregistration(Napi::Object client, uint32_t key) : mClient(Napi::Weak(client)), mKey(key) {}
  // Dropped uncompleted, the environment has ended: the reference goes with it.
  ~Unregistration() override {
    if (!mCompleted) mClient.SuppressDestruct();
  }

  void AsyncExecuteComplete(Napi::Env env) override {
    mCompleted = true;
    const Napi::Object client = mClient.IsEmpty() ? Napi::Object() : mClient.Value();
    if (client.IsEmpty()) return;  // the client has gone, and the listener with it
    const Napi::Value registrations = QVNScriptSlots::get(client, kRegistrationsSlot);
    if (!registrations.IsObject()) return;
    napi_value key = Napi::Number::New(env, mKey);
    bool deleted = false;
    napi_delete_property(env, registrations, key, &deleted);
  }

 private:
  Napi::ObjectReference mClient;
  const uint32_t mKey;
  bool mCompleted = false;
};

QVNListenerStore::QVNListenerStore() = default;

QVNListenerStore::~QVNListenerStore() = default;

// Made while the object is new: script cannot have made it non-extensible yet.
bool QVNListenerStore::attach(Napi::Object client) {
  mClient = Napi::Weak(client);
  return QVNScriptSlots::prepare(client) &&
         QVNScriptSlots::set(client, kRegistrationsSlot, Napi::Object::New(client.Env()));
}

Napi::Object QVNListenerStore::registrations() const {
  const Napi::Object client = mClient.IsEmpty() ? Napi::Object() : mClient.Value();
  if (client.IsEmpty()) return Napi::Object();
  const Napi::Value found = QVNScriptSlots::get(client, kRegistrationsSlot);
  return found.IsObject() ? found.As<Napi::Object>() : Napi::Object();
}

// Defined rather than set: a plain set on an object script has frozen fails without a word,
// and the listener would go unkept while the core calls it.
bool QVNListenerStore::hold(const void* owner, const void* listener, Napi::Object script,
                            std::shared_ptr<void> part) {
  for (const Entry& entry : mEntries) {
    if (entry.owner == owner && entry.listener == listener) return true;
  }
  const Napi::Env env = script.Env();
  Napi::Object kept = registrations();
  const uint32_t key = mNextKey++;
  const Napi::String name = Napi::String::New(env, std::to_string(key));
  if (!kept.IsEmpty() &&
      kept.DefineProperty(Napi::PropertyDescriptor::Value(
          name, script, static_cast<napi_property_attributes>(napi_writable | napi_configurable)))) {
    mEntries.push_back(Entry{owner, listener, key, std::move(part)});
    return true;
  }
  std::string cause = "the client's object refuses it";
  if (env.IsExceptionPending()) cause = env.GetAndClearPendingException().Message();
  Napi::Error::New(env, "The client could not keep the listener, so it is not registered: " + cause)
      .ThrowAsJavaScriptException();
  return false;
}

void QVNListenerStore::letGo(const Entry& entry) {
  const Napi::Object client = mClient.IsEmpty() ? Napi::Object() : mClient.Value();
  if (client.IsEmpty()) return;
  QVNEnvironment* environment = QVNEnvironment::of(client.Env());
  if (!environment) return;
  environment->handOff()->post(std::make_unique<Unregistration>(client, entry.key));
}

bool QVNListenerStore::release(const void* owner, const void* listener) {
  const auto found = std::find_if(mEntries.begin(), mEntries.end(), [&](const Entry& entry) {
    return entry.owner == owner && entry.listener == listener;
  });
  if (found == mEntries.end()) return false;
  letGo(*found);
  mEntries.erase(found);
  return true;
}

void QVNListenerStore::releaseAll(const void* owner) {
  for (const Entry& entry : mEntries) {
    if (entry.owner == owner) letGo(entry);
  }
  mEntries.erase(std::remove_if(mEntries.begin(), mEntries.end(),
                                [&](const Entry& entry) { return entry.owner == owner; }),
                 mEntries.end());
}

std::vector<std::shared_ptr<void>> QVNListenerStore::clear() {
  std::vector<std::shared_ptr<void>> parts;
  parts.reserve(mEntries.size());
  for (Entry& entry : mEntries) parts.push_back(std::move(entry.part));
  mEntries.clear();
  return parts;
}

size_t QVNListenerStore::count(const void* owner) const {
  return static_cast<size_t>(std::count_if(mEntries.begin(), mEntries.end(),
                                           [&](const Entry& entry) { return entry.owner == owner; }));
}

std::vector<const void*> QVNListenerStore::listeners(const void* owner) const {
  std::vector<const void*> held;
  for (const Entry& entry : mEntries) {
    if (entry.owner == owner) held.push_back(entry.listener);
  }
  return held;
}

}  // namespace quorvex
