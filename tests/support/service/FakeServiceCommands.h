// The command language of the fake service program: one JSON object per line in, one JSON
// object per line out, {"ok": true, ...} or {"ok": false, "error": text}. The member "cmd"
// names the command:
//   addUser      {user, password}                       a user who may log in
//   script       {method, path, status?, body? | bodyBase64?, contentType?, headers? {},
//                 delayMs?, times?}                     a REST answer in place of the
//                default (without status: the default answer, delayed); times 0 or
//                absent: every request from now on
//   serveFile    {path, body | bodyBase64, contentType?} -> {url}: a file to download
//   setMembers   {muc, members []}                      group or chat-room fan-out
//   refuse       {user, code, reason?, count?}          the user's next metas refused
//   history      {user, conversation, messages [], nextKey?, isLast?}
//                                                       one page of the next history
//                request; each message as for send, "id" and "timestamp" optional
//   send         {from, to, chatType?, text? | contents [], ext?} -> {id}: a message
//                passed on as if "from" had sent it
//   push         {user, kind, ...}                      to the user's devices:
//     kind "disconnect"  {reason (USER_LOGIN_ANOTHER_DEVICE, ... or 1-4), resource?} -> {told}
//     kind "muc"         {operation, muc, from?, to? [], reason?, chatroom?}
//     kind "roster"      {operation, from, reason?, version?}
//     kind "multiDevice" {event "contact" | "group", operation, target, ext?, users? [],
//                         resource?}                   as made on another device
//   requests     {clear?}  -> {requests []}             the REST requests received
//   frames       {}        -> {frames []}               the frames received, decoded
//   connections  {}        -> {connections []}
//   quit         {}                                     answer, then the program ends
//
// One thread: the program's stdin loop.
#ifndef QUORVEX_TESTS_FAKESERVICECOMMANDS_H
#define QUORVEX_TESTS_FAKESERVICECOMMANDS_H

#include <rapidjson/document.h>

#include <functional>
#include <map>
#include <string>

#include "FakeService.h"
#include "FakeServiceJson.h"

namespace quorvex {
namespace test {

class FakeServiceCommands {
 public:
  // What a command adds to its answer; "" in `error` when it succeeded.
  struct Outcome {
    std::string error;
    std::function<void(json::Writer&)> fields;
  };

  explicit FakeServiceCommands(FakeService& service);

  // The first line: where the servers listen, what a client's private configuration takes.
  std::string readyLine() const;
  // The answer line to one command line; `quit` becomes true after "quit".
  std::string run(const std::string& line, bool& quit);

 private:
  using Command = Outcome (FakeServiceCommands::*)(const rapidjson::Value&);

  Outcome addUser(const rapidjson::Value& command);
  Outcome script(const rapidjson::Value& command);
  Outcome serveFile(const rapidjson::Value& command);
  Outcome setMembers(const rapidjson::Value& command);
  Outcome refuse(const rapidjson::Value& command);
  Outcome history(const rapidjson::Value& command);
  Outcome send(const rapidjson::Value& command);
  Outcome push(const rapidjson::Value& command);
  Outcome requests(const rapidjson::Value& command);
  Outcome frames(const rapidjson::Value& command);
  Outcome connections(const rapidjson::Value& command);
  // The REST answers held by a delay go out now.
  Outcome releaseDelays(const rapidjson::Value& command);

  Outcome pushMuc(const std::string& user, const rapidjson::Value& command);
  Outcome pushRoster(const std::string& user, const rapidjson::Value& command);
  Outcome pushMultiDevice(const std::string& user, const rapidjson::Value& command);
  unsigned long long nextId() { return mNextId++; }

  FakeService& mService;
  std::map<std::string, Command> mCommands;
  // Ids of what commands make up, apart from the relay's server ids.
  unsigned long long mNextId = 800000000000000001ULL;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_FAKESERVICECOMMANDS_H
