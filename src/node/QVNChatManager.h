// The script class "QVChatManager": script's handle on the chat manager of one client. Script
// gets one from "getChatManager" of a "QVClient" (each call a new object over the same
// manager) and sends, resends, recalls and acknowledges messages through it, downloads
// attachments, lists, creates and removes conversations, registers "QVChatManagerListener"
// objects, inserts messages, fetches history and searches the stored messages.
//
//   const chat = client.getChatManager();
//   chat.sendMessage(message);              // at once; the outcome reaches its callback later
//   const page = chat.fetchHistoryMessages("bob", 0, error);   // waits for the server
//
// 23 methods in order: "sendMessage", "sendReadAckForMessage", "recallMessage",
// "resendMessage", "downloadMessageThumbnail", "downloadMessageAttachments",
// "removeConversation", "removeConversations", "conversationWithType", "getConversations",
// "loadAllConversationsFromDB", "addListener", "removeListener", "clearListeners",
// "setEncryptProvider", "getEncryptProvider", "insertMessages", "fetchHistoryMessages",
// "getMessage", "updateParticipant", "uploadLog", "loadMoreMessageByKeywords",
// "loadMoreMessageByType". An object not bound to a manager (one made by script) answers
// undefined to all of them and does nothing; so does a call with too few arguments or one of
// the wrong kind. An object argument of another class, or a "QVMessage" or "QVConversation"
// (an array's element included) that holds no record, throws a TypeError and reaches no
// core call. The encryption provider is not reachable from script: both of its methods do
// nothing and answer undefined.
//
// Ownership: the object borrows the core manager, which belongs to the client; it keeps the
// client's script object alive while it lives, so the manager outlives it. A registered
// listener's script object is kept alive by the client, in its store for this manager, until
// it leaves the core's listener set ("removeListener" or "clearListeners" through any
// "QVChatManager" of the client, or the end of the client).
//
// Thread safety: loop thread only. The core queues sends and downloads on its own threads;
// "recallMessage", "fetchHistoryMessages" and "uploadLog" wait for the server inside the call.
#ifndef QUORVEX_QVNCHATMANAGER_H
#define QUORVEX_QVNCHATMANAGER_H

#include <napi.h>

#include <memory>

#include "QVChatManager.h"
#include "QVNAdapterFrame.h"
#include "QVNClientHold.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNChatManager : public QVNObjectWrap<QVNChatManager> {
 public:
  static constexpr const char* kClassName = "QVChatManager";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  // An unbound object, for setChatManager to bind.
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNChatManager(const Napi::CallbackInfo& info);

  // Binds the object to manager when it is the chat manager of this system (a manager of
  // another implementation leaves it unbound); client holds the "QVClient" the manager
  // belongs to, alive from now on.
  void setChatManager(QVChatManagerInterface& manager, QVNClientHold client);

 private:
  // The methods that hand argument 0's message to one core operation through the message
  // adapter's frame: "sendMessage", "sendReadAckForMessage", "resendMessage" and the two
  // downloads. Those that report through the message's callback take it with
  // adapter::SendMessageArg or adapter::TransferMessageArg, which keep the script callback
  // alive until the report.
  template <void (QVChatManager::*Operation)(std::shared_ptr<QVMessage>),
            class Arg = adapter::MessageArg>
  void withMessage(const Napi::CallbackInfo& info);
  void recallMessage(const Napi::CallbackInfo& info);
  void removeConversation(const Napi::CallbackInfo& info);
  void removeConversations(const Napi::CallbackInfo& info);
  Napi::Value conversationWithType(const Napi::CallbackInfo& info);
  Napi::Value getConversations(const Napi::CallbackInfo& info);
  Napi::Value loadAllConversationsFromDB(const Napi::CallbackInfo& info);
  void addListener(const Napi::CallbackInfo& info);
  void removeListener(const Napi::CallbackInfo& info);
  void clearListeners(const Napi::CallbackInfo& info);
  void setEncryptProvider(const Napi::CallbackInfo& info);
  Napi::Value getEncryptProvider(const Napi::CallbackInfo& info);
  Napi::Value insertMessages(const Napi::CallbackInfo& info);
  Napi::Value fetchHistoryMessages(const Napi::CallbackInfo& info);
  Napi::Value getMessage(const Napi::CallbackInfo& info);
  Napi::Value updateParticipant(const Napi::CallbackInfo& info);
  void uploadLog(const Napi::CallbackInfo& info);
  // "loadMoreMessageByKeywords" (Key a text) and "loadMoreMessageByType" (Key a body type):
  // (timestamp, key, count, sender, direction), every conversation searched.
  template <class Key>
  Napi::Value loadMoreMessagesBy(const Napi::CallbackInfo& info);

  // The bound manager; null while unbound and once the client has ended.
  QVChatManager* manager() const { return mClient.core() ? mManager : nullptr; }

  // Not owned.
  QVChatManager* mManager = nullptr;
  QVNClientHold mClient;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCHATMANAGER_H
