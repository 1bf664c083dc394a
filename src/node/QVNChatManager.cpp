/*
 * Carries script calls over to one client's core chat manager and wraps what comes back. Apart
 * from the two encryption provider methods, each method first asks manager(), which answers null
 * until setChatManager has bound the object and again once the client has ended. Arguments are
 * converted before the core is called, so a failed conversion leaves the core untouched. Single
 * messages go through the adapter frame, while arrays are read here as a whole. Listeners live in
 * two places, the core's set and the client's store, and both must change in a fixed order.
 */
#include "QVNChatManager.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "QVNAdapters.h"
#include "QVNChatManagerListener.h"
#include "QVNConversation.h"
#include "QVNCursorResult.h"
#include "QVNError.h"
#include "QVNClient.h"
#include "QVNListenerStore.h"
#include "QVNMessage.h"
#include "QVNRecordAdapters.h"
#include "QVNValue.h"
#include "QVNWrapperList.h"

namespace quorvex {

namespace {

// The records an array's elements hold, in order; false, with the TypeError of the first
// element that is not a wrapper of the getter's class or holds no record, otherwise.
template <auto Get, class Record>
bool readRecords(const Napi::Value& value, std::vector<std::shared_ptr<Record>>* records) {
  // The cast checks nothing; callers have already tested IsArray().
  const Napi::Array array = value.As<Napi::Array>();
  const uint32_t length = array.Length();
  records->reserve(length);
  for (uint32_t i = 0; i < length; ++i) {
    const Napi::Value element = array.Get(i);
    // Reading an element can run a script getter that throws; the empty value then stands for the
    // pending exception, and no further script value should be touched.
    if (element.IsEmpty()) return false;
    std::shared_ptr<Record> record = QVNWrapperList::held<Get>(element);
    // Records read so far stay in the vector. For [m0, {}, m2] it holds m0 when false is returned,
    // so callers must drop it and not act on a partial list.
    if (!record) return false;
    records->push_back(std::move(record));
  }
  return true;
}

// The native part of argument 0: null, and nothing to do, when it is not an object (no
// exception) or an object of another class (the unwrap's TypeError).
std::shared_ptr<QVNChatManagerListenerPart> listenerPart(const Napi::CallbackInfo& info) {
  if (info.Length() < 1 || !info[0].IsObject()) return nullptr;
  const QVNChatManagerListener* listener = QVNChatManagerListener::Unwrap(info[0]);
  return listener ? listener->part() : nullptr;
}

}  // namespace

Napi::Object QVNChatManager::Init(Napi::Env env, Napi::Object exports) {
  using SendMessageArg = adapter::SendMessageArg;
  using TransferMessageArg = adapter::TransferMessageArg;
  using C = QVChatManager;
  using W = QVNChatManager;
  // Rows without a second template argument use adapter::MessageArg, as "sendReadAckForMessage"
  // does. An operation that reports through the message's callback must name SendMessageArg or
  // TransferMessageArg instead, or nothing here would keep the script callback alive until the
  // report. The type in the last two rows is the search key's and selects the core overload.
  return defineClass(
      env, exports,
      {InstanceMethod<&W::withMessage<&C::sendMessage, SendMessageArg>>("sendMessage"),
       InstanceMethod<&W::withMessage<&C::sendReadAckForMessage>>("sendReadAckForMessage"),
       InstanceMethod<&W::recallMessage>("recallMessage"),
       InstanceMethod<&W::withMessage<&C::resendMessage, SendMessageArg>>("resendMessage"),
       InstanceMethod<&W::withMessage<&C::downloadMessageThumbnail, TransferMessageArg>>(
           "downloadMessageThumbnail"),
       InstanceMethod<&W::withMessage<&C::downloadMessageAttachments, TransferMessageArg>>(
           "downloadMessageAttachments"),
       InstanceMethod<&W::removeConversation>("removeConversation"),
       InstanceMethod<&W::removeConversations>("removeConversations"),
       InstanceMethod<&W::conversationWithType>("conversationWithType"),
       InstanceMethod<&W::getConversations>("getConversations"),
       InstanceMethod<&W::loadAllConversationsFromDB>("loadAllConversationsFromDB"),
       InstanceMethod<&W::addListener>("addListener"),
       InstanceMethod<&W::removeListener>("removeListener"),
       InstanceMethod<&W::clearListeners>("clearListeners"),
       InstanceMethod<&W::setEncryptProvider>("setEncryptProvider"),
       InstanceMethod<&W::getEncryptProvider>("getEncryptProvider"),
       InstanceMethod<&W::insertMessages>("insertMessages"),
       InstanceMethod<&W::fetchHistoryMessages>("fetchHistoryMessages"),
       InstanceMethod<&W::getMessage>("getMessage"),
       InstanceMethod<&W::updateParticipant>("updateParticipant"),
       InstanceMethod<&W::uploadLog>("uploadLog"),
       InstanceMethod<&W::loadMoreMessagesBy<std::string>>("loadMoreMessageByKeywords"),
       InstanceMethod<&W::loadMoreMessagesBy<QVMessageBody::QVMessageBodyType>>(
           "loadMoreMessageByType")});
}

Napi::Object QVNChatManager::NewInstance(Napi::Env env) { return newInstance(env); }

QVNChatManager::QVNChatManager(const Napi::CallbackInfo& info)
    : QVNObjectWrap<QVNChatManager>(info) {}

void QVNChatManager::setChatManager(QVChatManagerInterface& manager, QVNClientHold client) {
  // A pointer cast answers null for a manager of another class, where a reference cast would
  // throw.
  mManager = dynamic_cast<QVChatManager*>(&manager);
  // The hold is taken only together with a manager, so an object that was never bound does not
  // keep a client's script object alive.
  if (mManager) mClient = std::move(client);
}

template <void (QVChatManager::*Operation)(std::shared_ptr<QVMessage>), class Arg>
void QVNChatManager::withMessage(const Napi::CallbackInfo& info) {
  QVChatManager* const chat = manager();
  if (!chat) return;
  // Operation is a template argument and needs no capture; the lambda carries just the core
  // pointer, not this wrapper. The std::function type spells out the parameter that Arg has to
  // supply.
  std::function<void(std::shared_ptr<QVMessage>)> operation =
      [chat](std::shared_ptr<QVMessage> message) { (chat->*Operation)(std::move(message)); };
  adapter::runAdapter<adapter::VoidResult, Arg>(info, operation);
}

void QVNChatManager::recallMessage(const Napi::CallbackInfo& info) {
  QVChatManager* const chat = manager();
  if (!chat) return;
  // The core function also takes an error by reference, so it does not fit the one-parameter
  // Operation of withMessage. The adapter's argument types follow the order of these parameters:
  // argument 0 is the message, argument 1 the error.
  std::function<void(std::shared_ptr<QVMessage>, QVError&)> recall =
      [chat](std::shared_ptr<QVMessage> message, QVError& error) {
        chat->recallMessage(std::move(message), error);
      };
  adapter::runAdapter<adapter::VoidResult, adapter::MessageArg, adapter::ErrorArg>(info, recall);
}

// A second argument that is not a boolean leaves the default: the messages go too.
void QVNChatManager::removeConversation(const Napi::CallbackInfo& info) {
  QVChatManager* const chat = manager();
  std::string conversationId;
  if (!chat || info.Length() < 1 || !QVNValue::fromScript(info[0], &conversationId)) return;
  bool isRemoveMessages = true;
  // Script truthiness plays no part: removeConversation("bob", 0) still removes the messages,
  // because 0 is a number; only a real false keeps them.
  QVNValue::fromScript(info[1], &isRemoveMessages);
  chat->removeConversation(conversationId, isRemoveMessages);
}

void QVNChatManager::removeConversations(const Napi::CallbackInfo& info) {
  QVChatManager* const chat = manager();
  if (!chat || info.Length() < 1 || !info[0].IsArray()) return;
  bool isRemoveMessages = true;
  QVNValue::fromScript(info[1], &isRemoveMessages);
  QVChatManager::Conversations conversations;
  // The whole array is converted before anything is removed, so one bad element means that no
  // conversation is removed.
  if (!readRecords<&QVNConversation::getConversation>(info[0], &conversations)) return;
  chat->removeConversations(conversations, isRemoveMessages);
}

Napi::Value QVNChatManager::conversationWithType(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  QVChatManager* const chat = manager();
  std::string conversationId;
  // CHAT is only a starting value: a type that does not convert leaves through the return below
  // before it is used.
  QVConversation::QVConversationType type = QVConversation::CHAT;
  if (!chat || info.Length() < 2 || !QVNValue::fromScript(info[0], &conversationId) ||
      !QVNValue::fromScript(info[1], &type)) {
    return env.Undefined();
  }
  // A lookup therefore also creates a missing conversation unless script passes false as the third
  // argument.
  bool createIfNotExist = true;
  QVNValue::fromScript(info[2], &createIfNotExist);
  return QVNWrapperList::wrap<&QVNConversation::setConversation>(
      env, chat->conversationWithType(conversationId, type, createIfNotExist));
}

Napi::Value QVNChatManager::getConversations(const Napi::CallbackInfo& info) {
  QVChatManager* const chat = manager();
  if (!chat) return info.Env().Undefined();
  // The core call is handed over as a lambda; this method and loadAllConversationsFromDB differ
  // only in the core function it names.
  return process_QVConversationList_Param_Func(
      info, [chat] { return chat->getConversations(); });
}

Napi::Value QVNChatManager::loadAllConversationsFromDB(const Napi::CallbackInfo& info) {
  QVChatManager* const chat = manager();
  if (!chat) return info.Env().Undefined();
  return process_QVConversationList_Param_Func(
      info, [chat] { return chat->loadAllConversationsFromDB(); });
}

// The client keeps what the core holds: held before the core has the listener (one that
// cannot be kept is not registered), let go once it has not, under this manager in the
// client's store, whichever wrapper of it is used.
void QVNChatManager::addListener(const Napi::CallbackInfo& info) {
  QVChatManager* const chat = manager();
  if (!chat) return;
  const std::shared_ptr<QVNChatManagerListenerPart> part = listenerPart(info);
  if (!part) return;
  // The store entry is keyed by the core manager and the part's address, not by this wrapper.
  // Removal relies on part() giving the same address for the same script listener.
  if (!mClient.client()->listeners().hold(chat, part.get(), info[0].As<Napi::Object>(), part)) {
    return;
  }
  chat->addListener(part.get());
}

void QVNChatManager::removeListener(const Napi::CallbackInfo& info) {
  QVChatManager* const chat = manager();
  if (!chat) return;
  const std::shared_ptr<QVNChatManagerListenerPart> part = listenerPart(info);
  if (!part) return;
  // The core was given a raw pointer, so it must forget the listener before the store lets go; the
  // other order could leave it calling a destroyed part. The local share keeps the part alive
  // until this method returns.
  chat->removeListener(part.get());
  mClient.client()->listeners().release(chat, part.get());
}

void QVNChatManager::clearListeners(const Napi::CallbackInfo&) {
  QVChatManager* const chat = manager();
  if (!chat) return;
  // The same order as for a single listener. Both calls cover the manager's whole set, so
  // listeners added through another wrapper of this manager go too.
  chat->clearListeners();
  mClient.client()->listeners().releaseAll(chat);
}

void QVNChatManager::setEncryptProvider(const Napi::CallbackInfo&) {}

Napi::Value QVNChatManager::getEncryptProvider(const Napi::CallbackInfo& info) {
  return info.Env().Undefined();
}

Napi::Value QVNChatManager::insertMessages(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  QVChatManager* const chat = manager();
  if (!chat || info.Length() < 1 || !info[0].IsArray()) return env.Undefined();
  QVChatManager::Messages messages;
  // A bad element ends the call before the core sees any message, so nothing is inserted in part.
  if (!readRecords<&QVNMessage::getMessage>(info[0], &messages)) return env.Undefined();
  // A boolean is the core's own answer; undefined means that the core was not asked.
  return Napi::Boolean::New(env, chat->insertMessages(messages));
}

// An optional argument of the wrong kind keeps its default: a page of 20 from the newest.
Napi::Value QVNChatManager::fetchHistoryMessages(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  QVChatManager* const chat = manager();
  std::string conversationId;
  QVConversation::QVConversationType type = QVConversation::CHAT;
  // The first three arguments are required, the error object included, since it is how script
  // learns the outcome.
  if (!chat || info.Length() < 3 || !QVNValue::fromScript(info[0], &conversationId) ||
      !QVNValue::fromScript(info[1], &type) || !info[2].IsObject()) {
    return env.Undefined();
  }
  adapter::ErrorArg::Held error = nullptr;
  if (!adapter::ErrorArg::convert(info[2], error)) return env.Undefined();
  // For fetchHistoryMessages("bob", 0, error, "50") the page size stays 20, because "50" is text
  // and not a number.
  int32_t pageSize = 20;
  QVNValue::fromScript(info[3], &pageSize);
  std::string startMsgId;
  QVNValue::fromScript(info[4], &startMsgId);
  // The result object is created before the core call, which waits for the server, so a failure to
  // create it costs no fetch.
  Napi::Object result = QVNCursorResult::NewInstance(env);
  if (result.IsEmpty()) return Napi::Value();
  const QVNCursorResult::MessageResult page =
      chat->fetchHistoryMessages(conversationId, type, adapter::ErrorArg::pass(error), pageSize,
                                 startMsgId);
  // The page is stored and returned whatever the error holds; script has to look at its error
  // object to tell a failed fetch from an empty page.
  QVNCursorResult::Unwrap(result)->setMsgCursorResult(page);
  return result;
}

Napi::Value QVNChatManager::getMessage(const Napi::CallbackInfo& info) {
  QVChatManager* const chat = manager();
  if (!chat) return info.Env().Undefined();
  // Argument 0 is not examined here: the adapter converts it to the text that the lambda receives.
  return process_QVMessagePtr_Param_String_Func(
      info, [chat](const std::string& msgId) { return chat->getMessage(msgId); });
}

Napi::Value QVNChatManager::updateParticipant(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  QVChatManager* const chat = manager();
  std::string from;
  std::string to;
  // Both names must convert before the core is called; false then comes from the core, while
  // undefined means that the call did not reach it.
  if (!chat || info.Length() < 2 || !QVNValue::fromScript(info[0], &from) ||
      !QVNValue::fromScript(info[1], &to)) {
    return env.Undefined();
  }
  return Napi::Boolean::New(env, chat->updateParticipant(from, to));
}

void QVNChatManager::uploadLog(const Napi::CallbackInfo&) {
  QVChatManager* const chat = manager();
  if (chat) chat->uploadLog();
}

template <class Key>
Napi::Value QVNChatManager::loadMoreMessagesBy(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  QVChatManager* const chat = manager();
  long long timestamp = 0;
  // Value-initialised because Key may be an enumeration, which would otherwise start out
  // indeterminate.
  Key key{};
  int32_t count = 0;
  std::string from;
  QVConversation::QVMessageSearchDirection direction = QVConversation::UP;
  // All five arguments are required and none has a default: a search that leaves out the direction
  // has a length of 4 and answers undefined. A key of the wrong kind, such as a number for the
  // keyword search, ends the same way.
  if (!chat || info.Length() < 5 || !QVNValue::fromScript(info[0], &timestamp) ||
      !QVNValue::fromScript(info[1], &key) || !QVNValue::fromScript(info[2], &count) ||
      !QVNValue::fromScript(info[3], &from) || !QVNValue::fromScript(info[4], &direction)) {
    return env.Undefined();
  }
  // Key's type picks the loadMoreMessages overload at compile time, and each message found gets a
  // script wrapper in the returned array.
  return QVNWrapperList::array<&QVNMessage::setMessage>(
      env, chat->loadMoreMessages(timestamp, key, count, from, direction));
}

}  // namespace quorvex
