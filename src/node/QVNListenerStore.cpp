#include "QVNListenerStore.h"

#include <algorithm>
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

void QVNListenerStore::attach(Napi::Object client) { mClient = Napi::Weak(client); }

Napi::Object QVNListenerStore::registrations(bool make) const {
  const Napi::Object client = mClient.IsEmpty() ? Napi::Object() : mClient.Value();
  if (client.IsEmpty()) return Napi::Object();
  const Napi::Value found = QVNScriptSlots::get(client, kRegistrationsSlot);
  if (found.IsObject()) return found.As<Napi::Object>();
  if (!make) return Napi::Object();
  Napi::Object made = Napi::Object::New(client.Env());
  if (!QVNScriptSlots::set(client, kRegistrationsSlot, made)) return Napi::Object();
  return made;
}

void QVNListenerStore::hold(const void* owner, const void* listener, Napi::Object script,
                            std::shared_ptr<void> part) {
  for (const Entry& entry : mEntries) {
    if (entry.owner == owner && entry.listener == listener) return;
  }
  Napi::Object kept = registrations(true);
  const uint32_t key = mNextKey++;
  if (kept.IsEmpty() || !kept.Set(key, script)) return;
  mEntries.push_back(Entry{owner, listener, key, std::move(part)});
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
