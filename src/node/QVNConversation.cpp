/*
 * Gives script access to one shared core conversation: plain getters go through the get template,
 * message writes and look-ups through the shared adapters, and the rest convert their arguments
 * here. Each method checks for a held conversation before it uses one, so setConversation has to
 * come first for a call to do anything. Paging runs in two steps: loadMoreMessages checks and
 * reads the mode, then loadPage converts the arguments that mode needs and picks the core overload
 * by their types. Optional arguments start at their defaults and are overwritten only by a
 * successful conversion.
 */
#include "QVNConversation.h"

#include <cstdint>
#include <string>

#include "QVMessage.h"
#include "QVNAdapters.h"
#include "QVNMessage.h"
#include "QVNValue.h"
#include "QVNWrapperList.h"

namespace quorvex {

namespace {

using Direction = QVConversation::QVMessageSearchDirection;

// The arguments of the two searches with a sender (modes 2 and 3), after the first.
struct SearchTail {
  // These defaults reach the core unchanged for each argument that script leaves out or gives in
  // the wrong kind.
  long long timestamp = -1;
  int32_t count = -1;
  std::string sender;
  Direction direction = QVConversation::UP;
};

SearchTail readSearchTail(const Napi::CallbackInfo& info) {
  SearchTail tail;
  // The conversion results are not checked, because a failed one leaves the default standing, and
  // reading info past its end yields undefined. A call (2, 0, 5000) thus gives timestamp 5000,
  // count -1, no sender and direction UP.
  QVNValue::fromScript(info[2], &tail.timestamp);
  QVNValue::fromScript(info[3], &tail.count);
  QVNValue::fromScript(info[4], &tail.sender);
  QVNValue::fromScript(info[5], &tail.direction);
  return tail;
}

}  // namespace

Napi::Object QVNConversation::Init(Napi::Env env, Napi::Object exports) {
  using C = QVConversation;
  using W = QVNConversation;
  // Rows bound through get take no script arguments; clearAllMessages is among them although it
  // changes the conversation.
  return defineClass(
      env, exports,
      {InstanceMethod<&W::get<&C::conversationId>>("conversationId"),
       InstanceMethod<&W::get<&C::conversationType>>("conversationType"),
       InstanceMethod<&W::removeMessage>("removeMessage"),
       InstanceMethod<&W::insertMessage>("insertMessage"),
       InstanceMethod<&W::appendMessage>("appendMessage"),
       InstanceMethod<&W::updateMessage>("updateMessage"),
       InstanceMethod<&W::get<&C::clearAllMessages>>("clearAllMessages"),
       InstanceMethod<&W::markMessageAsRead>("markMessageAsRead"),
       InstanceMethod<&W::markAllMessagesAsRead>("markAllMessagesAsRead"),
       InstanceMethod<&W::get<&C::unreadMessagesCount>>("unreadMessagesCount"),
       InstanceMethod<&W::get<&C::messagesCount>>("messagesCount"),
       InstanceMethod<&W::loadMessage>("loadMessage"),
       InstanceMethod<&W::latestMessage>("latestMessage"),
       InstanceMethod<&W::latestMessageFromOthers>("latestMessageFromOthers"),
       InstanceMethod<&W::loadMoreMessages>("loadMoreMessages"),
       InstanceMethod<&W::get<&C::extField>>("extField"),
       InstanceMethod<&W::setExtField>("setExtField"),
       InstanceMethod<&W::get<&C::lastSyncedMsgId>>("lastSyncedMsgId")});
}

Napi::Object QVNConversation::NewInstance(Napi::Env env) { return newInstance(env); }

QVNConversation::QVNConversation(const Napi::CallbackInfo& info)
    : QVNObjectWrap<QVNConversation>(info) {}

template <auto Get, class As>
Napi::Value QVNConversation::get(const Napi::CallbackInfo& info) {
  return QVNValue::read<Get, As>(info.Env(), mConversation);
}

// A string is taken for an id first; any other object must be a "QVMessage" holding one.
Napi::Value QVNConversation::removeMessage(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  std::string msgId;
  if (!mConversation || info.Length() < 1) return env.Undefined();
  // The id form needs no message object; only when the argument is not a string does the call go
  // on to unwrap one.
  if (QVNValue::fromScript(info[0], &msgId)) {
    return Napi::Boolean::New(env, mConversation->removeMessage(msgId));
  }
  // A number, null or undefined stops here with undefined, so the unwrapping below sees objects
  // only.
  if (!info[0].IsObject()) return env.Undefined();
  const std::shared_ptr<QVMessage> message = QVNWrapperList::held<&QVNMessage::getMessage>(info[0]);
  // A null message must not reach the core's overload that takes a message pointer.
  if (!message) return env.Undefined();
  return Napi::Boolean::New(env, mConversation->removeMessage(message));
}

Napi::Value QVNConversation::insertMessage(const Napi::CallbackInfo& info) {
  if (!mConversation) return info.Env().Undefined();
  // The lambda captures its own share, so the conversation lives as long as the lambda does, even
  // if setConversation replaces mConversation meanwhile. The other adapter calls in this class do
  // the same.
  return process_Bool_Param_QVMessagePtr_Func(
      info, [conversation = mConversation](std::shared_ptr<QVMessage> message) {
        return conversation->insertMessage(std::move(message));
      });
}

Napi::Value QVNConversation::appendMessage(const Napi::CallbackInfo& info) {
  if (!mConversation) return info.Env().Undefined();
  return process_Bool_Param_QVMessagePtr_Func(
      info, [conversation = mConversation](std::shared_ptr<QVMessage> message) {
        return conversation->appendMessage(std::move(message));
      });
}

Napi::Value QVNConversation::updateMessage(const Napi::CallbackInfo& info) {
  if (!mConversation) return info.Env().Undefined();
  return process_Bool_Param_QVMessagePtr_Func(
      info, [conversation = mConversation](std::shared_ptr<QVMessage> message) {
        return conversation->updateMessage(std::move(message));
      });
}

// A read mark that is not a boolean leaves the default, true.
Napi::Value QVNConversation::markMessageAsRead(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  std::string msgId;
  if (!mConversation || info.Length() < 1 || !QVNValue::fromScript(info[0], &msgId)) {
    return env.Undefined();
  }
  bool isRead = true;
  // With one argument info[1] is undefined, so ("id") marks the message read and ("id", false)
  // marks it unread.
  QVNValue::fromScript(info[1], &isRead);
  return Napi::Boolean::New(env, mConversation->markMessageAsRead(msgId, isRead));
}

Napi::Value QVNConversation::markAllMessagesAsRead(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  if (!mConversation) return env.Undefined();
  bool isRead = true;
  QVNValue::fromScript(info[0], &isRead);
  return Napi::Boolean::New(env, mConversation->markAllMessagesAsRead(isRead));
}

Napi::Value QVNConversation::loadMessage(const Napi::CallbackInfo& info) {
  if (!mConversation) return info.Env().Undefined();
  return process_QVMessagePtr_Param_String_Func(
      info, [conversation = mConversation](const std::string& msgId) {
        return conversation->loadMessage(msgId);
      });
}

Napi::Value QVNConversation::latestMessage(const Napi::CallbackInfo& info) {
  if (!mConversation) return info.Env().Undefined();
  return process_QVMessagePtr_Param_Func(
      info, [conversation = mConversation] { return conversation->latestMessage(); });
}

Napi::Value QVNConversation::latestMessageFromOthers(const Napi::CallbackInfo& info) {
  if (!mConversation) return info.Env().Undefined();
  return process_QVMessagePtr_Param_Func(
      info, [conversation = mConversation] { return conversation->latestMessageFromOthers(); });
}

Napi::Value QVNConversation::loadMoreMessages(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  int32_t mode = 0;
  // Fewer than two arguments, or a mode that is not a number, gives undefined rather than an empty
  // list: (0) answers undefined, while (0, "id") passes here and gets [] from loadPage.
  if (!mConversation || info.Length() < 2 || !QVNValue::fromScript(info[0], &mode)) {
    return env.Undefined();
  }
  return QVNWrapperList::array<&QVNMessage::setMessage>(env, loadPage(info, mode));
}

QVNConversation::Messages QVNConversation::loadPage(const Napi::CallbackInfo& info,
                                                    int32_t mode) const {
  const size_t given = info.Length();
  Direction direction = QVConversation::UP;
  // Only modes 0 and 1 use this value. In modes 2 and 3 the fourth argument is the count and the
  // direction comes from the tail; in mode 4 it is maxCount.
  QVNValue::fromScript(info[3], &direction);
  switch (mode) {
    case 0: {
      std::string refMsgId;
      int32_t count = 0;
      // All three are required, so the core is not asked with a zero count that script never gave.
      if (given < 3 || !QVNValue::fromScript(info[1], &refMsgId) ||
          !QVNValue::fromScript(info[2], &count)) {
        return {};
      }
      return mConversation->loadMoreMessages(refMsgId, count, direction);
    }
    case 1: {
      long long timestamp = 0;
      int32_t count = 0;
      if (given < 3 || !QVNValue::fromScript(info[1], &timestamp) ||
          !QVNValue::fromScript(info[2], &count)) {
        return {};
      }
      // The 64-bit timestamp selects the overload by time, where mode 0 selects the one by message
      // id with a string; changing either variable's type could change the core call.
      return mConversation->loadMoreMessages(timestamp, count, direction);
    }
    case 2: {
      QVMessageBody::QVMessageBodyType type = QVMessageBody::TEXT;
      // No length check is needed: loadMoreMessages has made sure that info[1] is present, and
      // everything after it is optional.
      if (!QVNValue::fromScript(info[1], &type)) return {};
      const SearchTail tail = readSearchTail(info);
      return mConversation->loadMoreMessages(type, tail.timestamp, tail.count, tail.sender,
                                             tail.direction);
    }
    case 3: {
      std::string keywords;
      if (!QVNValue::fromScript(info[1], &keywords)) return {};
      const SearchTail tail = readSearchTail(info);
      return mConversation->loadMoreMessages(keywords, tail.timestamp, tail.count, tail.sender,
                                             tail.direction);
    }
    case 4: {
      long long startTime = 0;
      long long endTime = 0;
      int32_t maxCount = 0;
      // Here the fourth argument is required: (4, 1000, 2000, 10) asks for at most 10 messages
      // between 1000 and 2000, while (4, 1000, 2000) gives an empty page.
      if (given < 4 || !QVNValue::fromScript(info[1], &startTime) ||
          !QVNValue::fromScript(info[2], &endTime) || !QVNValue::fromScript(info[3], &maxCount)) {
        return {};
      }
      return mConversation->loadMoreMessages(startTime, endTime, maxCount);
    }
    default:
      return {};
  }
}

Napi::Value QVNConversation::setExtField(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  std::string ext;
  // The field is replaced only by a string; any other value returns undefined and leaves the
  // stored one alone.
  if (!mConversation || info.Length() < 1 || !QVNValue::fromScript(info[0], &ext)) {
    return env.Undefined();
  }
  return Napi::Boolean::New(env, mConversation->setExtField(ext));
}

}  // namespace quorvex
