// How the fake message server answers the metas a client delivers, decided by the test for
// each meta: at once with a status, a reason, a server id and a server time of the test's
// choosing, or not at all. The answers are built with the generated classes alone.
//
//   ServerAnswers answers;
//   server.setDefaultScript(answers.script());
//   answers.setRule([](const pb::Meta&, int) {
//     ServerAnswers::Answer answer;
//     answer.errorCode = 1;
//     answer.reason = "blocked";
//     return answer;
//   });
//
// Frames of other kinds (login, unread, queues) get the default script's answers. The rule
// runs on the fake server's thread with the server's lock held: it must not call the
// server. Safe from any thread.
#ifndef QUORVEX_TESTS_CHAT_SERVERANSWERS_H
#define QUORVEX_TESTS_CHAT_SERVERANSWERS_H

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "FakeFrameCodec.h"
#include "FakeServerConnection.h"
#include "FakeServerScript.h"
#include "msync.pb.h"

namespace quorvex {
namespace test {

class ServerAnswers {
 public:
  struct Answer {
    bool withhold = false;
    int errorCode = 0;
    bool withReason = false;
    std::string reason;
    // 0: a number of the server's own, counting up from 9000000.
    unsigned long long serverId = 0;
    // Below 0: a fixed time of the server's; 0 is sent as 0.
    long long serverTime = -1;
  };
  // `uploads` counts the metas delivered before this one, over every connection.
  using Rule = std::function<Answer(const pb::Meta& meta, int uploads)>;

  static constexpr long long kServerTime = 1700000000123LL;

  static Answer withReason(int errorCode, const std::string& reason) {
    Answer answer;
    answer.errorCode = errorCode;
    answer.withReason = true;
    answer.reason = reason;
    return answer;
  }
  static Answer withheld() {
    Answer answer;
    answer.withhold = true;
    return answer;
  }

  ServerAnswers() : mState(std::make_shared<State>()) {}

  void setRule(Rule rule) {
    std::lock_guard<std::mutex> lock(mState->mutex);
    mState->rule = std::move(rule);
  }

  // A script that answers delivered metas by the rule (every one acknowledged at once with
  // status 0 until a rule is set) and everything else as the default script does. It may
  // outlive this object: the server's thread reads frames until the server goes.
  ConnectionScript script() {
    ConnectionScript script;
    std::shared_ptr<State> state = mState;
    script.inspect([state](FakeServerConnection& connection, const ReceivedFrame& frame) {
      if (!frame.isMetaUpload()) return false;
      const pb::Meta& meta = frame.sync->meta();
      const Answer answer = state->decide(meta);
      if (!answer.withhold) connection.send(answer::sync(state->answerFor(meta.id(), answer)), frame);
      return true;
    });
    return script;
  }

  // The answer the rule's Answer stands for, to push by hand.
  pb::CommSyncDL answerFor(unsigned long long metaId, const Answer& answer) {
    return mState->answerFor(metaId, answer);
  }

 private:
  struct State {
    Answer decide(const pb::Meta& meta) {
      std::lock_guard<std::mutex> lock(mutex);
      const int count = uploads++;
      return rule ? rule(meta, count) : Answer();
    }
    pb::CommSyncDL answerFor(unsigned long long metaId, const Answer& answer) {
      pb::CommSyncDL dl;
      dl.set_meta_id(metaId);
      dl.set_server_id(answer.serverId != 0 ? answer.serverId : nextServerId());
      dl.set_timestamp(answer.serverTime < 0
                           ? kServerTime
                           : static_cast<unsigned long long>(answer.serverTime));
      pb::Status* status = dl.mutable_status();
      status->set_error_code(static_cast<pb::Status_ErrorCode>(answer.errorCode));
      if (answer.withReason) status->set_reason(answer.reason);
      return dl;
    }
    unsigned long long nextServerId() {
      std::lock_guard<std::mutex> lock(mutex);
      return ++serverId;
    }

    std::mutex mutex;
    Rule rule;
    int uploads = 0;
    unsigned long long serverId = 9000000;
  };

  std::shared_ptr<State> mState;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_CHAT_SERVERANSWERS_H
