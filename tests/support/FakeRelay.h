// Relay mode of the fake message server: several users, one connection per device, and the
// server passing what one user sends on to the others, the way the real service does.
//
//   FakeMessageServer server;
//   FakeRelay relay(server);            // before any client connects
//   relay.setMembers("g1", {"alice", "bob"});
//   ... alice and bob log in, alice sends a CHAT meta to bob ...
//
// What the relay does on every connection:
// - A login (PROVISION) is judged by the authenticator (every login passes without one) and
//   answered with success: zlib, and the resource the client named in its guid (or "r" and
//   the connection's number). A refused login gets status 2 (unauthorised).
// - Each logged-in device has an inbox, its queue named after the user. Something for a
//   user goes into the inbox of every device the user has logged in on, and each of them
//   gets a NOTICE naming its queue; a user without a device keeps it until one logs in.
// - An UNREAD (the query after the login and every keep-alive) is answered with the queue
//   and its count while the inbox holds anything, otherwise with an empty answer (a pong).
//   A request for the queue is answered with a page of the inbox (at most kPageMetas metas,
//   with a next key while more remain).
// - A delivered meta is acknowledged to its sender (meta id, a server id, the server time,
//   status 0) and then passed on under the server id and time: a chat message, read or
//   delivery acknowledgement or recall to the user the body addresses; a group or chat-room
//   message to every member given by setMembers (status 1 "group not found" for an unknown
//   id, "not in group or chatroom" for a sender who is no member); each also to the
//   sender's other devices. A one-to-one message to a user who blocked the sender is
//   refused with status 1 "blocked".
// - Contact operations (ROSTER metas) are acknowledged and answered as the service does:
//   an invitation reaches the invitee; the inviter's acceptance makes both contacts and is
//   confirmed to the acting device (ACCEPT) and told to the other side (REMOTE_ACCEPT); a
//   removal, a block and an unblock are confirmed to the acting device, a removal also told
//   to the other side, a refusal told to the inviter (REMOTE_DECLINE). The user's other
//   devices get each of these as a multi-device event (the single recipient is the user with
//   the acting device's resource).
// - A history request (SYNC with is_roam) is answered with the next page given by
//   addHistoryPage for that user and conversation, or an empty last page.
// - refuseNext makes the acknowledgement of a user's next meta carry a status of the test's
//   choice; such a meta goes nowhere.
// Frames the relay does not own (a queue other than the user's own, anything before a
// login) are answered by the server's script as before.
//
// Threads: the relay's state is guarded by the server's lock, which its hooks already hold
// on the server's thread; every public member takes it and is safe from any thread. The
// relay must be destroyed before the server (declare it after the server); its destructor
// gives every connection back a plain script.
#ifndef QUORVEX_TESTS_FAKERELAY_H
#define QUORVEX_TESTS_FAKERELAY_H

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FakeMessageServer.h"
#include "msync.pb.h"
#include "rosterbody.pb.h"

namespace quorvex {
namespace test {

class FakeRelay {
 public:
  // What a login offers: the guid's user name, the provision's password, and the token (the
  // provision's auth without its "$t$", or else the envelope's auth).
  struct Login {
    std::string user;
    std::string password;
    std::string token;
  };
  using Authenticator = std::function<bool(const Login&)>;

  // The status of an acknowledgement in place of success.
  struct Refusal {
    int code = 1;
    std::string reason;
  };

  static constexpr std::size_t kPageMetas = 100;
  // Server ids are large, as the service's are, so none equals an id a client made up.
  static constexpr unsigned long long kFirstServerId = 900000000000000001ULL;

  explicit FakeRelay(FakeMessageServer& server);
  ~FakeRelay();
  FakeRelay(const FakeRelay&) = delete;
  FakeRelay& operator=(const FakeRelay&) = delete;

  // Called on the server's thread with its lock held: must not block or wait on the server.
  void setAuthenticator(Authenticator authenticator);

  // The members of a group or chat room, for fan-out; an empty list forgets the id.
  void setMembers(const std::string& mucId, const std::vector<std::string>& members);
  std::vector<std::string> members(const std::string& mucId) const;

  void refuseNext(const std::string& user, const Refusal& refusal);
  // One more page for the user's next history request about the conversation.
  void addHistoryPage(const std::string& user, const std::string& conversation,
                      const SyncPage& page);

  // Into the inbox of every device of the user, each told by a notice; kept for the user's
  // next login when none is logged in. False when the user had no device to tell.
  bool deliver(const std::string& user, const pb::Meta& meta);
  // A CHAT meta passed on as if its body's sender had delivered it from a device of no
  // connection: a server id and time, then to the recipients as above. The server id.
  unsigned long long relayAs(const pb::Meta& meta);
  // A statistics meta with the operation (1 removed, 2 logged in elsewhere, 3 password
  // changed, 4 kicked by another device) pushed at once to each device of the user, or only
  // to those of the resource when it is not empty. How many devices were told.
  int pushStatistic(const std::string& user, int operation, const std::string& resource = "");

  // --- What the relay knows ---
  // One open device as its login described it.
  struct DeviceInfo {
    int connection = -1;
    std::string resource;
    std::string uuid;  // the provision's device_uuid
    std::string name;  // the provision's device_name
  };

  bool isLoggedIn(const std::string& user) const;
  // The user's open devices, by connection number.
  std::vector<DeviceInfo> devices(const std::string& user) const;
  std::vector<std::string> resources(const std::string& user) const;
  std::vector<std::string> contacts(const std::string& user) const;
  std::vector<std::string> blocked(const std::string& user) const;
  // Changes with every change of the user's contacts; "" before the first.
  std::string rosterVersion(const std::string& user) const;

 private:
  // One logged-in connection.
  struct Device {
    std::string user;
    std::string resource;
    std::string uuid;
    std::string name;
    pb::JID queue;  // the user's bare address, as the login's guid gave it
    std::deque<pb::Meta> inbox;
  };

  bool handle(FakeServerConnection& connection, const ReceivedFrame& frame);
  void login(FakeServerConnection& connection, const ReceivedFrame& frame);
  void answerUnread(FakeServerConnection& connection, Device& device);
  void answerQueue(FakeServerConnection& connection, Device& device, const pb::JID& queue);
  void answerHistory(FakeServerConnection& connection, const Device& device,
                     const pb::CommSyncUL& request);
  void takeMeta(FakeServerConnection& connection, Device& device, const pb::CommSyncUL& request);

  // Routing, each returning the status the sender is answered with (code 0: passed on).
  Refusal routeChat(int from, const std::string& sender, const pb::Meta& delivered);
  void routeRoster(int from, const std::string& sender, const pb::Meta& meta);
  void tellRoster(int from, const std::string& sender, pb::RosterBody_Operation operation,
                  const std::string& other, const std::string& reason);

  // Devices: logged in and still open.
  std::vector<int> devicesOf(const std::string& user) const;
  void sendToDevice(int connection, const pb::Meta& meta);
  void deliverExcept(const std::string& user, const pb::Meta& meta, int except);
  bool deliverOrKeep(const std::string& user, const pb::Meta& meta);
  void collectClosedInboxes(const std::string& user);

  void acknowledge(FakeServerConnection& connection, const pb::Meta& meta,
                   unsigned long long serverId, unsigned long long time, const Refusal& status);
  unsigned long long nextServerId() { return mNextServerId++; }
  void bumpRosterVersion(const std::string& user);
  void uninstall();

  FakeMessageServer& mServer;
  Authenticator mAuthenticator;
  std::map<int, Device> mDevices;
  std::map<std::string, std::deque<pb::Meta>> mOffline;
  std::map<std::string, std::vector<std::string>> mMembers;
  std::map<std::string, std::deque<Refusal>> mRefusals;
  std::map<std::pair<std::string, std::string>, std::deque<SyncPage>> mHistory;
  std::map<std::string, std::set<std::string>> mContacts;
  std::map<std::string, std::set<std::string>> mBlocked;
  std::map<std::string, unsigned long long> mRosterVersions;
  unsigned long long mNextServerId = kFirstServerId;
  unsigned long long mNextPageKey = 1;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_FAKERELAY_H
