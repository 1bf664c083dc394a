// What the fake service's commands say in JSON and the wire speaks in protobuf: messages
// and event bodies built from a command's members, and the frames and requests the fakes
// recorded written back as JSON. Enumerations go both ways by their schema names ("CHAT",
// "KICK", "USER_LOGIN_ANOTHER_DEVICE") or numbers; 64-bit ids as decimal text.
// Pure functions, safe from any thread.
#ifndef QUORVEX_TESTS_FAKESERVICEWIRE_H
#define QUORVEX_TESTS_FAKESERVICEWIRE_H

#include <rapidjson/document.h>

#include <string>

#include "FakeFrameCodec.h"
#include "FakeHttpExchange.h"
#include "FakeServiceJson.h"
#include "msync.pb.h"

namespace quorvex {
namespace test {
namespace servicewire {

// The number an enumeration member names: its schema name or its number, checked by
// `valid`; false when the member is absent or names nothing.
bool enumOf(const rapidjson::Value& object, const char* key,
            bool (*parse)(const std::string&, int*), bool (*valid)(int), int& value);
bool mucOperation(const rapidjson::Value& object, int& value);
bool rosterOperation(const rapidjson::Value& object, int& value);
bool statisticOperation(const rapidjson::Value& object, int& value);

// A CHAT meta from {"from", "to", "chatType" ("chat", "group", "chatroom"; or "type" by
// body type name), "text" or "contents" [{"type", "text", "remotePath", ...}], "ext"
// {key: text}}, with the id and time given. "" in `error` on success.
pb::Meta chatMeta(const rapidjson::Value& message, unsigned long long id,
                  unsigned long long timestamp, std::string& error);

// One recorded frame, with the user of its connection.
void writeFrame(json::Writer& out, const ReceivedFrame& frame, const std::string& user);
// One recorded REST request, with the user its bearer token was issued to ("" when it
// carried none); a body that is no UTF-8 text as "bodyBase64".
void writeRequest(json::Writer& out, const FakeHttpRecord& record, const std::string& user);

}  // namespace servicewire
}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_FAKESERVICEWIRE_H
