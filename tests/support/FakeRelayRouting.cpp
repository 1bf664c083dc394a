// FakeRelay: where a delivered chat message or contact operation goes.
#include <algorithm>

#include "FakeRelay.h"
#include "FakeWire.h"
#include "messagebody.pb.h"

namespace quorvex {
namespace test {

namespace {

// The user name a body or, when the body names nobody, its meta addresses.
std::string addressee(const pb::MessageBody& body, const pb::Meta& meta) {
  // The result is empty when neither names anyone; routeChat refuses that itself for one-to-one
  // messages, and for groups through its member lookup.
  return body.to().name().empty() ? meta.to().name() : body.to().name();
}

// Builds a ROSTER meta that comes from `actor`, both in the body and on the meta around it. An
// empty reason or version leaves its field unset instead of sending an empty string.
pb::Meta rosterEvent(pb::RosterBody_Operation operation, const std::string& actor,
                     const pb::JID& recipient, const std::string& reason,
                     const std::string& version, unsigned long long id) {
  pb::RosterBody body;
  body.set_operation(operation);
  *body.mutable_from() = wire::jid(actor);
  *body.add_to() = recipient;
  if (!reason.empty()) body.set_reason(reason);
  if (!version.empty()) body.set_roster_ver(version);
  return wire::meta(pb::Meta_NameSpace_ROSTER, &body, id, wire::jid(actor));
}

}  // namespace

// Returns code 0 with an empty text once the message is routed, or code 1 with the reason. Each
// refusal is returned before the first delivery, so a refused message reaches nobody.
FakeRelay::Refusal FakeRelay::routeChat(int from, const std::string& sender,
                                        const pb::Meta& delivered) {
  pb::MessageBody body;
  if (!body.ParseFromString(delivered.payload())) return {1, "message body does not parse"};
  const std::string to = addressee(body, delivered);
  if (body.type() == pb::MessageBody_Type_GROUPCHAT ||
      body.type() == pb::MessageBody_Type_CHATROOM) {
    // Looked up with find(), because operator[] would create the unknown group as an empty one.
    const auto members = mMembers.find(to);
    if (members == mMembers.end()) return {1, "group not found"};
    const std::vector<std::string>& names = members->second;
    if (std::find(names.begin(), names.end(), sender) == names.end()) {
      return {1, "not in group or chatroom"};
    }
    for (const std::string& member : names) {
      // The sender is skipped here because the deliverExcept call at the end serves the sender's
      // own devices.
      if (member != sender) deliverOrKeep(member, delivered);
    }
  } else {
    // One-to-one messages and the acknowledgements and recalls that refer to them.
    if (to.empty()) return {1, "message has no recipient"};
    // Only CHAT is held against the recipient's block list; other types pass. The check runs one
    // way: after bob bans alice, mBlocked["bob"] holds "alice", so alice's chat to bob is refused,
    // while bob's to alice looks in mBlocked["alice"] and goes through.
    if (body.type() == pb::MessageBody_Type_CHAT && mBlocked[to].count(sender) > 0) {
      return {1, "blocked"};
    }
    // A message to oneself is left to deliverExcept below, or the sender would be served twice.
    if (to != sender) deliverOrKeep(to, delivered);
  }
  deliverExcept(sender, delivered, from);
  return {0, ""};
}

// Handles each target of the operation on its own, in order. A payload that does not parse is
// dropped without an answer, and a body without targets does nothing.
void FakeRelay::routeRoster(int from, const std::string& sender, const pb::Meta& meta) {
  pb::RosterBody body;
  if (!body.ParseFromString(meta.payload())) return;
  for (const pb::JID& target : body.to()) {
    tellRoster(from, sender, body.operation(), target.name(), body.reason());
  }
}

// Updates the books first, then tells the acting device and the other user as the operation
// requires, and last the sender's remaining devices. Cases that end in `break` reach that last
// step; those that `return` skip it.
void FakeRelay::tellRoster(int from, const std::string& sender,
                           pb::RosterBody_Operation operation, const std::string& other,
                           const std::string& reason) {
  const pb::JID senderAddress = wire::jid(sender);
  const pb::JID otherAddress = wire::jid(other);
  switch (operation) {
    case pb::RosterBody_Operation_ADD:
      deliverOrKeep(other, rosterEvent(operation, sender, otherAddress, reason, "",
                                       nextServerId()));
      return;  // an invitation is no change of the sender's own book
    case pb::RosterBody_Operation_REMOVE:
      // Contacts are mutual, so both books change together. Erasing a missing contact is harmless,
      // yet both versions still go up.
      mContacts[sender].erase(other);
      mContacts[other].erase(sender);
      bumpRosterVersion(sender);
      bumpRosterVersion(other);
      // The acting device gets the event with the other user as its actor, while the other user
      // gets it with the sender as actor.
      sendToDevice(from, rosterEvent(operation, other, senderAddress, "", "", nextServerId()));
      deliverOrKeep(other, rosterEvent(operation, sender, otherAddress, "", "", nextServerId()));
      break;
    case pb::RosterBody_Operation_ACCEPT:
      mContacts[sender].insert(other);
      mContacts[other].insert(sender);
      // The versions must go up before the events are built, because each event carries its
      // receiver's new roster version: the sender's here, the other user's below.
      bumpRosterVersion(sender);
      bumpRosterVersion(other);
      sendToDevice(from, rosterEvent(operation, other, senderAddress, "",
                                     std::to_string(mRosterVersions[sender]), nextServerId()));
      deliverOrKeep(other, rosterEvent(pb::RosterBody_Operation_REMOTE_ACCEPT, sender,
                                       otherAddress, "", std::to_string(mRosterVersions[other]),
                                       nextServerId()));
      break;
    // Declining changes no book and no version, and the acting device gets no event of its own.
    case pb::RosterBody_Operation_DECLINE:
      deliverOrKeep(other, rosterEvent(pb::RosterBody_Operation_REMOTE_DECLINE, sender,
                                       otherAddress, "", "", nextServerId()));
      break;
    case pb::RosterBody_Operation_BAN:
      // Blocking leaves the contacts of both users as they are, and the other user is not told.
      mBlocked[sender].insert(other);
      sendToDevice(from, rosterEvent(operation, other, senderAddress, "", "", nextServerId()));
      break;
    case pb::RosterBody_Operation_ALLOW:
      mBlocked[sender].erase(other);
      sendToDevice(from, rosterEvent(operation, other, senderAddress, "", "", nextServerId()));
      break;
    default:
      return;
  }
  // The user's other devices hear of it as made on the acting device.
  const std::string version = rosterVersion(sender);
  const auto actingDevice = mDevices.find(from);
  // Stays empty when the acting device is no longer registered; the event then names the user
  // without a resource.
  const std::string resource =
      actingDevice == mDevices.end() ? std::string() : actingDevice->second.resource;
  const pb::JID acting = wire::jid(sender, "", resource);
  for (int device : devicesOf(sender)) {
    if (device != from) {
      // Every device gets an event of its own with a fresh server id.
      sendToDevice(device, rosterEvent(operation, other, acting, "", version, nextServerId()));
    }
  }
}

}  // namespace test
}  // namespace quorvex
