// The upload document of the usage reporter: what the monitoring server reads, so its member
// names, types and order are fixed.
#include "QVDataReport.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <list>
#include <string>
#include <vector>

namespace quorvex {

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// The length goes along with the bytes, so a zero character inside the text is written as an
// escape and does not end the value early.
void writeString(Writer& writer, const std::string& text) {
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

void writeMember(Writer& writer, const char* key, const std::string& value) {
  writer.Key(key);
  writeString(writer, value);
}

// The extra information of each kind, in the order the server expects.
std::vector<const char*> infoKeysOf(int type) {
  switch (type) {
    case QVReportEvent::MSYNC_CONN_IM:
      return {"device_id"};
    case QVReportEvent::MSYNC_ROSTER:
      return {"op_type"};
    case QVReportEvent::MSYNC_MESSAGE:
      return {"msg_id"};
    case QVReportEvent::REST:
      return {"req_method", "req_url"};
    // A kind without keys of its own yields an empty list, and writeEvent then writes
    // "event_info":{}.
    default:
      return {};
  }
}

// Writes one complete object into the array that uploadDocument has open; the order of the calls
// is the order of the members in the text.
void writeEvent(Writer& writer, const QVDataReport::EventBox& box) {
  writer.StartObject();
  writeMember(writer, "event_name", box.eventName);
  writer.Key("ts");
  writer.Int64(box.ts);
  writer.Key("spend_time");
  writer.Int(box.spendTime);
  writeMember(writer, "event_type", box.eventType);
  // For other event types both result members are absent, not zero or empty.
  if (box.eventType == "error") {
    writer.Key("result_code");
    writer.Int(box.resultCode);
    writeMember(writer, "result_desc", box.resultDesc);
  }
  writer.Key("event_info");
  writer.StartObject();
  for (const char* key : infoKeysOf(box.type)) {
    // A key the event lacks is written with an empty string, so the members depend on the kind
    // alone: a REST event without a url still carries "req_url":"".
    const auto value = box.info.find(key);
    writeMember(writer, key, value != box.info.end() ? value->second : std::string());
  }
  writer.EndObject();
  writer.EndObject();
}

}  // namespace

// Only reads the batch. An empty batch gives "events":[], and an unknown property is written as ""
// instead of being left out.
std::string QVDataReport::uploadDocument(const std::list<EventBox>& batch,
                                         const QVSysProperty& property) {
  rapidjson::StringBuffer buffer;
  Writer writer(buffer);
  writer.StartObject();
  writeMember(writer, "uid", property.uid);
  writeMember(writer, "sdk_version", property.sdkVersion);
  writeMember(writer, "os_version", property.osVersion);
  writeMember(writer, "network", property.network);
  writer.Key("events");
  writer.StartArray();
  for (const EventBox& box : batch) writeEvent(writer, box);
  writer.EndArray();
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace quorvex
