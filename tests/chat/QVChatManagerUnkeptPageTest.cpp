// Received pages the store cannot take (a full disk, an I/O error, a lock held too long): the
// server keeps the page, since its continuation never leaves; the queue is asked for again
// once the wait has passed, for as long as the store refuses, without a busy receive loop;
// and once the store takes the page, every message is in the file once, announced once and
// acknowledged once, and what the first delivery announced already is not announced again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ChatClient.h"
#include "QVChatConfigs.h"
#include "ReceiveFixture.h"
#include "Waiting.h"

namespace quorvex {
namespace test {
namespace {

class QVChatManagerUnkeptPageTest : public ReceiveFixture {
 protected:
  static constexpr std::chrono::milliseconds kWait{100};
  static constexpr const char* kStoreFailure = "QVChatManager::storeBatch: ";

  void SetUp() override {
    ReceiveFixture::SetUp();
    session->getChatClient()->setPageRetryDelay(kWait);
  }

  // Every new message row is refused by the file itself, as by a full disk, until
  // takeInserts(); the store is idle whenever either runs.
  void refuseInserts() {
    file().exec(
        "CREATE TRIGGER refuse_inserts BEFORE INSERT ON message "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
  }
  void takeInserts() { file().exec("DROP TRIGGER refuse_inserts;"); }

  static pb::JID inbox() { return wire::jid(kUser); }
  std::size_t queueRequests() const {
    std::size_t requests = 0;
    for (const ReceivedFrame& frame : server.frames()) requests += frame.isQueueRequest() ? 1 : 0;
    return requests;
  }
  std::size_t kept() const { return server.keptMessageCount(kUser, kUser); }

  // How often the client acknowledged the delivery of each of these ids.
  std::map<std::string, int> deliveryAcksOf(const std::vector<std::string>& ids) const {
    std::map<std::string, int> times;
    for (const SentMeta& ack : waitForSent(pb::MessageBody::DELIVER_ACK, 0)) {
      const std::string id = std::to_string(ack.body.ack_message_id());
      if (std::find(ids.begin(), ids.end(), id) != ids.end()) ++times[id];
    }
    return times;
  }
  // How often each id was in an event of the kind.
  static std::map<std::string, int> announced(const std::vector<ChatEvent>& seen,
                                              const std::string& kind) {
    std::map<std::string, int> times;
    for (const ChatEvent& event : seen) {
      if (event.kind != kind) continue;
      for (const std::string& id : event.ids()) ++times[id];
    }
    return times;
  }
};

TEST_F(QVChatManagerUnkeptPageTest, APageTheStoreRefusesComesAgainUntilEachMessageIsStoredOnce) {
  configs->setRequireDeliveryAck(true);
  storedSent("3001");
  // Pages of three: a command, bob's delivery acknowledgement of the user's 3001 and a text,
  // then three texts.
  const std::vector<pb::Meta> metas = {
      command("bob", 4001), reference(pb::MessageBody::DELIVER_ACK, "bob", 3001),
      incoming("bob", 4101), incoming("bob", 4102), incoming("bob", 4103), incoming("bob", 4104)};
  const std::vector<std::string> texts = {"4101", "4102", "4103", "4104"};
  server.keepMessages(kUser, inbox(), metas, 3);
  refuseInserts();

  const std::size_t requestsBefore = queueRequests();
  const uint64_t stepsBefore = session->receiveStepCount();
  const auto noticed = std::chrono::steady_clock::now();
  ASSERT_TRUE(server.pushNotice(userConnection(), inbox()));
  // The start and two more, each after the first page failed again.
  ASSERT_TRUE(eventually([&] { return log.count(kStoreFailure) >= 3; }));
  const auto failedThrice = std::chrono::steady_clock::now();
  const uint64_t steps = session->receiveStepCount() - stepsBefore;
  const std::size_t requests = queueRequests() - requestsBefore;

  EXPECT_EQ(kept(), metas.size()) << "a page was acknowledged";
  EXPECT_GE(requests, 3u);
  EXPECT_GE(failedThrice - noticed, kWait * 2) << "a start came before its wait";
  // No step spins while a start waits: a step ends after its 50 ms, or when a frame comes.
  const auto elapsedMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(failedThrice - noticed).count();
  EXPECT_LE(steps, static_cast<uint64_t>(elapsedMs / 50) + 4 * requests + 5) << steps;
  for (const std::string& id : texts) EXPECT_EQ(rowCount(id), 0) << id;
  EXPECT_EQ(deliveryAcksOf(texts), (std::map<std::string, int>{}))
      << "a message not stored was acknowledged";

  takeInserts();
  ASSERT_TRUE(eventually([&] { return kept() == 0; })) << kept() << " never acknowledged";
  const std::vector<ChatEvent> seen = settle();

  std::map<std::string, int> once;
  for (const std::string& id : texts) {
    EXPECT_EQ(rowCount(id), 1) << id;
    once[id] = 1;
  }
  EXPECT_EQ(announced(seen, "onReceiveMessages"), once);
  EXPECT_EQ(announced(seen, "onReceiveCmdMessages"), (std::map<std::string, int>{{"4001", 1}}));
  EXPECT_EQ(announced(seen, "onReceiveHasDeliveredAcks"),
            (std::map<std::string, int>{{"3001", 1}}));
  EXPECT_EQ(deliveryAcksOf(texts), once);
}

}  // namespace
}  // namespace test
}  // namespace quorvex
