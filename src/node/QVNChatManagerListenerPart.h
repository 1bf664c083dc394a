// The native part of a "QVChatManagerListener" object: the QVChatManagerListener the chat
// manager holds and calls on the session's callback thread. Each event is copied into a
// record (the core's own shared messages, conversations and error, never copies) and
// delivered on the loop of the environment the object was made in, to the function assigned
// at that moment.
//
// Ownership: shared by the script object's wrapper and by the client that registered it
// (QVNListenerStore), which keeps it until its core client is gone, so the core never calls
// a listener that has been freed; its functions live on the script object
// (QVNListenerFunctions).
//
// Thread safety: the eight events from any thread; the rest on the loop thread.
#ifndef QUORVEX_QVNCHATMANAGERLISTENERPART_H
#define QUORVEX_QVNCHATMANAGERLISTENERPART_H

#include <napi.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "QVChatManagerListener.h"
#include "QVNEventHandOff.h"
#include "QVNListenerFunctions.h"
#include "QVNLiveCount.h"

namespace quorvex {

class QVNChatManagerListenerPart : public QVChatManagerListener {
 public:
  // The events in accessor order; each is the slot of its function.
  enum ChatManagerCbType : int32_t {
    RECEIVE_MESSAGES = 0,
    RECEIVE_CMD_MESSAGES = 1,
    MESSAGE_STATUS_CHANGED = 2,
    MESSAGE_ATTACHMENTS_STATUS_CHANGED = 3,
    RECEIVE_HAS_READ_ACKS = 4,
    RECEIVE_HAS_DELIVERED_ACKS = 5,
    RECEIVE_RECALL_MESSAGES = 6,
    UPDATE_CONVERSATION_LIST = 7,
  };

  // listener: the script object, with its script slots, whose functions it calls.
  QVNChatManagerListenerPart(Napi::Object listener, std::shared_ptr<QVNEventHandOff> handOff);

  void onReceiveMessages(const Messages& messages) override;
  void onReceiveCmdMessages(const Messages& messages) override;
  void onMessageStatusChanged(std::shared_ptr<QVMessage> message,
                              std::shared_ptr<QVError> error) override;
  void onMessageAttachmentsStatusChanged(std::shared_ptr<QVMessage> message,
                                         std::shared_ptr<QVError> error) override;
  void onReceiveHasReadAcks(const Messages& messages) override;
  void onReceiveHasDeliveredAcks(const Messages& messages) override;
  void onReceiveRecallMessages(const Messages& messages) override;
  void onUpdateConversationList(
      const std::vector<std::shared_ptr<QVConversation>>& conversations) override;

  QVNListenerFunctions& functions() { return *mFunctions; }

 private:
  class ChatManagerCbData;

  // The steps the list events and the message-and-error events share.
  void onCallback(ChatManagerCbType kind, const Messages& messages);
  void onCallback(ChatManagerCbType kind, std::shared_ptr<QVMessage> message,
                  std::shared_ptr<QVError> error);

  const std::shared_ptr<QVNListenerFunctions> mFunctions;
  QVNLiveCount mLive{"QVChatManagerListener"};
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCHATMANAGERLISTENERPART_H
