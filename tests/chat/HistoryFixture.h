// The chat fixture for history: the fake message server answers every history request
// (a meta upload marked as roaming) with the next answer the test gave, built with the
// generated classes alone: a page of metas, a next key, the last flag, or a refusal; or it
// stays silent. Once the answers are used up, each request gets an empty last page. Every
// connection, also one made after a reconnect, answers so.
//
//   answerWith({page(texts(101, 130), 7001), page(texts(131, 140), 7002)});
//   QVError error;
//   const auto result = fetch(20, "", error);
//   EXPECT_EQ(historyRequests().size(), 2u);
#ifndef QUORVEX_TESTS_CHAT_HISTORYFIXTURE_H
#define QUORVEX_TESTS_CHAT_HISTORYFIXTURE_H

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ReceiveFixture.h"

namespace quorvex {
namespace test {

class HistoryFixture : public ReceiveFixture {
 public:
  // One answer of the server to a history request.
  struct Answer {
    std::vector<pb::Meta> metas;
    unsigned long long nextKey = 0;
    bool isLast = false;
    // Not 0: the answer's status, and nothing else.
    int status = 0;
    std::string reason;
    bool silent = false;
  };

 protected:
  using Page = QVCursorResultRaw<std::shared_ptr<QVMessage>>;

  void SetUp() override {
    ReceiveFixture::SetUp();
    std::shared_ptr<Answers> answers = mAnswers;
    const ConnectionScript script =
        ConnectionScript().inspect([answers](FakeServerConnection& connection,
                                             const ReceivedFrame& frame) {
          return answerHistory(*answers, connection, frame);
        });
    server.setDefaultScript(script);
    server.setScript(userConnection(), script);
  }

  static Answer page(std::vector<pb::Meta> metas, unsigned long long nextKey = 0,
                     bool isLast = false) {
    Answer answer;
    answer.metas = std::move(metas);
    answer.nextKey = nextKey;
    answer.isLast = isLast;
    return answer;
  }
  static Answer silence() {
    Answer answer;
    answer.silent = true;
    return answer;
  }
  static Answer refusal(int status, const std::string& reason) {
    Answer answer;
    answer.status = status;
    answer.reason = reason;
    return answer;
  }
  // Text messages from bob with the ids first to last.
  static std::vector<pb::Meta> texts(unsigned long long first, unsigned long long last) {
    std::vector<pb::Meta> metas;
    for (unsigned long long id = first; id <= last; ++id) {
      metas.push_back(incoming("bob", id, "h" + std::to_string(id)));
    }
    return metas;
  }
  static std::vector<std::string> range(unsigned long long first, unsigned long long last) {
    std::vector<std::string> ids;
    for (unsigned long long id = first; id <= last; ++id) ids.push_back(std::to_string(id));
    return ids;
  }
  static std::vector<std::string> idsOf(const Page& result) {
    std::vector<std::string> ids;
    for (const auto& message : result.result()) ids.push_back(message->msgId());
    return ids;
  }

  // The answers of the coming requests, after those given before.
  void answerWith(const std::vector<Answer>& answers) {
    std::lock_guard<std::mutex> lock(mAnswers->mutex);
    mAnswers->next.insert(mAnswers->next.end(), answers.begin(), answers.end());
  }

  Page fetch(int pageSize, const std::string& start, QVError& error,
             const std::string& conversation = "bob",
             QVConversation::QVConversationType type = QVConversation::CHAT) {
    return chat->fetchHistoryMessages(conversation, type, error, pageSize, start);
  }

  // The history requests received so far, in order.
  std::vector<pb::CommSyncUL> historyRequests() const {
    std::vector<pb::CommSyncUL> found;
    for (const ReceivedFrame& frame : server.frames()) {
      if (frame.sync && frame.sync->is_roam()) found.push_back(*frame.sync);
    }
    return found;
  }
  bool waitForHistoryRequests(
      size_t count, std::chrono::milliseconds timeout = FakeMessageServer::kDefaultWait) const {
    return server.waitUntil(
        [count](const std::vector<ReceivedFrame>& frames) {
          size_t seen = 0;
          for (const ReceivedFrame& frame : frames) {
            if (frame.sync && frame.sync->is_roam()) ++seen;
          }
          return seen >= count;
        },
        timeout);
  }
  // The answer to a request, as the server sends it.
  static Replies replyTo(const pb::CommSyncUL& request, const Answer& answer) {
    pb::CommSyncDL reply;
    reply.mutable_status()->set_error_code(static_cast<pb::Status_ErrorCode>(answer.status));
    if (!answer.reason.empty()) reply.mutable_status()->set_reason(answer.reason);
    reply.set_meta_id(request.meta().id());
    reply.set_timestamp(wire::serverTimeMs());
    if (answer.status == 0) {
      *reply.mutable_queue() = request.queue();
      for (const pb::Meta& meta : answer.metas) *reply.add_metas() = meta;
      if (answer.nextKey != 0) reply.set_next_key(answer.nextKey);
      reply.set_is_last(answer.isLast);
      reply.set_is_roam(true);
    }
    return answer::sync(reply);
  }

 private:
  // Shared with the server's scripts, which the server's thread may read until it goes.
  struct Answers {
    std::mutex mutex;
    std::deque<Answer> next;
  };

  static bool answerHistory(Answers& answers, FakeServerConnection& connection,
                            const ReceivedFrame& frame) {
    if (!frame.sync || !frame.sync->is_roam()) return false;
    Answer next;
    next.isLast = true;
    {
      std::lock_guard<std::mutex> lock(answers.mutex);
      if (!answers.next.empty()) {
        next = answers.next.front();
        answers.next.pop_front();
      }
    }
    if (!next.silent) connection.send(replyTo(*frame.sync, next), frame);
    return true;
  }

  std::shared_ptr<Answers> mAnswers = std::make_shared<Answers>();
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_CHAT_HISTORYFIXTURE_H
