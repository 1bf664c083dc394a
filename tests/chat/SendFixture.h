// The chat fixture for the tests of sending and attachment upload: the fake message server
// answers every delivered meta as `answers` says (at once with status 0 until told
// otherwise), and what the server received and the callbacks reported is at hand.
#ifndef QUORVEX_TESTS_CHAT_SENDFIXTURE_H
#define QUORVEX_TESTS_CHAT_SENDFIXTURE_H

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ChatFixture.h"
#include "QVCmdMessageBody.h"
#include "QVMessage.h"
#include "QVTextMessageBody.h"
#include "RecordingCallback.h"
#include "ServerAnswers.h"
#include "Waiting.h"

namespace quorvex {
namespace test {

class SendFixture : public ChatFixture {
 protected:
  void SetUp() override {
    ChatFixture::SetUp();
    // The logged-in connection and every later one.
    server.setDefaultScript(answers.script());
    server.setScript(server.connectionCount() - 1, answers.script());
  }

  std::shared_ptr<QVMessage> textMessage(const std::string& to, const std::string& text,
                                         QVMessage::QVChatType type = QVMessage::CHAT) {
    return QVMessage::createSendMessage(kUser, to, std::make_shared<QVTextMessageBody>(text),
                                        type);
  }
  static std::shared_ptr<QVMessage> withCallback(std::shared_ptr<QVMessage> message,
                                                 const RecordingCallback& recorded) {
    message->setCallback(recorded.callback());
    return message;
  }

  // What the callback reported of the send's outcome, in order: "onSuccess" and
  // "onFail <code> <description>", progress left out.
  static std::vector<std::string> results(const RecordingCallback& recorded) {
    std::vector<std::string> found;
    for (const std::string& call : recorded.calls()) {
      if (call.rfind("onProgress", 0) != 0) found.push_back(call);
    }
    return found;
  }
  static bool waitForResult(const RecordingCallback& recorded) {
    return eventually([&] { return !results(recorded).empty(); });
  }
  // Sends the message with the callback and waits for its outcome.
  void sendAndWait(const RecordingCallback& recorded, std::shared_ptr<QVMessage> message) {
    chat->sendMessage(withCallback(std::move(message), recorded));
    ASSERT_TRUE(waitForResult(recorded));
  }

  // The meta uploads the server received, in order.
  std::vector<pb::Meta> deliveredMetas() const {
    std::vector<pb::Meta> metas;
    for (const ReceivedFrame& frame : server.frames()) {
      if (frame.isMetaUpload()) metas.push_back(frame.sync->meta());
    }
    return metas;
  }
  bool waitForDeliveredMetas(
      size_t count, std::chrono::milliseconds timeout = FakeMessageServer::kDefaultWait) const {
    return server.waitUntil(
        [count](const std::vector<ReceivedFrame>& frames) {
          size_t metas = 0;
          for (const ReceivedFrame& frame : frames) metas += frame.isMetaUpload();
          return metas >= count;
        },
        timeout);
  }

  // From now on the server answers every meta at once but the one of this message, whose
  // answer the test gives (answerHeld); the id that meta carries.
  unsigned long long holdAnswerTo(const std::shared_ptr<QVMessage>& message) {
    *mHeldMeta = std::stoull(message->msgId());
    answers.setRule([held = mHeldMeta](const pb::Meta& meta, int) {
      return meta.id() == held->load() ? ServerAnswers::withheld() : ServerAnswers::Answer();
    });
    return mHeldMeta->load();
  }
  // Once the meta of the id has been delivered: the server's answer to it, on the newest
  // connection.
  void answerHeld(unsigned long long metaId, const ServerAnswers::Answer& answer) {
    ASSERT_TRUE(server.waitUntil([metaId](const std::vector<ReceivedFrame>& frames) {
      for (const ReceivedFrame& frame : frames) {
        if (frame.isMetaUpload() && frame.sync->meta().id() == metaId) return true;
      }
      return false;
    }));
    ASSERT_TRUE(server.push(server.connectionCount() - 1,
                            answer::sync(answers.answerFor(metaId, answer))));
  }

  // Waits until the fast queue has ended every send queued on it before: a command message
  // (never stored) goes through it, and its pool entry goes only at the very end of its send.
  void waitForFastQueue() {
    RecordingCallback recorded;
    const auto marker = QVMessage::createSendMessage(
        kUser, "bob", std::make_shared<QVCmdMessageBody>("marker"), QVMessage::CHAT);
    const std::string id = marker->msgId();
    sendAndWait(recorded, marker);
    ASSERT_TRUE(eventually([&] { return chat->findMessage(id) == nullptr; }));
  }
  // Every write of the sends so far reaches the file, and nothing writes any more: the fast
  // queue is through, the user logged out, and the logout has waited for the conversations'
  // writes. Rows are read beside the store only then: a read while the store writes could
  // make that write fail.
  void settle() {
    waitForFastQueue();
    session->logout();
    chat->onDestroy();
  }
  long long rowsWithId(const std::string& msgId) {
    return file().queryInt("SELECT count(*) FROM message WHERE msgid = '" + msgId + "'");
  }
  long long rowStatus(const std::string& msgId) {
    return file().queryInt("SELECT status FROM message WHERE msgid = '" + msgId + "'");
  }

  ServerAnswers answers;

 private:
  // Shared with the rule, which may outlive the test: the server's thread reads frames until
  // the server goes.
  const std::shared_ptr<std::atomic<unsigned long long>> mHeldMeta =
      std::make_shared<std::atomic<unsigned long long>>(0);
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_CHAT_SENDFIXTURE_H
