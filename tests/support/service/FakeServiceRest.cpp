// FakeService: the REST answers it gives when nothing is scripted.
#include "FakeService.h"
#include "FakeServiceJson.h"
#include "FakeWire.h"
#include "mucbody.pb.h"

namespace quorvex {
namespace test {

namespace {

const std::string kJson = "application/json";
// The trailing blank is part of the prefix, so cutting by its size leaves the bare token.
const std::string kBearer = "Bearer ";
// How long the tokens say they last; nothing here expires them.
constexpr long long kTokenSeconds = 5184000;
// StatisticsBody's "kicked by another device".
constexpr int kKickedByOtherDevice = 4;

// The content type is set after withStatus, so the answer is labelled JSON whatever that chose.
FakeHttpAnswer jsonAnswer(int status, const std::string& body) {
  FakeHttpAnswer answer = FakeHttpAnswer::withStatus(status, body);
  answer.contentType = kJson;
  return answer;
}

FakeHttpAnswer error(int status, const std::string& word, const std::string& description) {
  return jsonAnswer(status, json::text([&](json::Writer& out) {
                      out.StartObject();
                      json::field(out, "error", word);
                      json::field(out, "error_description", description);
                      out.EndObject();
                    }));
}

FakeHttpAnswer notFound() { return error(404, "resource_not_found", "no such resource"); }
FakeHttpAnswer unauthorised() { return error(401, "unauthorized", "no valid token"); }

// {"data": ...} with `data` writing the value.
FakeHttpAnswer data(const std::function<void(json::Writer&)>& write) {
  // `write` must produce exactly one value, the one belonging to the "data" key. The lambdas here
  // and below may capture locals by reference because json::text runs them before it returns.
  return jsonAnswer(200, json::text([&](json::Writer& out) {
                      out.StartObject();
                      out.Key("data");
                      write(out);
                      out.EndObject();
                    }));
}

// With an id the body is {"data": {"result": true, "id": "..."}}; an empty id leaves that member
// out.
FakeHttpAnswer result(bool value, const std::string& id = "") {
  return data([&](json::Writer& out) {
    out.StartObject();
    out.Key("result");
    out.Bool(value);
    if (!id.empty()) json::field(out, "id", id);
    out.EndObject();
  });
}

// Splits first and decodes afterwards, so an escaped slash stays inside its segment:
// "/org/app/users/a%2Fb" gives org, app, users and "a/b". Empty segments in the middle are kept,
// and an empty path gives an empty list.
std::vector<std::string> segmentsOf(const std::string& path) {
  std::vector<std::string> segments;
  std::size_t start = path.empty() || path[0] != '/' ? 0 : 1;
  while (start <= path.size()) {
    const std::size_t end = path.find('/', start);
    const std::size_t stop = end == std::string::npos ? path.size() : end;
    segments.push_back(json::percentDecoded(path.substr(start, stop - start)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // "/users/u/rosters/" names the same as "/users/u/rosters".
  if (!segments.empty() && segments.back().empty()) segments.pop_back();
  return segments;
}

}  // namespace

// Finds the user through the bearer token alone. A missing header or another scheme gives "",
// which defaultAnswer treats as not logged in; the prefix is compared with case.
std::string FakeService::userOf(const FakeHttpRecord& record) const {
  const std::string authorization = record.header("Authorization");
  if (authorization.compare(0, kBearer.size(), kBearer) != 0) return "";
  return mAccounts.userOfToken(authorization.substr(kBearer.size()));
}

// Prepares the request once for the handlers: application key removed, body parsed, user looked
// up. Then it routes by the first remaining segment, and the handlers answer 404 for the shapes
// they do not know.
FakeHttpAnswer FakeService::defaultAnswer(const FakeHttpRecord& record) {
  Request request{record, segmentsOf(record.path), rapidjson::Document(), ""};
  // The application key takes two segments ("org#app" is sent as "org/app").
  if (request.segments.size() < 3) return notFound();
  // At least three segments are there, so one is left for the routing below: "/org/app/users"
  // becomes just "users".
  request.segments.erase(request.segments.begin(), request.segments.begin() + 2);
  request.body.Parse(record.body.data(), record.body.size());
  // A missing, broken or non-object body becomes an empty object, so handlers read defaults from
  // it and need no parse check of their own.
  if (request.body.HasParseError() || !request.body.IsObject()) request.body.SetObject();
  request.user = userOf(record);

  const std::string& first = request.segments[0];
  // Registering and fetching a token come before the token check, since a client has no token yet
  // at that point.
  if (request.segments.size() == 1 && first == "users" && record.method == "POST") {
    return accountAnswer(request);
  }
  if (request.segments.size() == 1 && first == "token" && record.method == "POST") {
    return tokenAnswer(request);
  }
  // Everything below this line can count on a non-empty request.user.
  if (request.user.empty()) return unauthorised();
  if (request.segments.size() == 1 && first == "security" && record.method == "GET") {
    return data([&](json::Writer& out) {
      out.StartObject();
      json::field(out, "public_key", mMessages.publicKeyPem());
      out.Key("app_security_enabled");
      out.Bool(false);
      out.EndObject();
    });
  }
  if (first == "users") return userAnswer(request);
  if (first == "chatgroups") return groupAnswer(request);
  return notFound();
}

// The name is made canonical before the emptiness test, and that same form is stored and sent
// back. The password is stored as sent.
FakeHttpAnswer FakeService::accountAnswer(const Request& request) {
  const std::string user = FakeAccounts::canonical(json::string(request.body, "username"));
  const std::string password = json::string(request.body, "password");
  if (user.empty() || password.empty()) {
    return error(400, "illegal_argument", "username and password are required");
  }
  // addUser doubles as the uniqueness test: false means that nothing was registered, and the
  // client gets a 400.
  if (!mAccounts.addUser(user, password)) {
    return error(400, "duplicate_unique_property_exists",
                 "Entity user requires that property named username be unique");
  }
  return jsonAnswer(200, json::text([&](json::Writer& out) {
                      out.StartObject();
                      json::field(out, "action", "post");
                      out.Key("entities");
                      out.StartArray();
                      out.StartObject();
                      json::field(out, "username", user);
                      out.Key("activated");
                      out.Bool(true);
                      out.EndObject();
                      out.EndArray();
                      out.EndObject();
                    }));
}

FakeHttpAnswer FakeService::tokenAnswer(const Request& request) {
  const std::string user = json::string(request.body, "username");
  // Both failures return from the switch, so a token is issued only after Ok. An unknown user gets
  // 404 and a wrong password 400, which lets a client tell them apart.
  switch (mAccounts.check(user, json::string(request.body, "password"))) {
    case FakeAccounts::Check::NoSuchUser:
      return error(404, "service_resource_not_found", "user not found");
    case FakeAccounts::Check::WrongPassword:
      return error(400, "invalid_grant", "invalid username or password");
    case FakeAccounts::Check::Ok:
      break;
  }
  const std::string token = mAccounts.issueToken(user);
  return jsonAnswer(200, json::text([&](json::Writer& out) {
                      out.StartObject();
                      json::field(out, "access_token", token);
                      out.Key("expires_in");
                      // 5184000 seconds are 60 days.
                      out.Int64(kTokenSeconds);
                      out.Key("user");
                      out.StartObject();
                      json::field(out, "username", FakeAccounts::canonical(user));
                      out.EndObject();
                      out.EndObject();
                    }));
}

// Acts on the user named in the path, in canonical form, with segments[0] being "users". The third
// segment picks the resource, and a combination of segments and method that matches no branch ends
// in the 404 at the bottom.
FakeHttpAnswer FakeService::userAnswer(const Request& request) {
  const std::vector<std::string>& segments = request.segments;
  const std::string& method = request.record.method;
  // Guards the reads of segments[1] and segments[2] below.
  if (segments.size() < 3) return notFound();
  const std::string user = FakeAccounts::canonical(segments[1]);
  const std::string& what = segments[2];
  if (what == "resources" && segments.size() == 3 && method == "GET") {
    // The relay is asked before writing starts, so the callback works only on a local copy of the
    // list.
    const std::vector<FakeRelay::DeviceInfo> devices = mRelay.devices(user);
    return data([&](json::Writer& out) {
      out.StartArray();
      for (const FakeRelay::DeviceInfo& device : devices) {
        out.StartObject();
        json::field(out, "res", device.resource);
        json::field(out, "device_uuid", device.uuid);
        json::field(out, "device_name", device.name);
        out.EndObject();
      }
      out.EndArray();
    });
  }
  // Three segments name no device and leave `resource` empty; a fourth one names the device. The
  // answer is true regardless of the number pushStatistic returns.
  if (what == "disconnect" && segments.size() <= 4 && method == "DELETE") {
    const std::string resource = segments.size() == 4 ? segments[3] : std::string();
    mRelay.pushStatistic(user, kKickedByOtherDevice, resource);
    return result(true);
  }
  if (what == "rosters" && segments.size() == 3 && method == "GET") {
    const std::vector<std::string> contacts = mRelay.contacts(user);
    const std::string version = mRelay.rosterVersion(user);
    return data([&](json::Writer& out) {
      out.StartObject();
      out.Key("roster");
      json::strings(out, contacts);
      json::field(out, "version", version);
      out.EndObject();
    });
  }
  // The path is users/{user}/blocks/users, so the last segment is a fixed word and not a name.
  if (what == "blocks" && segments.size() == 4 && segments[3] == "users" && method == "GET") {
    const std::vector<std::string> blocked = mRelay.blocked(user);
    return data([&](json::Writer& out) { json::strings(out, blocked); });
  }
  return notFound();
}

// Reading, destroying and listing members return directly. Only apply and quit go on to the shared
// end, where `group` holds the changed group; any other request leaves it empty and gets 404.
FakeHttpAnswer FakeService::groupAnswer(const Request& request) {
  const std::vector<std::string>& segments = request.segments;
  const std::string& method = request.record.method;
  if (segments.size() == 1) return method == "POST" ? createGroup(request) : notFound();
  const std::string& id = segments[1];
  // An empty `what` means that the path names the group itself, which the tests below rely on.
  const std::string what = segments.size() > 2 ? segments[2] : std::string();
  if (segments.size() > 3) return notFound();
  std::optional<FakeGroup> group;
  if (what.empty() && method == "GET") {
    group = mGroups.find(id);
    return group ? specification(*group, request.user) : notFound();
  }
  if (what.empty() && method == "DELETE") return destroyGroup(request, id);
  if (what == "users" && method == "GET") {
    group = mGroups.find(id);
    if (!group) return notFound();
    // The whole member list goes out in one answer; no page size or cursor is read from the
    // request.
    return jsonAnswer(200, json::text([&](json::Writer& out) {
                        out.StartObject();
                        out.Key("data");
                        json::strings(out, group->members);
                        json::field(out, "cursor", "");
                        out.EndObject();
                      }));
  }
  // Both act for the user of the token, not for a name in the request. An empty result from either
  // becomes the 404 below.
  if (what == "apply" && method == "POST") group = mGroups.join(id, request.user);
  if (what == "quit" && method == "DELETE") group = mGroups.leave(id, request.user);
  if (!group) return notFound();
  // Membership lives in mGroups, and the relay has a list of its own for the fan-out, so a change
  // must be passed on before the answer goes out.
  shareMembers(*group);
  return result(true, id);
}

// The owner is the user of the token; the body has no say in it. Other settings come from the
// body, and absent ones take the readers' defaults.
FakeHttpAnswer FakeService::createGroup(const Request& request) {
  const rapidjson::Value& body = request.body;
  FakeGroup group;
  group.owner = request.user;
  group.name = json::string(body, "name");
  group.description = json::string(body, "description");
  group.isPublic = json::boolean(body, "public");
  group.membersOnly = json::boolean(body, "membersonly");
  group.allowInvites = json::boolean(body, "allowinvites");
  // The group's own preset is the fallback, so a request without "maxusers" keeps it.
  group.maxUsers = static_cast<int>(json::integer(body, "maxusers", group.maxUsers));
  group.inviteNeedConfirm = json::boolean(body, "invite_need_confirm");
  group.custom = json::string(body, "custom");
  group.created = wire::serverTimeMs();
  // Invited members join only once they accept.
  if (!group.inviteNeedConfirm) {
    for (const std::string& member : json::strings(body, "members")) {
      group.members.push_back(FakeAccounts::canonical(member));
    }
  }
  const std::string id = mGroups.create(group);
  // The group is read back by its id because the local one was filled without an id, and
  // shareMembers needs it as the relay's key.
  shareMembers(*mGroups.find(id));
  return data([&](json::Writer& out) {
    out.StartObject();
    json::field(out, "id", id);
    out.EndObject();
  });
}

FakeHttpAnswer FakeService::destroyGroup(const Request& request, const std::string& id) {
  // This is a copy, which matters below: owner and members are still needed after the group has
  // been destroyed.
  const std::optional<FakeGroup> group = mGroups.find(id);
  if (!group) return notFound();
  // The existence test comes first, so an unknown group gives 404 and a known one 403 to anybody
  // but the owner.
  if (group->permissionOf(request.user) != "owner") {
    return error(403, "forbidden_op", "only the owner may destroy the group");
  }
  mGroups.destroy(id);
  // Clears the fan-out list; the notices below do not depend on it, as they are delivered to each
  // member by name.
  mRelay.setMembers(id, {});
  for (const std::string& member : group->members) {
    // Each member gets a notice addressed to them alone, with its own id from the counter.
    mRelay.deliver(member, wire::mucMeta(pb::MUCBody_Operation_DESTROY, wire::jid(id),
                                         wire::jid(group->owner), {wire::jid(member)},
                                         mNextNoticeId++));
  }
  return data([&](json::Writer& out) {
    out.StartObject();
    out.Key("success");
    out.Bool(true);
    json::field(out, "id", id);
    out.EndObject();
  });
}

// The object is wrapped in an array of one, so "data" is a list even for a single group. Most
// values come from the group, "permission" depends on who asks, and "mute", "shieldgroup" and
// "roles" are fixed.
FakeHttpAnswer FakeService::specification(const FakeGroup& group, const std::string& user) const {
  return data([&](json::Writer& out) {
    out.StartArray();
    out.StartObject();
    json::field(out, "id", group.id);
    json::field(out, "name", group.name);
    json::field(out, "description", group.description);
    json::field(out, "owner", group.owner);
    out.Key("public");
    out.Bool(group.isPublic);
    out.Key("membersonly");
    out.Bool(group.membersOnly);
    out.Key("allowinvites");
    out.Bool(group.allowInvites);
    out.Key("maxusers");
    out.Int(group.maxUsers);
    out.Key("invite_need_confirm");
    out.Bool(group.inviteNeedConfirm);
    json::field(out, "custom", group.custom);
    out.Key("affiliations_count");
    // Counts everyone(), the same list shareMembers gives the relay, and not just `members`.
    out.Int(static_cast<int>(group.everyone().size()));
    out.Key("mute");
    out.Bool(false);
    out.Key("shieldgroup");
    out.Bool(false);
    json::field(out, "permission", group.permissionOf(user));
    out.Key("created");
    out.Uint64(group.created);
    out.Key("roles");
    out.StartArray();
    out.EndArray();
    out.EndObject();
    out.EndArray();
  });
}

// Hands over the full list, not the difference, so it has to be called with the group as it is
// after the change. A destroyed group does not come through here; destroyGroup passes an empty
// list itself.
void FakeService::shareMembers(const FakeGroup& group) {
  mRelay.setMembers(group.id, group.everyone());
}

}  // namespace test
}  // namespace quorvex
