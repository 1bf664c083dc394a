/*
 * Makes a fresh object on each call and keeps no record, so two calls with one id give two
 * independent states.
 */
#include "QVMucCreator.h"

#include "QVChatroom.h"
#include "QVGroup.h"

namespace quorvex {

std::shared_ptr<QVGroup> QVMucCreator::createGroupWithId(const std::string& id) {
  if (id.empty()) return nullptr;
  return std::make_shared<QVGroup>(id);
}

std::shared_ptr<QVChatroom> QVMucCreator::createChatroomWithId(const std::string& id) {
  if (id.empty()) return nullptr;
  return std::make_shared<QVChatroom>(id);
}

}  // namespace quorvex
