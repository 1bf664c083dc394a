// A chat-room manager over the muc fixture's real session, database and fake servers: made
// in SetUp once the user is logged in (registered as a connection listener of the session,
// its room-list updates and events recorded by `recorder`), destroyed in TearDown before the
// session. A fixture that sets logInAtSetUp to false gets the manager before any login.
//
// Helpers script the fake REST server's answers for one room, store rooms as the previous
// login would have left them, hand server bodies to the manager and read what went out.
#ifndef QUORVEX_TESTS_CHATROOMFIXTURE_H
#define QUORVEX_TESTS_CHATROOMFIXTURE_H

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MUCBody.h"
#include "MucFixture.h"
#include "QVChatroomManager.h"
#include "QVMucPrivate.h"
#include "RecordingChatroomListener.h"
#include "Waiting.h"
#include "mucbody.pb.h"

namespace quorvex {
namespace test {

class ChatroomFixture : public MucFixture {
 protected:
  // The collection itself: creation and the room list.
  static constexpr const char* kRoomList = "/org/app/chatrooms";

  void SetUp() override {
    MucFixture::SetUp();
    if (!HasFatalFailure()) startManager();
  }
  void TearDown() override {
    stopManager();
    MucFixture::TearDown();
  }

  void startManager() {
    rooms = std::make_unique<QVChatroomManager>(configManager, session, database, &chatManager);
    session->addConnectionListener(rooms.get());
    rooms->setChatroomListUpdateCallback(recorder.listUpdates());
    rooms->addListener(&recorder);
  }
  void stopManager() {
    if (!rooms) return;
    session->removeConnectionListener(rooms.get());
    rooms.reset();
  }

  // --- The fake REST server ---
  static std::string roomPath(const std::string& id, const std::string& tail = "") {
    return kRooms + id + tail;
  }
  void answerFailure(const std::string& method, const std::string& path, int status) {
    rest.answer(method, path, FakeHttpAnswer::withStatus(status, "{}"));
  }
  // The answers of the specification (subject "n", description "d") and of the role status,
  // with the login user's role ("owner", "admin", "member" or anything else for none).
  void answerSpecification(const std::string& id, const std::string& permission,
                           const std::string& owner = "bob") {
    answerJson("GET", roomPath(id),
               specification(id, ",\"description\":\"d\",\"owner\":\"" + owner +
                                     "\",\"permission\":\"" + permission + "\""));
    answerJson("GET", roomPath(id, "/roles"), "{\"data\":[]}");
  }
  // A "result" answer to the method on the path.
  void answerResult(const std::string& method, const std::string& path, bool result = true) {
    answerJson(method, path,
               std::string("{\"data\":{\"result\":") + (result ? "true" : "false") + "}}");
  }
  // The requests under the rooms collection, as "METHOD target".
  std::vector<std::string> roomRequests() const {
    std::vector<std::string> found;
    for (const FakeHttpRecord& request : rest.requests()) {
      if (request.path.rfind(kRoomList, 0) == 0) {
        found.push_back(request.method + " " + request.target);
      }
    }
    return found;
  }

  // --- Rooms ---
  // Joins the room through the manager, with the apply answered; the room must be joined.
  std::shared_ptr<QVChatroom> joinRoom(const std::string& id) {
    answerResult("POST", roomPath(id, "/apply"));
    QVError error;
    std::shared_ptr<QVChatroom> room = rooms->joinChatroom(id, error);
    EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR) << id;
    return room;
  }
  // Stores a room's row as the last login would have left it.
  void storeRoom(const std::string& id, const std::string& owner) {
    auto room = std::make_shared<QVChatroom>(id);
    room->mPrivate->setOwner(owner);
    room->mPrivate->setMemberType(owner == kUser ? QVMucMemberType::OWNER
                                                 : QVMucMemberType::MEMBER);
    ASSERT_TRUE(database->insertChatroom(room));
  }
  // The stored room ids, read with the SQLite C API.
  std::vector<std::string> storedRooms() const {
    return file()->queryColumn("SELECT chatroomid FROM chatroom ORDER BY chatroomid");
  }
  std::vector<std::string> joinedIds() {
    std::vector<std::string> ids;
    for (const char* id : {"a", "b", "c", "r1", "r2"}) {
      if (rooms->joinedChatroomById(id)) ids.push_back(id);
    }
    return ids;
  }

  // --- Server bodies ---
  static pb::MUCBody roomBody(pb::MUCBody_Operation operation, const std::string& room,
                              const std::string& from, const std::vector<std::string>& to = {},
                              const std::string& reason = "", bool chatroom = true) {
    pb::MUCBody body;
    body.mutable_muc_id()->set_name(room);
    body.set_operation(operation);
    body.mutable_from()->set_name(from);
    for (const std::string& user : to) body.add_to()->set_name(user);
    if (!reason.empty()) body.set_reason(reason);
    if (chatroom) body.set_is_chatroom(true);
    return body;
  }
  // Hands the body to the manager as the chat client would.
  void deliver(const pb::MUCBody& body) {
    protocol::MUCBody node(body);
    rooms->handleMUCOperation(node);
  }
  // What the listener heard, list updates left out.
  std::vector<std::string> events() const {
    std::vector<std::string> heard;
    for (const std::string& call : recorder.calls()) {
      if (call.rfind("listUpdate", 0) != 0) heard.push_back(call);
    }
    return heard;
  }
  std::vector<std::string> listUpdates() const { return recorder.callsOf("listUpdate"); }
  // The thread of the recorder's last call that reads `call`.
  std::thread::id threadOf(const std::string& call) const {
    const std::vector<std::string> calls = recorder.calls();
    const std::vector<std::thread::id> threads = recorder.threads();
    for (size_t i = calls.size(); i-- > 0;) {
      if (calls[i] == call) return threads[i];
    }
    return std::thread::id();
  }
  // Until the recorder has heard `count` calls of the event.
  bool waitForCalls(const std::string& event, size_t count) const {
    return eventually([&] { return recorder.callsOf(event).size() >= count; });
  }

  RecordingChatroomListener recorder;
  std::unique_ptr<QVChatroomManager> rooms;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_CHATROOMFIXTURE_H
