// FakeServiceCommands: what "push" sends a user's devices.
#include "FakeServiceCommands.h"
#include "FakeServiceWire.h"
#include "FakeWire.h"
#include "mucbody.pb.h"
#include "rosterbody.pb.h"

namespace quorvex {
namespace test {

namespace {

// The resource a multi-device event names when the command gives none: one no client uses.
const std::string kOtherDevice = "another-device";

// Keeps the order and any duplicates of the names; an empty list gives an empty vector, so callers
// then add no recipients.
std::vector<pb::JID> addresses(const std::vector<std::string>& names) {
  std::vector<pb::JID> jids;
  for (const std::string& name : names) jids.push_back(wire::jid(name));
  return jids;
}

}  // namespace

// Checks `user` before looking at `kind`, so a command lacking both is told about the user. A
// disconnect is handled here; the other kinds go to helpers that check their own members and build
// the protobuf body. A failure carries its text in `error` and a null `fields`.
FakeServiceCommands::Outcome FakeServiceCommands::push(const rapidjson::Value& command) {
  const std::string user = json::string(command, "user");
  const std::string kind = json::string(command, "kind");
  if (user.empty()) return {"push needs user", nullptr};
  if (kind == "disconnect") {
    int operation = 0;
    // `operation` starts at 0, and 0 is refused along with a failed lookup, so no disconnect goes
    // out without a reason.
    if (!servicewire::statisticOperation(command, operation) || operation == 0) {
      return {"disconnect needs a reason: USER_REMOVED, USER_LOGIN_ANOTHER_DEVICE, "
              "USER_PASSWORD_CHANGED or USER_KICKED_BY_OTHER_DEVICE",
              nullptr};
    }
    const int told =
        mService.relay().pushStatistic(user, operation, json::string(command, "resource"));
    // The count is captured by value because the writer runs after push has returned.
    return {"", [told](json::Writer& out) {
              out.Key("told");
              out.Int(told);
            }};
  }
  if (kind == "muc") return pushMuc(user, command);
  if (kind == "roster") return pushRoster(user, command);
  if (kind == "multiDevice") return pushMultiDevice(user, command);
  return {"unknown push kind \"" + kind + "\"", nullptr};
}

// `user` decides whose devices get the meta, while `to` only fills the body, so the two may name
// different people. Optional members left empty stay unset in the body.
FakeServiceCommands::Outcome FakeServiceCommands::pushMuc(const std::string& user,
                                                          const rapidjson::Value& command) {
  int operation = 0;
  const std::string muc = json::string(command, "muc");
  // This check comes before nextId(), so a refused command uses up no id.
  if (!servicewire::mucOperation(command, operation) || muc.empty()) {
    return {"a muc push needs operation and muc", nullptr};
  }
  pb::MUCBody body;
  *body.mutable_muc_id() = wire::jid(muc);
  // The cast itself checks nothing; it relies on mucOperation having accepted the value.
  body.set_operation(static_cast<pb::MUCBody_Operation>(operation));
  const std::string from = json::string(command, "from");
  if (!from.empty()) *body.mutable_from() = wire::jid(from);
  for (const pb::JID& to : addresses(json::strings(command, "to"))) *body.add_to() = to;
  const std::string reason = json::string(command, "reason");
  if (!reason.empty()) body.set_reason(reason);
  if (json::boolean(command, "chatroom")) body.set_is_chatroom(true);
  // Without `from` in the command, body.from() yields protobuf's default, empty JID, and the meta
  // is built with that.
  mService.relay().deliver(user, wire::meta(pb::Meta_NameSpace_MUC, &body, nextId(),
                                            body.from(), body.muc_id()));
  return {};
}

// Unlike pushMuc, this takes no `to`: the user whose devices get the meta is also the single
// recipient in the body. `from` is required, so the meta has a sender address.
FakeServiceCommands::Outcome FakeServiceCommands::pushRoster(const std::string& user,
                                                             const rapidjson::Value& command) {
  int operation = 0;
  const std::string from = json::string(command, "from");
  if (!servicewire::rosterOperation(command, operation) || from.empty()) {
    return {"a roster push needs operation and from", nullptr};
  }
  pb::RosterBody body;
  body.set_operation(static_cast<pb::RosterBody_Operation>(operation));
  *body.mutable_from() = wire::jid(from);
  *body.add_to() = wire::jid(user);
  const std::string reason = json::string(command, "reason");
  if (!reason.empty()) body.set_reason(reason);
  const std::string version = json::string(command, "version");
  if (!version.empty()) body.set_roster_ver(version);
  mService.relay().deliver(user, wire::meta(pb::Meta_NameSpace_ROSTER, &body, nextId(),
                                            body.from()));
  return {};
}

// Each branch tests the event name first, so the operation is looked up in the set that fits the
// event. A wrong event and an unknown operation both fall through to the one error at the end.
FakeServiceCommands::Outcome FakeServiceCommands::pushMultiDevice(
    const std::string& user, const rapidjson::Value& command) {
  const std::string event = json::string(command, "event");
  const std::string target = json::string(command, "target");
  // The fallback covers a missing member or one that is no string.
  const std::string resource = json::string(command, "resource", kOtherDevice);
  const pb::JID self = wire::jid(user, "", resource);
  int operation = 0;
  if (event == "contact" && servicewire::rosterOperation(command, operation)) {
    // The one recipient is the user on the other device; the sender is the contact.
    pb::RosterBody body;
    body.set_operation(static_cast<pb::RosterBody_Operation>(operation));
    *body.mutable_from() = wire::jid(target);
    *body.add_to() = self;
    // `ext` travels in the roster version field, the same one pushRoster fills from `version`.
    const std::string ext = json::string(command, "ext");
    if (!ext.empty()) body.set_roster_ver(ext);
    mService.relay().deliver(user, wire::meta(pb::Meta_NameSpace_ROSTER, &body, nextId(),
                                              body.from()));
    return {};
  }
  // `users` becomes the address list handed to mucMeta; when it is absent the list is empty and
  // the push still goes out.
  if (event == "group" && servicewire::mucOperation(command, operation)) {
    // The sender is the user on the other device.
    const pb::Meta meta =
        wire::mucMeta(static_cast<pb::MUCBody_Operation>(operation), wire::jid(target), self,
                      addresses(json::strings(command, "users")), nextId());
    mService.relay().deliver(user, meta);
    return {};
  }
  return {"a multiDevice push needs event \"contact\" or \"group\" and its operation", nullptr};
}

}  // namespace test
}  // namespace quorvex
