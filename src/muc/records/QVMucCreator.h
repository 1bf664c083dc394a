// Where the REST worker (QVMucManager) gets the object for a group or chat-room id that an
// answer names. The group manager answers createGroupWithId with its one live group for the
// id, the chat-room manager createChatroomWithId with its one live room, so that a list or
// specification fetch refreshes the objects that caches, listeners and script wrappers
// already hold. The default bodies make a fresh object.
//
// The worker holds its creator as a plain pointer it does not own; the creator (the owning
// manager) outlives it. Nobody deletes a creator through this interface, so the destructor
// is protected and not virtual. Overrides are called from whatever thread runs the request.
#ifndef QUORVEX_QVMUCCREATOR_H
#define QUORVEX_QVMUCCREATOR_H

#include <memory>
#include <string>

namespace quorvex {

class QVChatroom;
class QVGroup;

class QVMucCreator {
 public:
  // A new group for a non-empty id; empty for an empty id.
  virtual std::shared_ptr<QVGroup> createGroupWithId(const std::string& id);
  // A new chat room for a non-empty id; empty for an empty id.
  virtual std::shared_ptr<QVChatroom> createChatroomWithId(const std::string& id);

 protected:
  QVMucCreator() = default;
  QVMucCreator(const QVMucCreator&) = default;
  QVMucCreator& operator=(const QVMucCreator&) = default;
  ~QVMucCreator() = default;
};

}  // namespace quorvex

#endif  // QUORVEX_QVMUCCREATOR_H
