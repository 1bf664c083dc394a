// A creator of group and chat-room objects that keeps one live object per id, as the group
// and chat-room managers do: while somebody holds the object of an id, every request for
// that id returns it; once nobody does, the next request makes a new one. Safe from any
// thread.
#ifndef QUORVEX_TESTS_LIVEMUCCREATOR_H
#define QUORVEX_TESTS_LIVEMUCCREATOR_H

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "QVChatroom.h"
#include "QVGroup.h"
#include "QVMucCreator.h"

namespace quorvex {
namespace test {

class LiveMucCreator final : public QVMucCreator {
 public:
  std::shared_ptr<QVGroup> createGroupWithId(const std::string& id) override {
    return liveObject(mGroups, id, [this](const std::string& newId) {
      return QVMucCreator::createGroupWithId(newId);
    });
  }
  std::shared_ptr<QVChatroom> createChatroomWithId(const std::string& id) override {
    return liveObject(mRooms, id, [this](const std::string& newId) {
      return QVMucCreator::createChatroomWithId(newId);
    });
  }

 private:
  template <class T, class Make>
  std::shared_ptr<T> liveObject(std::map<std::string, std::weak_ptr<T>>& objects,
                                const std::string& id, Make make) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (std::shared_ptr<T> live = objects[id].lock()) return live;
    std::shared_ptr<T> created = make(id);
    objects[id] = created;
    return created;
  }

  std::mutex mMutex;
  std::map<std::string, std::weak_ptr<QVGroup>> mGroups;
  std::map<std::string, std::weak_ptr<QVChatroom>> mRooms;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_LIVEMUCCREATOR_H
