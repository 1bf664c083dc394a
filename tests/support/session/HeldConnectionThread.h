// Keeps a session's connection thread busy inside a receive step of the test until released
// (at the latest when this object goes), as a slow protocol handler may: the connects,
// disconnects and receive steps queued meanwhile wait behind it, so the connection stays as
// it is. The hold begins with a notice the fake server pushes on the connection, which the
// chat manager's handler ignores; the metas given after it come in the same page, and reach
// their handlers once the hold is released. With a chat handler `ahead` (the chat manager),
// the hold is in the page's message list instead, before that handler takes the list: as a
// session that ends while the handler begins its work.
//
//   HeldConnectionThread held(*session, server, server.connectionCount() - 1);
//   ASSERT_TRUE(held.started());
//   ... session->reconnect() waits behind it ...
//   held.release();
//
// Used from the test's thread only.
#ifndef QUORVEX_TESTS_SESSION_HELDCONNECTIONTHREAD_H
#define QUORVEX_TESTS_SESSION_HELDCONNECTIONTHREAD_H

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "ChatHandler.h"
#include "FakeMessageServer.h"
#include "FakeWire.h"
#include "QVSessionManager.h"
#include "Waiting.h"
#include "statisticsbody.pb.h"

namespace quorvex {
namespace test {

class HeldConnectionThread : private protocol::ChatHandler {
 public:
  HeldConnectionThread(QVSessionManager& session, FakeMessageServer& server, int connection,
                       const std::vector<pb::Meta>& after = {},
                       protocol::ChatHandler* ahead = nullptr)
      : mSession(session), mInList(ahead != nullptr) {
    protocol::ChatClient& client = *mSession.getChatClient();
    // Handlers are called in the order they registered.
    if (ahead) client.removeChatHandler(ahead);
    client.registerChatHandler(this);
    if (ahead) client.registerChatHandler(ahead);
    std::vector<pb::Meta> page = {wire::statisticsMeta(pb::StatisticsBody::REPORT, 990001, kMark)};
    page.insert(page.end(), after.begin(), after.end());
    mPushed = server.pushMetas(connection, page);
  }
  // Released first: the handler is removed under the lock its call holds.
  ~HeldConnectionThread() override {
    release();
    mSession.getChatClient()->removeChatHandler(this);
  }
  HeldConnectionThread(const HeldConnectionThread&) = delete;
  HeldConnectionThread& operator=(const HeldConnectionThread&) = delete;

  // True once the connection thread waits in the hold.
  bool started() {
    return mPushed && mEntered.wait_for(kLongEnough) == std::future_status::ready;
  }
  void release() {
    if (mReleased) return;
    mReleased = true;
    mGate->open();
  }

 private:
  static constexpr const char* kMark = "held by the test";

  bool handleMessageList(std::vector<protocol::Message*> const&, bool, std::string) override {
    if (mInList) hold();
    return true;
  }
  void handleGroupReadAckStr(std::string text) override {
    if (text == kMark && !mInList) hold();
  }
  // Once only.
  void hold() {
    if (mHeld) return;
    mHeld = true;
    mEnteredSignal.set_value();
    mGate->wait();
  }

  QVSessionManager& mSession;
  std::promise<void> mEnteredSignal;
  std::future<void> mEntered = mEnteredSignal.get_future();
  std::shared_ptr<Gate> mGate = std::make_shared<Gate>();
  const bool mInList;
  bool mPushed = false;
  bool mReleased = false;
  // Touched by the connection thread only.
  bool mHeld = false;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_SESSION_HELDCONNECTIONTHREAD_H
