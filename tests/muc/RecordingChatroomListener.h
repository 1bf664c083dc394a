// A chat-room listener for tests that writes every event into its CallJournal as one line:
// the event's name, the room's id, then the other arguments ("onLeaveChatroom r1 2",
// "onAddMutesFromChatroom r1 4638873600000 dave eve"), with the thread it came on. It also
// receives the joined-room list updates (listUpdates()), written as "listUpdate" and the
// ids in the order passed. Safe from any thread.
#ifndef QUORVEX_TESTS_RECORDINGCHATROOMLISTENER_H
#define QUORVEX_TESTS_RECORDINGCHATROOMLISTENER_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CallJournal.h"
#include "QVChatroom.h"
#include "QVChatroomManagerListener.h"

namespace quorvex {
namespace test {

class RecordingChatroomListener : public QVChatroomManagerListener, public CallJournal {
 public:
  using Chatrooms = std::vector<std::shared_ptr<QVChatroom>>;

  void onLeaveChatroom(std::shared_ptr<QVChatroom> room, QVMuc::QVMucLeaveReason reason) override {
    record("onLeaveChatroom", room, {std::to_string(static_cast<int>(reason))});
  }
  void onMemberJoinedChatroom(std::shared_ptr<QVChatroom> room,
                              const std::string& member) override {
    record("onMemberJoinedChatroom", room, {member});
  }
  void onMemberLeftChatroom(std::shared_ptr<QVChatroom> room, const std::string& member) override {
    record("onMemberLeftChatroom", room, {member});
  }
  void onAddMutesFromChatroom(std::shared_ptr<QVChatroom> room,
                              const std::vector<std::string>& mutes,
                              long long muteExpire) override {
    std::vector<std::string> values{std::to_string(muteExpire)};
    values.insert(values.end(), mutes.begin(), mutes.end());
    record("onAddMutesFromChatroom", room, values);
  }
  void onRemoveMutesFromChatroom(std::shared_ptr<QVChatroom> room,
                                 const std::vector<std::string>& mutes) override {
    record("onRemoveMutesFromChatroom", room, mutes);
  }
  void onAddWhiteListFromChatroom(std::shared_ptr<QVChatroom> room,
                                  const std::vector<std::string>& members) override {
    record("onAddWhiteListFromChatroom", room, members);
  }
  void onRemoveWhiteListFromChatroom(std::shared_ptr<QVChatroom> room,
                                     const std::vector<std::string>& members) override {
    record("onRemoveWhiteListFromChatroom", room, members);
  }
  void onAllMembersMuteChangedFromChatroom(std::shared_ptr<QVChatroom> room,
                                           bool isAllMuted) override {
    record("onAllMembersMuteChangedFromChatroom", room, {isAllMuted ? "true" : "false"});
  }
  void onAddAdminFromChatroom(std::shared_ptr<QVChatroom> room, const std::string& admin) override {
    record("onAddAdminFromChatroom", room, {admin});
  }
  void onRemoveAdminFromChatroom(std::shared_ptr<QVChatroom> room,
                                 const std::string& admin) override {
    record("onRemoveAdminFromChatroom", room, {admin});
  }
  void onAssignOwnerFromChatroom(std::shared_ptr<QVChatroom> room, const std::string& newOwner,
                                 const std::string& oldOwner) override {
    record("onAssignOwnerFromChatroom", room, {newOwner, oldOwner});
  }
  void onUpdateAnnouncementFromChatroom(std::shared_ptr<QVChatroom> room,
                                        const std::string& announcement) override {
    record("onUpdateAnnouncementFromChatroom", room, {announcement});
  }

  // The receiver of the joined-room list: setChatroomListUpdateCallback(listUpdates()).
  std::function<void(const Chatrooms&)> listUpdates() {
    return [this](const Chatrooms& rooms) {
      std::string line = "listUpdate";
      for (const auto& room : rooms) line += " " + idOf(room);
      add(line);
    };
  }

 private:
  static std::string idOf(const std::shared_ptr<QVChatroom>& room) {
    return room ? room->chatroomId() : "<null>";
  }
  void record(const std::string& event, const std::shared_ptr<QVChatroom>& room,
              const std::vector<std::string>& values) {
    std::string line = event + " " + idOf(room);
    for (const std::string& value : values) line += " " + value;
    add(line);
  }
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_RECORDINGCHATROOMLISTENER_H
