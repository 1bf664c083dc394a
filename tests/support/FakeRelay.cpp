/*
 * Answers a fake server's clients as a relay between users, through one inspect hook put into the
 * connections' scripts. The hook ends in handle, which sorts a frame by kind and returns true once
 * it is answered, or false to leave it to the script. A sent meta passes takeMeta and routing into
 * recipients' inboxes, and a notice makes each device fetch its own with a queue request. State is
 * keyed by connection number or user name and shared between the server's thread and test threads,
 * so it is touched only under the server's lock. A login must come first, since the other answers
 * need the device it registers.
 */
#include "FakeRelay.h"

#include <algorithm>
#include "FakeServerConnection.h"
#include "FakeWire.h"

namespace quorvex {
namespace test {

namespace {

const std::string kTokenPrefix = "$t$";

// Reads frame.provision unchecked, so the caller must have seen that it is set. An auth of
// "$t$abc" gives the token "abc"; an auth without the prefix is ignored in favour of the
// envelope's, and with neither the token stays empty.
FakeRelay::Login loginOf(const ReceivedFrame& frame) {
  FakeRelay::Login login;
  login.user = frame.envelope.guid().name();
  login.password = frame.provision->password();
  const std::string& auth = frame.provision->auth();
  if (auth.compare(0, kTokenPrefix.size(), kTokenPrefix) == 0) {
    login.token = auth.substr(kTokenPrefix.size());
  } else if (!frame.envelope.auth().empty()) {
    login.token = frame.envelope.auth();
  }
  return login;
}

// Drops the resource so that the queue address names the user and not one device.
pb::JID bareAddress(const pb::JID& guid) {
  pb::JID bare = guid;
  bare.clear_client_resource();
  return bare;
}

}  // namespace

// The script captures a bare pointer to this relay, so no connection may keep it after the relay
// is gone; uninstall sees to that.
FakeRelay::FakeRelay(FakeMessageServer& server) : mServer(server) {
  ConnectionScript script;
  script.inspect([this](FakeServerConnection& connection, const ReceivedFrame& frame) {
    return handle(connection, frame);
  });
  // Held across both steps so that the default script and those of existing connections change
  // together. The mutex is recursive, so server members may be called while it is held.
  auto guard = mServer.lock();
  mServer.setDefaultScript(script);
  for (int i = 0; i < mServer.connectionCount(); ++i) mServer.setScript(i, script);
}

// Runs before any member is destroyed, so a hook that still holds the lock finds the relay's state
// intact.
FakeRelay::~FakeRelay() { uninstall(); }

void FakeRelay::uninstall() {
  // The hooks run under the server's lock: none is running while it is held here, and none
  // can start with a pointer to this relay once the scripts are replaced.
  auto guard = mServer.lock();
  mServer.setDefaultScript(ConnectionScript());
  for (int i = 0; i < mServer.connectionCount(); ++i) mServer.setScript(i, ConnectionScript());
}

// Affects later logins only: devices already registered stay logged in. An empty function lets any
// login with a user name pass again.
void FakeRelay::setAuthenticator(Authenticator authenticator) {
  auto guard = mServer.lock();
  mAuthenticator = std::move(authenticator);
}

void FakeRelay::setMembers(const std::string& mucId, const std::vector<std::string>& members) {
  auto guard = mServer.lock();
  if (members.empty()) {
    mMembers.erase(mucId);
    return;
  }
  // Replaces the whole list; nothing is merged with the members set before.
  mMembers[mucId] = members;
}

std::vector<std::string> FakeRelay::members(const std::string& mucId) const {
  auto guard = mServer.lock();
  const auto found = mMembers.find(mucId);
  return found == mMembers.end() ? std::vector<std::string>() : found->second;
}

// Refusals queue up: two calls refuse the user's next two metas, in the order given.
void FakeRelay::refuseNext(const std::string& user, const Refusal& refusal) {
  auto guard = mServer.lock();
  mRefusals[user].push_back(refusal);
}

void FakeRelay::addHistoryPage(const std::string& user, const std::string& conversation,
                               const SyncPage& page) {
  auto guard = mServer.lock();
  // Pages are kept per pair of user and conversation and served in the order they were added.
  mHistory[{user, conversation}].push_back(page);
}

// --- The connection's frames ---

bool FakeRelay::handle(FakeServerConnection& connection, const ReceivedFrame& frame) {
  if (frame.provision) {
    login(connection, frame);
    return true;
  }
  const auto device = mDevices.find(connection.index());
  // Nobody has logged in on this connection yet, so the script answers.
  if (device == mDevices.end()) return false;
  if (frame.unread) {
    answerUnread(connection, device->second);
    return true;
  }
  if (!frame.sync) return false;
  const pb::CommSyncUL& request = *frame.sync;
  // Tested before the queue because a history request carries both a meta and a queue, and must
  // reach takeMeta.
  if (request.has_meta()) {
    takeMeta(connection, device->second, request);
    return true;
  }
  if (request.has_queue() && request.queue().name() == device->second.user) {
    answerQueue(connection, device->second, request.queue());
    return true;
  }
  return false;
}

void FakeRelay::login(FakeServerConnection& connection, const ReceivedFrame& frame) {
  const Login offered = loginOf(frame);
  // An empty user name is refused even without an authenticator, since inboxes and routing go by
  // that name.
  if (offered.user.empty() || (mAuthenticator && !mAuthenticator(offered))) {
    connection.send(answer::provisionCode(pb::Status_ErrorCode_UNAUTHORIZED));
    return;
  }
  const pb::JID& guid = frame.envelope.guid();
  Device device;
  device.user = offered.user;
  // Connection 4 without a resource of its own becomes "r4".
  device.resource = guid.client_resource().empty() ? "r" + std::to_string(connection.index())
                                                   : guid.client_resource();
  device.queue = bareAddress(guid);
  device.uuid = frame.provision->device_uuid();
  device.name = frame.provision->device_name();
  connection.send(answer::success(device.resource));

  // Must precede the lookup in mOffline: it moves there what the user's closed devices left
  // unfetched, so that this device picks it up too.
  collectClosedInboxes(device.user);
  auto kept = mOffline.find(device.user);
  if (kept != mOffline.end()) {
    // Moved, not copied: the first device to log in takes all that was kept. No notice is sent, as
    // the client's unread query reports the count.
    device.inbox = std::move(kept->second);
    mOffline.erase(kept);
  }
  mDevices[connection.index()] = std::move(device);
}

// Only counts the inbox and takes nothing out, so repeated queries report the same number until a
// page is fetched.
void FakeRelay::answerUnread(FakeServerConnection& connection, Device& device) {
  if (device.inbox.empty()) {
    connection.send(answer::pong());
    return;
  }
  connection.send(answer::unread(
      {UnreadQueue{device.queue, static_cast<unsigned int>(device.inbox.size())}}));
}

// Metas leave the inbox as the page is built, without waiting for an acknowledgement, and the
// client's key is not consulted. With 250 waiting, three requests get 100, 100 and 50 metas; an
// empty inbox gives an empty last page.
void FakeRelay::answerQueue(FakeServerConnection& connection, Device& device,
                            const pb::JID& queue) {
  SyncPage page;
  while (!device.inbox.empty() && page.metas.size() < kPageMetas) {
    page.metas.push_back(std::move(device.inbox.front()));
    device.inbox.pop_front();
  }
  page.isLast = device.inbox.empty();
  // Key 0 stands for no further page, which is why the counter starts at 1. It is shared by all
  // users.
  page.nextKey = page.isLast ? 0 : mNextPageKey++;
  connection.send(answer::page(queue, page));
}

// Each page is taken off the list as it is served, so asking again gets the next one. The
// conversation is the name of the request's queue.
void FakeRelay::answerHistory(FakeServerConnection& connection, const Device& device,
                              const pb::CommSyncUL& request) {
  SyncPage page;
  auto pages = mHistory.find({device.user, request.queue().name()});
  if (pages != mHistory.end() && !pages->second.empty()) {
    page = std::move(pages->second.front());
    pages->second.pop_front();
  }
  pb::CommSyncDL answer;
  answer.mutable_status()->set_error_code(pb::Status_ErrorCode_OK);
  // Echoes the id of the request's meta, which ties the page to the request.
  answer.set_meta_id(request.meta().id());
  answer.set_server_id(nextServerId());
  *answer.mutable_queue() = request.queue();
  for (const pb::Meta& meta : page.metas) *answer.add_metas() = meta;
  if (page.nextKey != 0) answer.set_next_key(page.nextKey);
  answer.set_is_last(page.isLast);
  answer.set_is_roam(true);
  answer.set_timestamp(wire::serverTimeMs());
  connection.send(answer::sync(answer));
}

// Order matters: a waiting refusal comes before everything else, so a history or roster request
// uses one up as well. The server id is drawn up front, so refused metas leave gaps in the ids
// recipients see.
void FakeRelay::takeMeta(FakeServerConnection& connection, Device& device,
                         const pb::CommSyncUL& request) {
  const pb::Meta& meta = request.meta();
  const unsigned long long serverId = nextServerId();
  const unsigned long long time = wire::serverTimeMs();
  auto refusals = mRefusals.find(device.user);
  if (refusals != mRefusals.end() && !refusals->second.empty()) {
    const Refusal refusal = refusals->second.front();
    refusals->second.pop_front();
    acknowledge(connection, meta, serverId, time, refusal);
    return;
  }
  // A history request is a CHAT meta too; it is answered with its page and goes nowhere.
  if (request.is_roam()) {
    answerHistory(connection, device, request);
    return;
  }
  if (meta.ns() == pb::Meta_NameSpace_CHAT) {
    // Recipients get a copy under the server's id, while the sender's answer quotes the original.
    // A client's meta 7 is acknowledged with meta id 7 and server id 900000000000000001, say, and
    // that server id is the one recipients see.
    pb::Meta delivered = meta;
    delivered.set_id(serverId);
    delivered.set_timestamp(time);
    // routeChat is an argument, so it runs before the acknowledgement is sent, and its result is
    // the status the sender gets.
    acknowledge(connection, meta, serverId, time,
                routeChat(connection.index(), device.user, delivered));
    return;
  }
  // Here the acknowledgement goes first, so whatever routeRoster sends the acting device follows
  // it. A meta of any other namespace is acknowledged with status 0 and goes no further.
  acknowledge(connection, meta, serverId, time, Refusal{0, ""});
  if (meta.ns() == pb::Meta_NameSpace_ROSTER) routeRoster(connection.index(), device.user, meta);
}

// Serves success and refusal alike: code 0 is success, and an empty reason is left out of the
// answer.
void FakeRelay::acknowledge(FakeServerConnection& connection, const pb::Meta& meta,
                            unsigned long long serverId, unsigned long long time,
                            const Refusal& status) {
  pb::CommSyncDL answer;
  answer.mutable_status()->set_error_code(static_cast<pb::Status_ErrorCode>(status.code));
  if (!status.reason.empty()) answer.mutable_status()->set_reason(status.reason);
  answer.set_meta_id(meta.id());
  answer.set_server_id(serverId);
  answer.set_timestamp(time);
  connection.send(answer::sync(answer));
}

// --- Devices ---

std::vector<int> FakeRelay::devicesOf(const std::string& user) const {
  // A closed connection stays in mDevices until its user's next login collects it, hence the
  // isOpen test. The numbers come out ascending, in map order.
  std::vector<int> found;
  for (const auto& entry : mDevices) {
    if (entry.second.user == user && mServer.isOpen(entry.first)) found.push_back(entry.first);
  }
  return found;
}

void FakeRelay::sendToDevice(int connection, const pb::Meta& meta) {
  auto device = mDevices.find(connection);
  if (device == mDevices.end() || !mServer.isOpen(connection)) return;
  // Stored before the notice goes out; the notice names only the queue, and the meta waits here
  // until answerQueue takes it.
  device->second.inbox.push_back(meta);
  mServer.pushNotice(connection, device->second.queue);
}

// Connections are numbered from 0, so an except of -1 leaves no device out.
void FakeRelay::deliverExcept(const std::string& user, const pb::Meta& meta, int except) {
  for (int connection : devicesOf(user)) {
    if (connection != except) sendToDevice(connection, meta);
  }
}

// Passes the meta on as given, without the server id and time that relayAs would stamp on it.
bool FakeRelay::deliver(const std::string& user, const pb::Meta& meta) {
  auto guard = mServer.lock();
  return deliverOrKeep(user, meta);
}

// Takes no lock itself, so the caller must hold it.
bool FakeRelay::deliverOrKeep(const std::string& user, const pb::Meta& meta) {
  const std::vector<int> devices = devicesOf(user);
  if (devices.empty()) {
    mOffline[user].push_back(meta);
    return false;
  }
  for (int connection : devices) sendToDevice(connection, meta);
  return true;
}

void FakeRelay::collectClosedInboxes(const std::string& user) {
  for (auto it = mDevices.begin(); it != mDevices.end();) {
    if (it->second.user != user || mServer.isOpen(it->first)) {
      ++it;
      continue;
    }
    // What a device that went away had not fetched waits for the user's next device.
    std::deque<pb::Meta>& kept = mOffline[user];
    kept.insert(kept.end(), it->second.inbox.begin(), it->second.inbox.end());
    // erase returns the next entry, which keeps the loop valid while it removes from the map it
    // walks.
    it = mDevices.erase(it);
  }
}

// Stamps a copy and reads the sender from the body; the payload itself is unchanged. Sender
// connection -1 matches no device. The status from routeChat is dropped, so the returned id does
// not tell whether anyone received the meta.
unsigned long long FakeRelay::relayAs(const pb::Meta& meta) {
  auto guard = mServer.lock();
  pb::Meta delivered = meta;
  delivered.set_id(nextServerId());
  delivered.set_timestamp(wire::serverTimeMs());
  pb::MessageBody body;
  body.ParseFromString(meta.payload());
  routeChat(-1, body.from().name(), delivered);
  return delivered.id();
}

// Pushed directly, past the inboxes: no notice is sent and nothing is kept for a user without an
// open device, for whom the result is 0.
int FakeRelay::pushStatistic(const std::string& user, int operation,
                             const std::string& resource) {
  auto guard = mServer.lock();
  int told = 0;
  for (int connection : devicesOf(user)) {
    if (!resource.empty() && mDevices.at(connection).resource != resource) continue;
    // Each device gets its own server id, and only a push the server accepted is counted.
    if (mServer.pushMetas(connection, {wire::statisticsMeta(operation, nextServerId())})) ++told;
  }
  return told;
}

// --- Queries ---

bool FakeRelay::isLoggedIn(const std::string& user) const {
  auto guard = mServer.lock();
  return !devicesOf(user).empty();
}

std::vector<FakeRelay::DeviceInfo> FakeRelay::devices(const std::string& user) const {
  auto guard = mServer.lock();
  std::vector<DeviceInfo> found;
  for (int connection : devicesOf(user)) {
    const Device& device = mDevices.at(connection);
    found.push_back(DeviceInfo{connection, device.resource, device.uuid, device.name});
  }
  return found;
}

// Needs no lock of its own: devices takes it and returns copies.
std::vector<std::string> FakeRelay::resources(const std::string& user) const {
  std::vector<std::string> found;
  for (const DeviceInfo& device : devices(user)) found.push_back(device.resource);
  return found;
}

// Names come out sorted and without duplicates, as the set holds them; an unknown user gives an
// empty list.
std::vector<std::string> FakeRelay::contacts(const std::string& user) const {
  auto guard = mServer.lock();
  const auto found = mContacts.find(user);
  if (found == mContacts.end()) return {};
  return std::vector<std::string>(found->second.begin(), found->second.end());
}

std::vector<std::string> FakeRelay::blocked(const std::string& user) const {
  auto guard = mServer.lock();
  const auto found = mBlocked.find(user);
  if (found == mBlocked.end()) return {};
  return std::vector<std::string>(found->second.begin(), found->second.end());
}

std::string FakeRelay::rosterVersion(const std::string& user) const {
  auto guard = mServer.lock();
  const auto found = mRosterVersions.find(user);
  return found == mRosterVersions.end() ? std::string() : std::to_string(found->second);
}

// A new entry starts at 0, so the first change makes the version "1". The caller must hold the
// lock.
void FakeRelay::bumpRosterVersion(const std::string& user) { ++mRosterVersions[user]; }

}  // namespace test
}  // namespace quorvex
