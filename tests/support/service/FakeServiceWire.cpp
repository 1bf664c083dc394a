/*
 * Translates between rapidjson values and the generated protobuf messages, in both directions.
 * Inbound, enumOf resolves enumeration members through a parser and a validity check, and chatMeta
 * builds a message body from a command, item by item, before wrapping it in a meta. Outbound,
 * writeFrame descends through writeMeta to the payload's own writer, while writeRequest handles
 * HTTP records separately. Nothing is kept between calls: results go to the caller's variables or
 * into the caller's writer. Inbound failures come back as false or as an error text, so callers
 * have to check those before using the result.
 */
#include "FakeServiceWire.h"

#include "FakeWire.h"
#include "messagebody.pb.h"
#include "mucbody.pb.h"
#include "rosterbody.pb.h"
#include "statisticsbody.pb.h"

namespace quorvex {
namespace test {
namespace servicewire {

namespace {

// Adapters from the generated enumeration functions to plain ints.
template <class Enum, bool (*Parse)(const std::string&, Enum*)>
bool parseAs(const std::string& name, int* value) {
  Enum parsed;
  // Parsing into a local leaves *value as it was when the name is unknown.
  if (!Parse(name, &parsed)) return false;
  *value = static_cast<int>(parsed);
  return true;
}

// Gives the generated parser the plain int signature that enumOf takes, so one lookup serves each
// enumeration; the four wrappers below do the same.
bool parseMuc(const std::string& name, int* value) {
  return parseAs<pb::MUCBody_Operation, pb::MUCBody_Operation_Parse>(name, value);
}
bool parseRoster(const std::string& name, int* value) {
  return parseAs<pb::RosterBody_Operation, pb::RosterBody_Operation_Parse>(name, value);
}
bool parseStatistic(const std::string& name, int* value) {
  return parseAs<pb::StatisticsBody_Operation, pb::StatisticsBody_Operation_Parse>(name, value);
}
bool parseBodyType(const std::string& name, int* value) {
  return parseAs<pb::MessageBody_Type, pb::MessageBody_Type_Parse>(name, value);
}
bool parseContentType(const std::string& name, int* value) {
  return parseAs<pb::MessageBody_Content_Type, pb::MessageBody_Content_Type_Parse>(name, value);
}

// An empty chatType counts as "chat". Other unknown text gives -1, which chatMeta refuses unless a
// valid "type" member replaces it.
int bodyTypeOfChatType(const std::string& chatType) {
  if (chatType == "group") return pb::MessageBody_Type_GROUPCHAT;
  if (chatType == "chatroom") return pb::MessageBody_Type_CHATROOM;
  if (chatType == "chat" || chatType.empty()) return pb::MessageBody_Type_CHAT;
  return -1;
}

// A missing or non-numeric member reads as 0, so half of a width and height pair may be left out.
// The value passed has to be an object, as FindMember requires.
double number(const rapidjson::Value& object, const char* key) {
  const auto found = object.FindMember(key);
  return found != object.MemberEnd() && found->value.IsNumber() ? found->value.GetDouble() : 0;
}

// True for a member that is present but null as well: {"type": null} counts as given and then
// fails in enumOf.
bool has(const rapidjson::Value& object, const char* key) { return object.HasMember(key); }

// Fills a content that the caller has already added to its body. The one failure, an unknown type,
// is found before anything is set, and chatMeta then gives up the whole message.
bool fillContent(const rapidjson::Value& item, pb::MessageBody_Content& content,
                 std::string& error) {
  // TEXT stands when "type" is absent; a type that is given but not recognised is an error, not a
  // fallback to TEXT.
  int type = pb::MessageBody_Content_Type_TEXT;
  if (has(item, "type") && !enumOf(item, "type", parseContentType,
                                   pb::MessageBody_Content_Type_IsValid, type)) {
    error = "unknown content type";
    return false;
  }
  content.set_type(static_cast<pb::MessageBody_Content_Type>(type));
  // The members the body kinds carry; each only when given.
  const struct {
    const char* key;
    // The exact pointer type selects the setter that takes a const std::string& where the
    // generated class overloads it.
    void (pb::MessageBody_Content::*set)(const std::string&);
  } texts[] = {
      {"text", &pb::MessageBody_Content::set_text},
      {"action", &pb::MessageBody_Content::set_action},
      {"address", &pb::MessageBody_Content::set_address},
      {"displayName", &pb::MessageBody_Content::set_displayname},
      {"remotePath", &pb::MessageBody_Content::set_remotepath},
      {"secretKey", &pb::MessageBody_Content::set_secretkey},
      {"thumbnailRemotePath", &pb::MessageBody_Content::set_thumbnailremotepath},
      {"thumbnailSecretKey", &pb::MessageBody_Content::set_thumbnailsecretkey},
      {"thumbnailDisplayName", &pb::MessageBody_Content::set_thumbnaildisplayname},
      {"customEvent", &pb::MessageBody_Content::set_customevent},
  };
  // The parentheses are needed because a call binds tighter than .*; a new text member needs just
  // one more row in the table.
  for (const auto& text : texts) {
    if (has(item, text.key)) (content.*text.set)(json::string(item, text.key));
  }
  // Narrowed to int, as are the other lengths and the duration, so the JSON numbers have to stay
  // within its range.
  if (has(item, "fileLength")) content.set_filelength(static_cast<int>(json::integer(item, "fileLength")));
  if (has(item, "thumbnailFileLength")) {
    content.set_thumbnailfilelength(static_cast<int>(json::integer(item, "thumbnailFileLength")));
  }
  if (has(item, "duration")) content.set_duration(static_cast<int>(json::integer(item, "duration")));
  if (has(item, "latitude")) content.set_latitude(number(item, "latitude"));
  if (has(item, "longitude")) content.set_longitude(number(item, "longitude"));
  // One side is enough: width 100 alone gives a size of 100 by 0. With neither, mutable_size is
  // not called and the content carries no size.
  if (has(item, "width") || has(item, "height")) {
    content.mutable_size()->set_width(number(item, "width"));
    content.mutable_size()->set_height(number(item, "height"));
  }
  if (has(item, "thumbnailWidth") || has(item, "thumbnailHeight")) {
    content.mutable_thumbnailsize()->set_width(number(item, "thumbnailWidth"));
    content.mutable_thumbnailsize()->set_height(number(item, "thumbnailHeight"));
  }
  return true;
}

// Name "alice" with resource "phone" gives "alice/phone"; without a resource there is no trailing
// slash.
std::string address(const pb::JID& jid) {
  if (jid.client_resource().empty()) return jid.name();
  return jid.name() + "/" + jid.client_resource();
}

// Writes a key and its array, so an object must be open in the writer. No addresses still give an
// empty array, not a missing member.
void writeAddresses(json::Writer& out, const char* key,
                    const google::protobuf::RepeatedPtrField<pb::JID>& jids) {
  out.Key(key);
  out.StartArray();
  for (const pb::JID& jid : jids) {
    const std::string text = address(jid);
    out.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  }
  out.EndArray();
}

// Adds its members to the object writeMeta has opened. Parsing comes before the first write, so an
// unreadable payload adds nothing and the object stays well formed.
void writeChatBody(json::Writer& out, const std::string& payload) {
  pb::MessageBody body;
  if (!body.ParseFromString(payload)) return;
  json::field(out, "type", pb::MessageBody_Type_Name(body.type()));
  json::field(out, "bodyFrom", address(body.from()));
  json::field(out, "bodyTo", address(body.to()));
  // Written only when set, so that a message without an acknowledgement does not look like one for
  // id 0.
  if (body.has_ack_message_id()) {
    json::field(out, "ackMessageId", std::to_string(body.ack_message_id()));
  }
  out.Key("contents");
  out.StartArray();
  for (const pb::MessageBody_Content& content : body.contents()) {
    out.StartObject();
    json::field(out, "type", pb::MessageBody_Content_Type_Name(content.type()));
    if (content.has_text()) json::field(out, "text", content.text());
    if (content.has_action()) json::field(out, "action", content.action());
    if (content.has_remotepath()) json::field(out, "remotePath", content.remotepath());
    if (content.has_displayname()) json::field(out, "displayName", content.displayname());
    out.EndObject();
  }
  out.EndArray();
  out.Key("ext");
  out.StartObject();
  for (const pb::KeyValue& entry : body.ext()) {
    out.Key(entry.key().data(), static_cast<rapidjson::SizeType>(entry.key().size()));
    // Each key must be followed by exactly one value or the JSON breaks, hence the null when none
    // of these kinds is set. A float is widened to double, so 0.1f comes out near 0.100000001.
    if (entry.has_string_value()) {
      out.String(entry.string_value().data(),
                 static_cast<rapidjson::SizeType>(entry.string_value().size()));
    } else if (entry.has_varint_value()) {
      out.Int64(entry.varint_value());
    } else if (entry.has_double_value()) {
      out.Double(entry.double_value());
    } else if (entry.has_float_value()) {
      out.Double(entry.float_value());
    } else {
      out.Null();
    }
  }
  out.EndObject();
}

// Every namespace gets id, ns, from and to; CHAT and ROSTER payloads are decoded as well, since ns
// decides which message type the bytes hold.
void writeMeta(json::Writer& out, const pb::Meta& meta) {
  out.StartObject();
  json::field(out, "id", std::to_string(meta.id()));
  json::field(out, "ns", pb::Meta_NameSpace_Name(meta.ns()));
  json::field(out, "from", address(meta.from()));
  json::field(out, "to", address(meta.to()));
  if (meta.ns() == pb::Meta_NameSpace_CHAT) writeChatBody(out, meta.payload());
  if (meta.ns() == pb::Meta_NameSpace_ROSTER) {
    pb::RosterBody body;
    body.ParseFromString(meta.payload());
    json::field(out, "operation", pb::RosterBody_Operation_Name(body.operation()));
    writeAddresses(out, "targets", body.to());
    json::field(out, "reason", body.reason());
    out.Key("biDirection");
    out.Bool(body.bi_direction());
  }
  out.EndObject();
}

}  // namespace

// The value is written only on success with the parsers above. A number has to be one the schema
// defines, and text goes to the parser.
bool enumOf(const rapidjson::Value& object, const char* key,
            bool (*parse)(const std::string&, int*), bool (*valid)(int), int& value) {
  // FindMember requires an object, so other JSON kinds are turned away first.
  if (!object.IsObject()) return false;
  const auto found = object.FindMember(key);
  if (found == object.MemberEnd()) return false;
  // A number that does not fit an int, such as 3000000000 or 1.5, skips this branch and fails the
  // string test below.
  if (found->value.IsInt()) {
    if (!valid(found->value.GetInt())) return false;
    value = found->value.GetInt();
    return true;
  }
  return found->value.IsString() && parse(found->value.GetString(), &value);
}

bool mucOperation(const rapidjson::Value& object, int& value) {
  return enumOf(object, "operation", parseMuc, pb::MUCBody_Operation_IsValid, value);
}

bool rosterOperation(const rapidjson::Value& object, int& value) {
  return enumOf(object, "operation", parseRoster, pb::RosterBody_Operation_IsValid, value);
}

// The member read here is "reason", unlike the "operation" of the two functions above.
bool statisticOperation(const rapidjson::Value& object, int& value) {
  return enumOf(object, "reason", parseStatistic, pb::StatisticsBody_Operation_IsValid, value);
}

// On failure the result is an empty meta, so the error text is what tells success from failure.
pb::Meta chatMeta(const rapidjson::Value& message, unsigned long long id,
                  unsigned long long timestamp, std::string& error) {
  // Cleared first because the contents loop tests whether the text is still empty.
  error.clear();
  int type = bodyTypeOfChatType(json::string(message, "chatType"));
  // An explicit "type" wins over chatType: "group" with type "CHAT" gives CHAT. An unknown one
  // gives -1 even beside a valid chatType.
  if (has(message, "type") &&
      !enumOf(message, "type", parseBodyType, pb::MessageBody_Type_IsValid, type)) {
    type = -1;
  }
  const std::string from = json::string(message, "from");
  const std::string to = json::string(message, "to");
  if (type < 0 || from.empty() || to.empty()) {
    error = "a message needs from, to and a known chatType";
    return pb::Meta();
  }
  pb::MessageBody body;
  body.set_type(static_cast<pb::MessageBody_Type>(type));
  *body.mutable_from() = wire::jid(from);
  *body.mutable_to() = wire::jid(to);
  // Added before the "contents" items, so index 0 is this text and the items follow it when both
  // are given.
  if (has(message, "text")) {
    body.add_contents()->set_text(json::string(message, "text"));
    body.mutable_contents(0)->set_type(pb::MessageBody_Content_Type_TEXT);
  }
  const auto contents = message.FindMember("contents");
  if (contents != message.MemberEnd() && contents->value.IsArray()) {
    for (const rapidjson::Value& item : contents->value.GetArray()) {
      // The object test runs first, so add_contents is not reached for other values. fillContent
      // sets a text whenever it fails; an empty one here therefore means the item was no object.
      if (!item.IsObject() || !fillContent(item, *body.add_contents(), error)) {
        if (error.empty()) error = "a content must be an object";
        return pb::Meta();
      }
    }
  }
  const auto ext = message.FindMember("ext");
  if (ext != message.MemberEnd() && ext->value.IsObject()) {
    for (const auto& entry : ext->value.GetObject()) {
      // Entries that are not text are skipped without an error.
      if (!entry.value.IsString()) continue;
      pb::KeyValue* added = body.add_ext();
      added->set_key(entry.name.GetString());
      added->set_type(pb::KeyValue_ValueType_STRING);
      added->set_string_value(entry.value.GetString());
    }
  }
  pb::Meta meta = wire::chatMeta(body, id);
  // Set after wire::chatMeta has built the meta, so the caller's time is the one that stays.
  meta.set_timestamp(timestamp);
  return meta;
}

void writeFrame(json::Writer& out, const ReceivedFrame& frame, const std::string& user) {
  out.StartObject();
  out.Key("connection");
  out.Int(frame.connection);
  json::field(out, "user", user);
  const int command = frame.command();
  // A negative command is written as an empty name instead of being cast to the enumeration.
  json::field(out, "command", command < 0 ? std::string()
                                          : pb::MSync_Command_Name(
                                                static_cast<pb::MSync_Command>(command)));
  if (!frame.error.empty()) json::field(out, "error", frame.error);
  if (frame.provision) {
    const std::string& auth = frame.provision->auth();
    // "$t$abc" is written as "abc"; a value without the prefix, or shorter than it, is written as
    // it stands.
    json::field(out, "token", auth.compare(0, 3, "$t$") == 0 ? auth.substr(3) : auth);
    // The password itself stays out of every record.
    out.Key("hasPassword");
    out.Bool(!frame.provision->password().empty());
    // The resource is taken from the envelope's guid, not from the provision.
    json::field(out, "resource", frame.envelope.guid().client_resource());
  }
  if (frame.sync) {
    if (frame.sync->has_meta()) {
      out.Key("meta");
      writeMeta(out, frame.sync->meta());
    }
    if (frame.sync->has_queue()) json::field(out, "queue", address(frame.sync->queue()));
    // The key and the roam flag are written for every sync, while meta and queue appear only when
    // present.
    json::field(out, "key", std::to_string(frame.sync->key()));
    out.Key("roam");
    out.Bool(frame.sync->is_roam());
  }
  out.EndObject();
}

void writeRequest(json::Writer& out, const FakeHttpRecord& record, const std::string& user) {
  out.StartObject();
  json::field(out, "user", user);
  json::field(out, "method", record.method);
  json::field(out, "target", record.target);
  json::field(out, "path", record.path);
  json::field(out, "query", record.query);
  out.Key("headers");
  json::strings(out, record.headerLines);
  // Exactly one of the two members is written, so its name tells the reader whether to decode.
  if (json::isUtf8(record.body)) {
    json::field(out, "body", record.body);
  } else {
    json::field(out, "bodyBase64", json::base64(record.body));
  }
  out.Key("parts");
  out.StartArray();
  for (const FakeHttpPart& part : record.parts) {
    out.StartObject();
    json::field(out, "name", part.name);
    json::field(out, "fileName", part.fileName);
    json::field(out, "contentType", part.contentType);
    out.Key("size");
    // For a part, only the size is given here, not its bytes.
    out.Uint64(part.content.size());
    out.EndObject();
  }
  out.EndArray();
  out.EndObject();
}

}  // namespace servicewire
}  // namespace test
}  // namespace quorvex
