// A message's stored JSON form: its addressing, bodies and extension attributes as one
// compact JSON object, the text the database keeps in a message row's body column and the
// service's conversation list carries with each conversation:
//
//   {"from":"alice","to":"bob","bodies":[{"type":"txt","msg":"hi"}],"ext":[{"n":1}]}
//
// "bodies" is always written (an empty array for no bodies), one object per body in order,
// each written by the body's codec with "type" first; "ext" only when there are attributes:
// one object per attribute in key order, {key: value}, plus "IsJsonString":true for a
// QVJsonString value. Everything else about a message (id, times, status, flags, direction,
// chat type, conversation id) is the caller's to store and to set after decoding.
//
// decodeFromJson returns an empty pointer for text that does not parse, nests deeper than
// QVJsonMemberReader::kMaxDepth, has a root that is not an object, or has no "bodies".
// Below the root everything is tolerated: members of the wrong type are ignored, body
// elements without a string "type" are dropped, an unknown kind reads as a text body. It
// logs nothing. Writing cannot fail: numbers that JSON cannot hold are written as a
// fallback value (QVLocationMessageBodyPrivate.h, QVJsonMemberWriter.h).
//
// Static and stateless; safe from any thread. encodeToJson copies the body list and the
// attributes under the message's lock and writes each body under that body's lock.
#ifndef QUORVEX_QVMESSAGEENCODER_H
#define QUORVEX_QVMESSAGEENCODER_H

#include <memory>
#include <string>

namespace quorvex {

class QVMessage;

class QVMessageEncoder {
 public:
  // includeLocalFields adds the local paths and download statuses of the file-bearing
  // bodies ("localPath", "attachmentDownloadStatus", "thumbLocalPath",
  // "thumbnailDownloadStatus"); the database writes with true.
  static std::string encodeToJson(QVMessage& message, bool includeLocalFields);
  // A new message with an empty id and chat type CHAT, or an empty pointer.
  static std::shared_ptr<QVMessage> decodeFromJson(const std::string& json);
};

}  // namespace quorvex

#endif  // QUORVEX_QVMESSAGEENCODER_H
