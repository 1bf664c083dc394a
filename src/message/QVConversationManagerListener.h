// Told by the conversation manager (QVConversationManager) when the set of cached
// conversations changed. The chat manager implements it.
//
// Thread: called on whichever thread made the change (script, connection, callback or REST
// thread), with no lock of the manager held, so an implementation may call the manager back
// (getConversations, conversationWithType, ...) and may hand the snapshot to another thread.
//
// Ownership: the manager keeps a plain pointer and owns nothing; the listener outlives the
// manager (the chat manager owns both). Never deleted through this interface, hence the
// protected destructor.
#ifndef QUORVEX_QVCONVERSATIONMANAGERLISTENER_H
#define QUORVEX_QVCONVERSATIONMANAGERLISTENER_H

#include <memory>
#include <vector>

namespace quorvex {

class QVConversation;

class QVConversationManagerListener {
 public:
  // `conversations` is a snapshot of every cached conversation, in the order of their ids.
  virtual void onUpdateConversationList(
      const std::vector<std::shared_ptr<QVConversation>>& conversations) = 0;

 protected:
  ~QVConversationManagerListener() = default;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCONVERSATIONMANAGERLISTENER_H
