/*
 * Drives a FakeService through lines of JSON: run parses one command, finds its handler by the
 * "cmd" name and turns the handler's Outcome into one JSON reply. An empty error means success,
 * and a handler with something to report also returns a function that writes the extra fields.
 * That function runs after the handler has returned, so handlers capture copies of their local
 * results. Handlers check their required fields before they touch the service.
 */
#include "FakeServiceCommands.h"

#include <chrono>

#include "FakeServiceWire.h"
#include "FakeWire.h"

namespace quorvex {
namespace test {

namespace {

// The text must not be empty, because run takes an empty error for success.
FakeServiceCommands::Outcome failure(const std::string& error) { return {error, nullptr}; }

// The body of a command: "body" as text, or "bodyBase64" decoded.
bool bodyOf(const rapidjson::Value& command, std::string& body) {
  // "bodyBase64" wins when both keys are present. False means that it could not be decoded.
  if (command.HasMember("bodyBase64")) {
    return json::unbase64(json::string(command, "bodyBase64"), body);
  }
  body = json::string(command, "body");
  return true;
}

}  // namespace

// Maps each command name to its handler. "quit" is missing here because run deals with it itself;
// a new command needs an entry in this table to be reachable.
FakeServiceCommands::FakeServiceCommands(FakeService& service)
    : mService(service),
      mCommands{{"addUser", &FakeServiceCommands::addUser},
                {"script", &FakeServiceCommands::script},
                {"serveFile", &FakeServiceCommands::serveFile},
                {"setMembers", &FakeServiceCommands::setMembers},
                {"refuse", &FakeServiceCommands::refuse},
                {"history", &FakeServiceCommands::history},
                {"send", &FakeServiceCommands::send},
                {"push", &FakeServiceCommands::push},
                {"requests", &FakeServiceCommands::requests},
                {"frames", &FakeServiceCommands::frames},
                {"connections", &FakeServiceCommands::connections},
                {"releaseDelays", &FakeServiceCommands::releaseDelays}} {}

// Tells whoever drives the service where it listens. The ports are chosen by the system, so they
// have to be read from the running servers.
std::string FakeServiceCommands::readyLine() const {
  return json::text([&](json::Writer& out) {
    out.StartObject();
    out.Key("ready");
    out.Bool(true);
    json::field(out, "restServer", mService.restServer());
    out.Key("restPort");
    out.Int(mService.restPort());
    json::field(out, "chatServer", mService.chatServer());
    out.Key("chatPort");
    out.Int(mService.chatPort());
    out.Key("https");
    out.Bool(mService.https());
    json::field(out, "caFile", mService.caFile());
    out.EndObject();
  });
}

// Sets quit to true for the "quit" command and otherwise leaves it alone, so the caller must
// initialise it. Bad input yields a reply with "ok" false and an error, for instance
// {"ok":false,"error":"unknown command \"x\""}.
std::string FakeServiceCommands::run(const std::string& line, bool& quit) {
  rapidjson::Document command;
  command.Parse(line.data(), line.size());
  Outcome outcome;
  // The name is read only from a valid object, as looking up a member in any other JSON value is
  // not allowed in RapidJSON.
  const std::string name =
      command.HasParseError() || !command.IsObject() ? "" : json::string(command, "cmd");
  if (command.HasParseError() || !command.IsObject()) {
    outcome = failure("a command is one JSON object");
  } else if (name == "quit") {
    // The outcome stays empty, so the reply is a plain success.
    quit = true;
  } else {
    const auto found = mCommands.find(name);
    outcome = found == mCommands.end() ? failure("unknown command \"" + name + "\"")
                                       : (this->*found->second)(command);
  }
  return json::text([&](json::Writer& out) {
    out.StartObject();
    out.Key("ok");
    out.Bool(outcome.error.empty());
    if (!outcome.error.empty()) json::field(out, "error", outcome.error);
    // Extra fields go straight into the open reply object, so the function must write complete key
    // and value pairs.
    if (outcome.error.empty() && outcome.fields) outcome.fields(out);
    out.EndObject();
  });
}

FakeServiceCommands::Outcome FakeServiceCommands::addUser(const rapidjson::Value& command) {
  const std::string user = json::string(command, "user");
  const std::string password = json::string(command, "password");
  if (user.empty() || password.empty()) return failure("addUser needs user and password");
  // An existing user is an error here, and the stored password stays as it was.
  if (!mService.accounts().addUser(user, password)) return failure("user exists: " + user);
  return {};
}

FakeServiceCommands::Outcome FakeServiceCommands::script(const rapidjson::Value& command) {
  FakeService::ScriptedAnswer scripted;
  scripted.method = json::string(command, "method", "*");
  scripted.path = json::string(command, "path");
  // Paths are compared whole with the request's path, so one without the leading slash is refused
  // at once.
  if (scripted.path.empty() || scripted.path[0] != '/') return failure("script needs a path");
  scripted.delay = std::chrono::milliseconds(json::integer(command, "delayMs"));
  scripted.times = static_cast<unsigned>(json::integer(command, "times"));
  // "status" decides whether there is a scripted answer. Without it, "body" and "headers" are
  // ignored and the default answer goes out after the delay.
  if (command.HasMember("status")) {
    std::string body;
    if (!bodyOf(command, body)) return failure("bodyBase64 is no base64");
    FakeHttpAnswer answer =
        FakeHttpAnswer::withStatus(static_cast<int>(json::integer(command, "status")), body);
    answer.contentType = json::string(command, "contentType", "application/json");
    const auto headers = command.FindMember("headers");
    if (headers != command.MemberEnd() && headers->value.IsObject()) {
      for (const auto& header : headers->value.GetObject()) {
        // Headers whose value is not a string are skipped without an error.
        if (header.value.IsString()) answer.header(header.name.GetString(), header.value.GetString());
      }
    }
    scripted.answer = answer;
  }
  mService.script(scripted);
  return {};
}

// Shorthand for a script that answers GET on one path with status 200. Its times stays 0, so the
// file is served until the service goes away, and an earlier script for the same request is used
// first.
FakeServiceCommands::Outcome FakeServiceCommands::serveFile(const rapidjson::Value& command) {
  const std::string path = json::string(command, "path");
  std::string body;
  if (path.empty() || path[0] != '/') return failure("serveFile needs a path");
  if (!bodyOf(command, body)) return failure("bodyBase64 is no base64");
  FakeService::ScriptedAnswer scripted;
  scripted.method = "GET";
  scripted.path = path;
  scripted.answer = FakeHttpAnswer::ok(
      body, json::string(command, "contentType", "application/octet-stream"));
  mService.script(scripted);
  const std::string url = mService.rest().url(path);
  // Captures the url by value, since the local is gone when run calls this.
  return {"", [url](json::Writer& out) { json::field(out, "url", url); }};
}

FakeServiceCommands::Outcome FakeServiceCommands::setMembers(const rapidjson::Value& command) {
  const std::string muc = json::string(command, "muc");
  if (muc.empty()) return failure("setMembers needs muc");
  mService.relay().setMembers(muc, json::strings(command, "members"));
  return {};
}

FakeServiceCommands::Outcome FakeServiceCommands::refuse(const rapidjson::Value& command) {
  const std::string user = json::string(command, "user");
  if (user.empty()) return failure("refuse needs user");
  const FakeRelay::Refusal refusal{static_cast<int>(json::integer(command, "code", 1)),
                                   json::string(command, "reason")};
  const long long count = json::integer(command, "count", 1);
  // Queues one refusal per count: 3 queues three, while 0 or a negative number queues none.
  // Without "count" it is one.
  for (long long i = 0; i < count; ++i) mService.relay().refuseNext(user, refusal);
  return {};
}

// Builds one page of a conversation's history. The page is handed to the relay after the loop, so
// a message that cannot be built fails the command and leaves no partial page behind.
FakeServiceCommands::Outcome FakeServiceCommands::history(const rapidjson::Value& command) {
  const std::string user = json::string(command, "user");
  const std::string conversation = json::string(command, "conversation");
  if (user.empty() || conversation.empty()) return failure("history needs user and conversation");
  SyncPage page;
  const auto messages = command.FindMember("messages");
  if (messages != command.MemberEnd() && messages->value.IsArray()) {
    for (const rapidjson::Value& message : messages->value.GetArray()) {
      std::string error;
      const unsigned long long id = json::unsignedInteger(message, "id", 0);
      // An id that is absent or 0 is replaced by a fresh one; a given id, say 42, is kept.
      page.metas.push_back(servicewire::chatMeta(message, id != 0 ? id : nextId(),
                                                 json::unsignedInteger(message, "timestamp",
                                                                       wire::serverTimeMs()),
                                                 error));
      if (!error.empty()) return failure(error);
    }
  }
  page.nextKey = json::unsignedInteger(command, "nextKey", 0);
  // Unless "isLast" is given, the next key decides: 0 means the last page, and 50 means that more
  // follow.
  page.isLast = json::boolean(command, "isLast", page.nextKey == 0);
  mService.relay().addHistoryPage(user, conversation, page);
  return {};
}

FakeServiceCommands::Outcome FakeServiceCommands::send(const rapidjson::Value& command) {
  std::string error;
  const pb::Meta meta = servicewire::chatMeta(command, nextId(), wire::serverTimeMs(), error);
  if (!error.empty()) return failure(error);
  // The reply carries the id that relayAs returns, written as text.
  const std::string id = std::to_string(mService.relay().relayAs(meta));
  return {"", [id](json::Writer& out) { json::field(out, "id", id); }};
}

FakeServiceCommands::Outcome FakeServiceCommands::requests(const rapidjson::Value& command) {
  // Taken before the optional clearing, so the reply still lists the requests that are being
  // cleared.
  const std::vector<FakeHttpRecord> received = mService.rest().requests();
  if (json::boolean(command, "clear")) mService.rest().clearRequests();
  std::vector<std::string> users;
  // users runs parallel to received: entry i is the user behind request i, and the writer below
  // relies on that.
  for (const FakeHttpRecord& record : received) users.push_back(mService.userOf(record));
  return {"", [received, users](json::Writer& out) {
            out.Key("requests");
            out.StartArray();
            for (std::size_t i = 0; i < received.size(); ++i) {
              servicewire::writeRequest(out, received[i], users[i]);
            }
            out.EndArray();
          }};
}

FakeServiceCommands::Outcome FakeServiceCommands::releaseDelays(const rapidjson::Value&) {
  // Acts on the REST server; messages sent through the relay are not touched.
  mService.rest().releaseDelays();
  return {};
}

FakeServiceCommands::Outcome FakeServiceCommands::frames(const rapidjson::Value&) {
  FakeMessageServer& messages = mService.messages();
  const std::vector<ReceivedFrame> received = messages.frames();
  std::vector<std::string> users;
  // Looked up by connection number, one entry per frame, so a user with several frames appears
  // several times.
  for (const ReceivedFrame& frame : received) users.push_back(messages.userOf(frame.connection));
  return {"", [received, users](json::Writer& out) {
            out.Key("frames");
            out.StartArray();
            for (std::size_t i = 0; i < received.size(); ++i) {
              servicewire::writeFrame(out, received[i], users[i]);
            }
            out.EndArray();
          }};
}

// Unlike the handlers that copy a list first, this reads the server's state while the reply is
// being written. Capturing the reference is sound because the server belongs to the service, not
// to this call.
FakeServiceCommands::Outcome FakeServiceCommands::connections(const rapidjson::Value&) {
  FakeMessageServer& messages = mService.messages();
  return {"", [&messages](json::Writer& out) {
            out.Key("connections");
            out.StartArray();
            // The index is the connection's number, the same one that frames uses to find a user.
            for (int i = 0; i < messages.connectionCount(); ++i) {
              out.StartObject();
              out.Key("connection");
              out.Int(i);
              json::field(out, "user", messages.userOf(i));
              out.Key("open");
              out.Bool(messages.isOpen(i));
              out.Key("clientClosed");
              out.Bool(messages.clientClosed(i));
              out.EndObject();
            }
            out.EndArray();
          }};
}

}  // namespace test
}  // namespace quorvex
