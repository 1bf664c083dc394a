// The one in-memory record of a chat message, in every layer: identifiers and addressing,
// status, chat type and direction, five flags and a group read-ack count, two times, an
// ordered list of bodies, typed extension attributes, the callback through which sending
// reports its result, and the attachment transfer progress.
//
//   auto message = QVMessage::createSendMessage("alice", "bob",
//       std::make_shared<QVTextMessageBody>("hi"), QVMessage::CHAT);
//   message->setAttribute("priority", 2);
//   int priority = 0;
//   message->getAttribute("priority", priority);
//
// Ownership: always held through std::shared_ptr and never copied; every holder (the
// conversation cache, the message queues, listener events, script wrappers) sees the same
// object. The message owns its private part (QVMessagePrivate); bodies, attribute values and
// the callback are shared.
//
// Thread safety: every member may be called from any thread. One recursive lock per message
// is held for the whole of every accessor but the progress, which is an atomic value of its
// own, and getters hand out copies, never references. bodies() and ext() copy the container
// under the lock; the bodies inside guard their own fields (QVMessageBody.h). Setting an
// attribute always stores a fresh value object, so the values inside an ext() copy never
// change: treat them as read-only.
#ifndef QUORVEX_QVMESSAGE_H
#define QUORVEX_QVMESSAGE_H

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QVAttributeValue.h"
#include "QVBaseObject.h"
#include "QVCallback.h"
#include "QVFieldLock.h"
#include "QVJsonString.h"
#include "QVMessageBody.h"

namespace quorvex {

class QVMessagePrivate;

class QVMessage : public QVBaseObject {
 public:
  // The numbers of the three enumerations are stored in the database and handed to script.
  enum QVChatType : int32_t {
    CHAT = 0,  // one-to-one
    GROUP_CHAT = 1,
    CHAT_ROOM = 2,
  };
  enum QVMessageDirection : int32_t {
    SEND = 0,
    RECEIVE = 1,
  };
  enum QVMessageStatus : int32_t {
    NEW = 0,
    DELIVERING = 1,
    SUCCESS = 2,
    FAIL = 3,
  };

  using Bodies = std::vector<std::shared_ptr<QVMessageBody>>;
  using Attributes = std::map<std::string, std::shared_ptr<QVAttributeValue>>;

  // A new id (QVMessagePrivate::generateMessageId), status NEW, flags false, timestamp and
  // local time now, direction SEND until the creator sets it.
  explicit QVMessage(QVChatType chatType);
  // The same with the given id (which may be empty).
  QVMessage(const std::string& msgId, QVChatType chatType);
  ~QVMessage() override;
  QVMessage(const QVMessage&) = delete;
  QVMessage& operator=(const QVMessage&) = delete;

  // An outgoing message: new id, read, conversation id = to, direction SEND, status NEW (the
  // send pipeline moves it on). A null body adds no body.
  static std::shared_ptr<QVMessage> createSendMessage(const std::string& from,
                                                      const std::string& to,
                                                      const std::shared_ptr<QVMessageBody>& body,
                                                      QVChatType chatType);
  // An incoming message: msgId, or a new id when it is empty; unread, conversation id = from,
  // direction RECEIVE, status SUCCESS. A null body adds no body.
  static std::shared_ptr<QVMessage> createReceiveMessage(const std::string& from,
                                                         const std::string& to,
                                                         const std::shared_ptr<QVMessageBody>& body,
                                                         QVChatType chatType,
                                                         const std::string& msgId);

  std::string msgId() const;
  void setMsgId(const std::string& msgId);
  std::string from() const;
  void setFrom(const std::string& from);
  std::string to() const;
  void setTo(const std::string& to);
  std::string conversationId() const;
  void setConversationId(const std::string& conversationId);
  QVMessageStatus status() const;
  void setStatus(QVMessageStatus status);
  QVChatType chatType() const;
  void setChatType(QVChatType chatType);
  QVMessageDirection msgDirection() const;
  void setMsgDirection(QVMessageDirection direction);

  bool isRead() const;
  void setIsRead(bool read);
  // A voice message has been played.
  bool isListened() const;
  void setIsListened(bool listened);
  // A read ack was sent for it (incoming) or received for it (outgoing).
  bool isReadAcked() const;
  void setIsReadAcked(bool readAcked);
  bool isDeliverAcked() const;
  void setIsDeliverAcked(bool deliverAcked);
  // A group message that asks its readers for read acks.
  bool isNeedGroupAck() const;
  void setIsNeedGroupAck(bool needGroupAck);
  // Read acks recorded for a sent group message.
  short groupAckCount() const;
  void setGroupAckCount(short count);
  // Content carried by a received read ack.
  std::string ackContent() const;
  void setAckContent(std::string content);

  // Milliseconds since the Unix epoch: the server's time and the local time of creation or
  // arrival.
  long long timestamp() const;
  void setTimestamp(long long timestamp);
  long long localTime() const;
  void setLocalTime(long long localTime);

  // Attachment transfer progress in percent, 0 to 100.
  float getProgress() const;
  void setProgress(float progress);

  std::shared_ptr<QVCallback> callback() const;
  void setCallback(std::shared_ptr<QVCallback> callback);
  // Lets go of the callback when it is still this one (the final report of an operation
  // through it is in, and nothing else has replaced it meanwhile).
  void releaseCallback(const std::shared_ptr<QVCallback>& callback);

  // A copy of the list; the bodies themselves are shared.
  Bodies bodies() const;
  // Appends the body; a null body is ignored.
  void addBody(const std::shared_ptr<QVMessageBody>& body);
  void clearBodies();

  // Stores value as a QVAttributeValue of its type (C strings as strings) under key, in a
  // fresh value object also when the key exists. Meant for bool, int, unsigned int,
  // long long, float, double, std::string, C strings and QVJsonString.
  template <class T>
  void setAttribute(const std::string& key, const T& value) {
    auto stored = std::make_shared<QVAttributeValue>(value);
    Lock lock(mLock.mutex());
    mExt[key] = std::move(stored);
  }
  // False, with out unchanged, when the key is absent; otherwise out = the stored value
  // converted to T by QVAttributeValue::value, whatever type it was stored with ("12" read
  // as int is 12, a bool read as a string "1" or "0").
  template <class T>
  bool getAttribute(const std::string& key, T& out) const {
    std::shared_ptr<QVAttributeValue> stored;
    {
      Lock lock(mLock.mutex());
      auto found = mExt.find(key);
      if (found == mExt.end()) return false;
      stored = found->second;
    }
    out = stored->value<T>();
    return true;
  }
  void removeAttribute(const std::string& key);
  void clearAttributes();
  // A copy of the map, in key order; the value objects are shared and never change.
  Attributes ext() const;

 private:
  friend class QVMessageEncoder;
  using Lock = QVFieldLock::Guard;

  QVFieldLock mLock;
  std::string mMsgId;
  std::string mFrom;
  std::string mTo;
  std::string mConversationId;
  QVMessageStatus mStatus = NEW;
  QVChatType mChatType;
  QVMessageDirection mDirection = SEND;
  bool mIsRead = false;
  bool mIsListened = false;
  bool mIsReadAcked = false;
  bool mIsDeliverAcked = false;
  bool mIsNeedGroupAck = false;
  short mGroupAckCount = 0;
  std::string mAckContent;
  long long mTimestamp;
  long long mLocalTime;
  Bodies mBodies;
  Attributes mExt;
  std::shared_ptr<QVCallback> mCallback;
  // Writes the addressing members of the JSON form; set once by the constructor.
  std::unique_ptr<QVMessagePrivate> mPrivate;
  // Outside the lock: the transfer thread reports progress often, and must not wait for an
  // encoder or the database writer holding the message.
  std::atomic<float> mProgress{0};
};

}  // namespace quorvex

#endif  // QUORVEX_QVMESSAGE_H
