// One content item of a chat message body: the text of a text message, the attachment of an
// image, video, voice or file message, the coordinates of a location, the action and
// parameters of a command, or the event and extensions of a custom message.
//
// The content owns one wire pb::MessageBody_Content and a KeyValue node for each command
// parameter and each custom extension, in wire order. What each type usually carries:
//   TEXT text; LOCATION latitude, longitude, address;
//   IMAGE, VIDEO, VOICE, FILE displayname, remotepath, secretkey, filelength, plus size and
//     thumbnail fields for pictures and duration for recordings;
//   COMMAND action, params; CUSTOM event, customexts (entries of type STRING).
// The node does not enforce that: any field may be set on any type.
//
// Absent fields read as the empty text, 0, {0, 0} and, for type(), -1. Lengths and
// durations are unsigned here and kept bit for bit in the signed 32-bit wire fields, so
// every value reads back unchanged while the dump shows the wire's signed number.
//
// Ownership: addCommandParam and addCustomExt take over the node and copy its wire entry at
// that moment; a MessageBody copies this content's wire form when the content is added to
// it. Fill a content completely, parameters included, before adding it to a body.
//
// The dump never shows the attachment secrets: "secretkey" and "thumbnailsecretkey" print
// as "***".
//
// No lock. A content belongs to one thread at a time, like the body that holds it.
#ifndef QUORVEX_PROTOCOL_MESSAGEBODYCONTENT_H
#define QUORVEX_PROTOCOL_MESSAGEBODYCONTENT_H

#include <memory>
#include <string>
#include <vector>

#include "BaseNode.h"
#include "KeyValue.h"
#include "NodeList.h"
#include "messagebody.pb.h"

namespace quorvex {
namespace protocol {

class MessageBodyContent : public BaseNode {
 public:
  // The wire enumeration's numbers, which are also those of the message body kinds.
  enum ContentType {
    TEXT = 0,
    IMAGE = 1,
    VIDEO = 2,
    LOCATION = 3,
    VOICE = 4,
    FILE = 5,
    COMMAND = 6,
    CUSTOM = 7,
  };

  // A picture size in pixels, width first.
  struct Size {
    Size(double width, double height) : width(width), height(height) {}
    double width;
    double height;
  };

  explicit MessageBodyContent(ContentType type);
  // Wraps a deep copy of `content` and builds a node for each of its parameters and
  // extensions.
  explicit MessageBodyContent(const pb::MessageBody_Content& content);
  MessageBodyContent(const MessageBodyContent&) = delete;
  MessageBodyContent& operator=(const MessageBodyContent&) = delete;
  ~MessageBodyContent() override;

  // -1 when absent.
  int type() const;

  // These mark the field present, also for the empty text.
  void setText(const std::string& text);
  void setAddress(const std::string& address);
  void setDisplayName(const std::string& name);
  void setRemotePath(const std::string& path);
  void setSecretKey(const std::string& key);
  void setAction(const std::string& action);
  void setEvent(const std::string& event);
  // These leave the field absent for the empty text.
  void setThumbnailRemotePath(const std::string& path);
  void setThumbnailSecretKey(const std::string& key);
  void setThumbnailDisplayName(const std::string& name);

  void setLatitude(double latitude);
  void setLongitude(double longitude);
  void setFileLength(unsigned int length);
  void setDuration(unsigned int duration);
  void setThumbnailFileLength(unsigned int length);
  // Stored only when width and height are both above 0; otherwise the field is removed.
  void setSize(const Size& size);
  void setThumbnailSize(const Size& size);

  // Null is ignored; otherwise the content takes over the node.
  void addCommandParam(KeyValue* kv);
  void addCustomExt(KeyValue* kv);

  const std::string& text() const;
  const std::string& address() const;
  const std::string& displayName() const;
  const std::string& remotePath() const;
  const std::string& secretKey() const;
  const std::string& action() const;
  const std::string& event() const;
  const std::string& thumbnailRemotePath() const;
  const std::string& thumbnailSecretKey() const;
  const std::string& thumbnailDisplayName() const;
  double latitude() const;
  double longitude() const;
  unsigned int fileLength() const;
  unsigned int duration() const;
  unsigned int thumbnailFileLength() const;
  Size size() const;
  Size thumbnailSize() const;
  // The nodes stay owned by the content.
  const std::vector<KeyValue*>& commandParams() const;
  const std::vector<KeyValue*>& customExts() const;

  // "{ contenttype : TEXT, text : hi }": present fields only, nodes as their own dumps.
  std::string toString() override;

  // A new copy of the wire content, owned by the caller.
  pb::MessageBody_Content* clone() const;
  // The wire content itself, borrowed for the life of this node.
  pb::MessageBody_Content* pb() const;

 private:
  void writeSize(const std::string& name, const pb::MessageBody_Content_Size& size);

  std::unique_ptr<pb::MessageBody_Content> mContent;
  NodeList<KeyValue> mCommandParams;
  NodeList<KeyValue> mCustomExts;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_MESSAGEBODYCONTENT_H
