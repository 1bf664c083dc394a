/*
 * Turns the core's chat events into records that are later delivered to script. An event method
 * fills a record with shared pointers on the calling thread and posts it through the function
 * table, touching no script value. The record's arguments method builds the script objects from
 * those fields once it is given an environment. The event kind ties both halves together: it
 * selects the function slot and decides which fields are read.
 */
#include "QVNChatManagerListenerPart.h"

#include <utility>

#include "QVConversation.h"
#include "QVError.h"
#include "QVMessage.h"
#include "QVNConversation.h"
#include "QVNError.h"
#include "QVNMessage.h"
#include "QVNWrapperList.h"

namespace quorvex {

namespace {
// Has to match ChatManagerCbType, whose slots run from 0 to 7; a new event raises both.
constexpr size_t kEventCount = 8;
}  // namespace

// One event: the fields of its kind, shared with the core; the others stay empty.
class QVNChatManagerListenerPart::ChatManagerCbData : public QVNListenerRecord {
 public:
  ChatManagerCbData(std::shared_ptr<QVNListenerFunctions> functions, ChatManagerCbType kind)
      : QVNListenerRecord(std::move(functions), kind), mKind(kind) {}

  Messages mMessages;
  std::shared_ptr<QVMessage> mMessage;
  std::vector<std::shared_ptr<QVConversation>> mConversations;
  std::shared_ptr<QVError> mError;

 private:
  // The five message-list kinds share the default branch. A new kind that fills other fields needs
  // its own case, or script would receive an empty message array.
  bool arguments(Napi::Env env, std::vector<napi_value>& out) override {
    switch (mKind) {
      case MESSAGE_STATUS_CHANGED:
      case MESSAGE_ATTACHMENTS_STATUS_CHANGED:
        return messageAndError(env, out);
      case UPDATE_CONVERSATION_LIST:
        return add(out,
                   QVNWrapperList::array<&QVNConversation::setConversation>(env, mConversations));
      default:
        return add(out, QVNWrapperList::array<&QVNMessage::setMessage>(env, mMessages));
    }
  }

  // The message first, then a new "QVError" with a copy of the error.
  bool messageAndError(Napi::Env env, std::vector<napi_value>& out) {
    if (!add(out, QVNWrapperList::wrap<&QVNMessage::setMessage>(env, mMessage))) return false;
    Napi::Object error = QVNError::NewInstance(env);
    // An empty handle cannot be unwrapped, so failure is reported before the next line uses it.
    if (error.IsEmpty()) return false;
    QVNError::Unwrap(error)->setError(mError);
    out.push_back(error);
    return true;
  }

  const ChatManagerCbType mKind;
};

QVNChatManagerListenerPart::QVNChatManagerListenerPart(Napi::Object listener,
                                                       std::shared_ptr<QVNEventHandOff> handOff)
    : mFunctions(QVNListenerFunctions::create(listener, kEventCount, std::move(handOff))) {}

void QVNChatManagerListenerPart::onReceiveMessages(const Messages& messages) {
  onCallback(RECEIVE_MESSAGES, messages);
}

void QVNChatManagerListenerPart::onReceiveCmdMessages(const Messages& messages) {
  onCallback(RECEIVE_CMD_MESSAGES, messages);
}

void QVNChatManagerListenerPart::onMessageStatusChanged(std::shared_ptr<QVMessage> message,
                                                        std::shared_ptr<QVError> error) {
  onCallback(MESSAGE_STATUS_CHANGED, std::move(message), std::move(error));
}

void QVNChatManagerListenerPart::onMessageAttachmentsStatusChanged(
    std::shared_ptr<QVMessage> message, std::shared_ptr<QVError> error) {
  onCallback(MESSAGE_ATTACHMENTS_STATUS_CHANGED, std::move(message), std::move(error));
}

void QVNChatManagerListenerPart::onReceiveHasReadAcks(const Messages& messages) {
  onCallback(RECEIVE_HAS_READ_ACKS, messages);
}

void QVNChatManagerListenerPart::onReceiveHasDeliveredAcks(const Messages& messages) {
  onCallback(RECEIVE_HAS_DELIVERED_ACKS, messages);
}

void QVNChatManagerListenerPart::onReceiveRecallMessages(const Messages& messages) {
  onCallback(RECEIVE_RECALL_MESSAGES, messages);
}

void QVNChatManagerListenerPart::onUpdateConversationList(
    const std::vector<std::shared_ptr<QVConversation>>& conversations) {
  // Repeats the steps of onCallback because this is the one event that fills mConversations.
  // Copying the vector copies shared pointers, so the record keeps the conversations alive after
  // the core's list is gone.
  auto record = std::make_unique<ChatManagerCbData>(mFunctions, UPDATE_CONVERSATION_LIST);
  record->mConversations = conversations;
  mFunctions->post(std::move(record));
}

void QVNChatManagerListenerPart::onCallback(ChatManagerCbType kind, const Messages& messages) {
  auto record = std::make_unique<ChatManagerCbData>(mFunctions, kind);
  record->mMessages = messages;
  // The record must be complete by now: the move gives it away, and it may not be touched
  // afterwards.
  mFunctions->post(std::move(record));
}

void QVNChatManagerListenerPart::onCallback(ChatManagerCbType kind,
                                            std::shared_ptr<QVMessage> message,
                                            std::shared_ptr<QVError> error) {
  auto record = std::make_unique<ChatManagerCbData>(mFunctions, kind);
  record->mMessage = std::move(message);
  record->mError = std::move(error);
  mFunctions->post(std::move(record));
}

}  // namespace quorvex
