// Group operation bodies as the connection hands them to the managers: written as wire
// messages with the generated classes, then read back by the protocol layer, so that a
// handler sees exactly what a received frame would give it.
//
//   auto body = test::received(test::groupBody(pb::MUCBody_Operation_KICK, "g1", "bob",
//                                              {"carol", "alice"}));
//   manager.handleMUCOperation(*body);
//
// Pure functions, safe from any thread.
#ifndef QUORVEX_TESTS_GROUPEVENTBODIES_H
#define QUORVEX_TESTS_GROUPEVENTBODIES_H

#include <memory>
#include <string>
#include <vector>

#include "MUCBody.h"
#include "mucbody.pb.h"

namespace quorvex {
namespace test {

// A group operation on `groupId` by `from` (on `fromResource` when not empty), naming the
// targets in order, with the reason when not empty.
inline pb::MUCBody groupBody(pb::MUCBody_Operation operation, const std::string& groupId,
                             const std::string& from, const std::vector<std::string>& to = {},
                             const std::string& reason = "",
                             const std::string& fromResource = "") {
  pb::MUCBody body;
  body.mutable_muc_id()->set_name(groupId);
  body.set_operation(operation);
  body.mutable_from()->set_name(from);
  if (!fromResource.empty()) body.mutable_from()->set_client_resource(fromResource);
  for (const std::string& user : to) body.add_to()->set_name(user);
  if (!reason.empty()) body.set_reason(reason);
  return body;
}

// The wire bytes of the body with a status whose code is `code`, written by hand: the
// schema's enumeration has no name for most codes the service sends.
inline std::string withStatusCode(const pb::MUCBody& body, unsigned code) {
  std::string status = "\x08";  // field 1, a varint
  for (; code >= 0x80; code >>= 7) status += static_cast<char>((code & 0x7f) | 0x80);
  status += static_cast<char>(code);
  return body.SerializeAsString() + "\x42" + static_cast<char>(status.size()) + status;
}

// The body as the protocol layer reads it from the wire.
inline std::unique_ptr<protocol::MUCBody> received(const std::string& bytes) {
  auto body = std::make_unique<protocol::MUCBody>();
  if (!body->parseFromString(bytes)) return nullptr;
  return body;
}
inline std::unique_ptr<protocol::MUCBody> received(const pb::MUCBody& body) {
  return received(body.SerializeAsString());
}

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_GROUPEVENTBODIES_H
