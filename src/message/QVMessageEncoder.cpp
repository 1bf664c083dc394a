/*
 * Turns a message into one JSON text and back. For writing, a single writer is passed in turn to
 * the message's private part, the body codecs and the attribute values, while the functions here
 * open and close the objects and arrays around them. For reading, the whole text is parsed first;
 * each body element then gets an empty body of its kind, which that body's codec fills, and
 * attributes are sorted by their JSON type.
 */
#include "QVMessageEncoder.h"

#include <functional>
#include <utility>

#include "QVCmdMessageBody.h"
#include "QVCustomMessageBody.h"
#include "QVImageMessageBody.h"
#include "QVJsonMemberReader.h"
#include "QVJsonMemberWriter.h"
#include "QVLocationMessageBody.h"
#include "QVMessage.h"
#include "QVMessageBodyPrivate.h"
#include "QVMessageJsonKeys.h"
#include "QVMessagePrivate.h"
#include "QVTextMessageBody.h"
#include "QVVideoMessageBody.h"
#include "QVVoiceMessageBody.h"

namespace quorvex {

namespace {

using MemberReader = QVJsonMemberReader;
using MemberWriter = QVJsonMemberWriter;
using rapidjson::Value;

// Most messages fit without the buffer growing.
constexpr size_t kInitialBufferSize = 256;

void writeBodies(MemberWriter::Writer& writer, const QVMessage::Bodies& bodies,
                 bool includeLocalFields) {
  MemberWriter::key(writer, KEY_BODIES);
  writer.StartArray();
  for (const auto& body : bodies) {
    writer.StartObject();
    // A body without a codec still gets its braces and is stored as {}; readBodies later drops
    // that element because it has no "type".
    if (QVMessageBodyPrivate* codec = body->codec()) codec->encode(writer, includeLocalFields);
    writer.EndObject();
  }
  writer.EndArray();
}

void writeAttributes(MemberWriter::Writer& writer, const QVMessage::Attributes& attributes) {
  if (attributes.empty()) return;
  MemberWriter::key(writer, MSG_KEY_EXT);
  writer.StartArray();
  for (const auto& attribute : attributes) {
    writer.StartObject();
    MemberWriter::key(writer, attribute.first);
    attribute.second->write(&writer);
    // Without the marker, readAttribute would make a plain string of the text: {"k":"[1]"} reads
    // as a string, {"k":"[1]","IsJsonString":true} as a QVJsonString.
    if (attribute.second->is<QVJsonString>()) {
      MemberWriter::key(writer, MSG_KEY_IS_JSON_STRING);
      writer.Bool(true);
    }
    writer.EndObject();
  }
  writer.EndArray();
}

// The empty body that a kind text stands for; any text not in the table is a text body.
std::shared_ptr<QVMessageBody> makeEmptyBody(const Value& kind) {
  using Factory = std::function<std::shared_ptr<QVMessageBody>()>;
  // Built once, on first use. "txt" has no entry and reaches the fallback below just as an unknown
  // kind does, so a new kind left out here would be read as text.
  static const std::pair<const std::string*, Factory> kKinds[] = {
      {&MSG_KIND_IMAGE, [] { return std::make_shared<QVImageMessageBody>(); }},
      {&MSG_KIND_VIDEO, [] { return std::make_shared<QVVideoMessageBody>(); }},
      {&MSG_KIND_LOCATION, [] { return std::make_shared<QVLocationMessageBody>(); }},
      {&MSG_KIND_VOICE, [] { return std::make_shared<QVVoiceMessageBody>(); }},
      {&MSG_KIND_FILE, [] { return std::make_shared<QVFileMessageBody>(QVMessageBody::FILE); }},
      {&MSG_KIND_COMMAND, [] { return std::make_shared<QVCmdMessageBody>(); }},
      {&KEY_CUSTOM, [] { return std::make_shared<QVCustomMessageBody>(); }},
  };
  // The explicit length keeps a kind text with an embedded null character whole, so it is not cut
  // down to a known kind.
  const std::string text(kind.GetString(), kind.GetStringLength());
  for (const auto& entry : kKinds) {
    if (*entry.first == text) return entry.second();
  }
  return std::make_shared<QVTextMessageBody>("");
}

void readBodies(const Value& bodies, QVMessage& message) {
  if (!bodies.IsArray()) return;
  for (const auto& element : bodies.GetArray()) {
    const Value* kind = MemberReader::member(element, MSG_KEY_TYPE);
    if (!kind || !kind->IsString()) continue;
    auto body = makeEmptyBody(*kind);
    // The codec fills the body before addBody shares it, so the message receives it with its
    // members already read.
    body->codec()->decodeMembers(element);
    message.addBody(body);
  }
}

// One attribute by the JSON type and number class of its value; an integer above the
// signed 64-bit range has no attribute type and adds nothing.
void readAttribute(QVMessage& message, const std::string& key, const Value& value,
                   bool stringIsJson) {
  // These values have no plain attribute type, so they are kept as compact text: { "a": 1 }
  // becomes the QVJsonString {"a":1}, with or without the marker.
  if (value.IsObject() || value.IsArray() || value.IsNull()) {
    message.setAttribute(key, QVJsonString(MemberReader::compactText(value)));
  } else if (value.IsString()) {
    std::string text(value.GetString(), value.GetStringLength());
    if (stringIsJson) {
      message.setAttribute(key, QVJsonString(text));
    } else {
      message.setAttribute(key, text);
    }
  } else if (value.IsBool()) {
    message.setAttribute(key, value.GetBool());
  } else if (value.IsInt()) {
    // IsInt is asked first, so 5 becomes an int although IsUint holds for it too; 3000000000
    // becomes an unsigned int, while 5000000000 and -3000000000 fall through to the 64-bit branch.
    message.setAttribute(key, value.GetInt());
  } else if (value.IsUint()) {
    message.setAttribute(key, value.GetUint());
  } else if (value.IsDouble()) {
    // RapidJSON reports IsDouble only for numbers it holds as doubles, such as 1.0 or 1e3, so a
    // 64-bit integer passes this branch by and keeps its exact value.
    message.setAttribute(key, value.GetDouble());
  } else if (value.IsInt64()) {
    message.setAttribute(key, static_cast<long long>(value.GetInt64()));
  }
}

std::string nameOf(const Value::ConstMemberIterator& member) {
  return std::string(member->name.GetString(), member->name.GetStringLength());
}

// The array form: one object per attribute, whose "IsJsonString" member marks its string as
// JSON text and is no attribute itself.
void readAttributeArray(const Value& array, QVMessage& message) {
  for (const auto& element : array.GetArray()) {
    if (!element.IsObject()) continue;
    // Looked up before the loop because the marker may stand after the value it describes; its
    // presence alone counts, whatever its value.
    const bool stringIsJson = MemberReader::member(element, MSG_KEY_IS_JSON_STRING) != nullptr;
    for (auto member = element.MemberBegin(); member != element.MemberEnd(); ++member) {
      const std::string key = nameOf(member);
      if (key == MSG_KEY_IS_JSON_STRING) continue;
      readAttribute(message, key, member->value, stringIsJson);
    }
  }
}

// The object form: every member is an attribute and every string a plain string.
void readAttributeObject(const Value& object, QVMessage& message) {
  for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member) {
    readAttribute(message, nameOf(member), member->value, false);
  }
}

void readAttributes(const Value& ext, QVMessage& message) {
  if (ext.IsArray()) {
    readAttributeArray(ext, message);
  } else if (ext.IsObject()) {
    readAttributeObject(ext, message);
  }
}

}  // namespace

std::string QVMessageEncoder::encodeToJson(QVMessage& message, bool includeLocalFields) {
  const QVMessage::Bodies bodies = message.bodies();
  rapidjson::StringBuffer buffer(nullptr, kInitialBufferSize);
  MemberWriter::Writer writer(buffer);
  writer.StartObject();
  message.mPrivate->encode(writer);
  writeBodies(writer, bodies, includeLocalFields);
  writeAttributes(writer, message.ext());
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

std::shared_ptr<QVMessage> QVMessageEncoder::decodeFromJson(const std::string& json) {
  rapidjson::Document document;
  if (!MemberReader::parse(json, document) || !document.IsObject()) return nullptr;
  const Value* bodies = MemberReader::member(document, KEY_BODIES);
  if (!bodies) return nullptr;

  auto message = std::make_shared<QVMessage>("", QVMessage::CHAT);
  std::string text;
  // A setter runs only when readString reports a value, so a missing "from" or "to" leaves what
  // the new message was constructed with.
  if (MemberReader::readString(document, MSG_KEY_FROM, text)) message->setFrom(text);
  if (MemberReader::readString(document, MSG_KEY_TO, text)) message->setTo(text);
  readBodies(*bodies, *message);
  if (const Value* ext = MemberReader::member(document, MSG_KEY_EXT))
    readAttributes(*ext, *message);
  return message;
}

}  // namespace quorvex
