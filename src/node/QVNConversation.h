// The script class "QVConversation": script's handle on one core conversation, the very object
// the chat manager and the conversation cache hold.
//
//   const conversation = chatManager.conversationWithType("bob", 0);
//   conversation.messagesCount();
//   conversation.loadMoreMessages(1, Date.now(), 20);   // the 20 messages before now
//
// 18 methods, in order: "conversationId", "conversationType", "removeMessage",
// "insertMessage", "appendMessage", "updateMessage", "clearAllMessages", "markMessageAsRead",
// "markAllMessagesAsRead", "unreadMessagesCount", "messagesCount", "loadMessage",
// "latestMessage", "latestMessageFromOthers", "loadMoreMessages", "extField", "setExtField",
// "lastSyncedMsgId". An object that holds no conversation (one made by script, or a look-up
// that found none) answers undefined to all of them and does nothing; so does a call with
// too few arguments or one of the wrong kind. A "QVMessage" argument of another class, or
// one that holds no message, throws a TypeError and reaches no core call, in
// "removeMessage", "insertMessage", "appendMessage" and "updateMessage" alike.
//
// "loadMoreMessages"(mode, ...) pages through the stored messages, oldest first:
//   0 (refMsgId, count[, direction 0])                    beside a message (0 older, 1 newer)
//   1 (timestamp, count[, direction 0])                   beside a time
//   2 (bodyType[, timestamp -1[, count -1[, sender ""[, direction 0]]]])   of one body kind
//   3 (keywords[, timestamp -1[, count -1[, sender ""[, direction 0]]]])   holding the words
//   4 (startTime, endTime, maxCount)                      between two times
// Times are 64-bit millisecond numbers, a negative one meaning now; an optional argument
// counts only when present and of its kind. A mode outside 0 to 4, or a mode's required
// arguments missing or of the wrong kind, gives [].
//
// Ownership: a share of the core conversation; several objects may share one.
//
// Thread safety: loop thread only. The core conversation locks itself; some writes are
// queued on the conversations' task queue and reach the store after the call returns.
#ifndef QUORVEX_QVNCONVERSATION_H
#define QUORVEX_QVNCONVERSATION_H

#include <napi.h>

#include <memory>
#include <utility>
#include <vector>

#include "QVConversation.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNConversation : public QVNObjectWrap<QVNConversation> {
 public:
  static constexpr const char* kClassName = "QVConversation";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  // An empty object, for setConversation to fill.
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNConversation(const Napi::CallbackInfo& info);

  // Replaces the held conversation; an empty pointer empties the object.
  void setConversation(std::shared_ptr<QVConversation> conversation) {
    mConversation = std::move(conversation);
  }
  // A new share of the held conversation; empty when none is held.
  std::shared_ptr<QVConversation> getConversation() const { return mConversation; }

 private:
  using Messages = std::vector<std::shared_ptr<QVMessage>>;

  // A method answering one core getter, converted to As when one is given.
  template <auto Get, class As = void>
  Napi::Value get(const Napi::CallbackInfo& info);

  Napi::Value removeMessage(const Napi::CallbackInfo& info);
  Napi::Value insertMessage(const Napi::CallbackInfo& info);
  Napi::Value appendMessage(const Napi::CallbackInfo& info);
  Napi::Value updateMessage(const Napi::CallbackInfo& info);
  Napi::Value markMessageAsRead(const Napi::CallbackInfo& info);
  Napi::Value markAllMessagesAsRead(const Napi::CallbackInfo& info);
  Napi::Value loadMessage(const Napi::CallbackInfo& info);
  Napi::Value latestMessage(const Napi::CallbackInfo& info);
  Napi::Value latestMessageFromOthers(const Napi::CallbackInfo& info);
  Napi::Value loadMoreMessages(const Napi::CallbackInfo& info);
  Napi::Value setExtField(const Napi::CallbackInfo& info);

  // The page a mode's arguments ask for; empty for a mode outside 0 to 4 or arguments that
  // do not fit it.
  Messages loadPage(const Napi::CallbackInfo& info, int32_t mode) const;

  std::shared_ptr<QVConversation> mConversation;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCONVERSATION_H
