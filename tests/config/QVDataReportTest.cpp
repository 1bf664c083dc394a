// The usage reporter's queue: sampling, batches of 20, the flush triggers, the queue limits,
// the rate guard, and what a failing monitoring server leads to.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "DataReportFixture.h"

namespace quorvex {
namespace test {
namespace {

// Feeds events to the reporter and compares what stays in its queue with what the fake monitoring
// server received, following each event by its message id. Server answers and the flush delay are
// set before the start. After that a test reports events, waits for the uploads and then for the
// reporter, because a request reaches the server before the reporter has dealt with its answer.
// The clock moves only when a test moves it, so events reported in a row share one instant.
// Starting with an empty network type keeps everything queued.
class QVDataReportTest : public DataReportFixture {};

TEST_F(QVDataReportTest, NineteenEventsWaitAndTheTwentiethUploadsOneBatchOfTwenty) {
  startSampled();
  reportMessages(1, 19);
  waitForReporter();
  EXPECT_TRUE(uploads().empty());
  EXPECT_EQ(queuedIds(), ids(1, 19));

  reportMessage("m20");
  ASSERT_TRUE(waitForUploads(1));
  waitForReporter();
  const auto sent = uploads();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].target, kTracesPath);
  EXPECT_GE(sent[0].indexOfHeaderLine("Content-Type:application/json"), 0);
  EXPECT_EQ(messageIdsOf(sent[0]), ids(1, 20));
  EXPECT_TRUE(reporter->queuedEvents().empty());
}

// An error event closes its batch wherever it stands: four events leave here, far short of 20. The
// ordinary ones ahead of it go along, so the order is kept.
TEST_F(QVDataReportTest, AnErrorEventLeavesAtOnceWithTheEventsBeforeIt) {
  startSampled();
  reportMessages(1, 3);
  reportMessage("e4", 500);
  ASSERT_TRUE(waitForUploads(1));
  waitForReporter();
  const auto sent = uploads();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(messageIdsOf(sent[0]), (std::vector<std::string>{"m1", "m2", "m3", "e4"}));
  EXPECT_TRUE(reporter->queuedEvents().empty());
}

TEST_F(QVDataReportTest, TheUploadStartsWithTheClientsFactsInTheirOrder) {
  startSampled();
  clock += 250;
  reporter->reportWithMsyncUserEvent(120, 0, "login \"refused\"");
  ASSERT_TRUE(waitForUploads(1));
  // Compared as text, so key order and escaping count. "ts" is the moment the operation began: now
  // minus the 120 spent, which is 130 after the start since the clock moved by 250. Code 0 is an
  // error for a login.
  const std::string expected =
      "{\"uid\":\"alice\",\"sdk_version\":\"3.2.0\",\"os_version\":\"linux-6.1\","
      "\"network\":\"wifi\",\"events\":[{\"event_name\":\"msync-login\",\"ts\":" +
      std::to_string(clock.load() - 120) +
      ",\"spend_time\":120,\"event_type\":\"error\",\"result_code\":0,"
      "\"result_desc\":\"login \\\"refused\\\"\",\"event_info\":{}}]}";
  EXPECT_EQ(uploads()[0].body, expected);
}

// What counts as success depends on the kind: 0 for roster and message events, 200 for login,
// connection and REST. The same 0 is therefore "stats" for a roster event and "error" for a login.
TEST_F(QVDataReportTest, EachReportKindDecidesItsErrorFlagByItsCode) {
  startSampled("");  // no network: everything stays queued
  reporter->reportWithMsyncRosterEvent(QVReportEvent::ROSTER_ACCEPT, 1, 0, "");
  reporter->reportWithMsyncRosterEvent(QVReportEvent::ROSTER_BAN, 1, 208, "");
  reporter->reportWithMsyncUserEvent(1, 200, "");
  reporter->reportWithMsyncUserEvent(1, 0, "");
  reporter->reportWithMsynConnEvent(1, 200, "", "dev-1");
  reporter->reportWithMsynConnEvent(1, -1, "conn_im_fail", "dev-1");
  reporter->reportWithMsyncMessageEvent(1, 0, "", "m1");
  reporter->reportWithMsyncMessageEvent(1, 1, "", "m2");
  reporter->reportWithRestEvent(1, 200, "", "GET", "/a");
  reporter->reportWithRestEvent(1, 404, "", "GET", "/b");
  const struct {
    const char* name;
    const char* kind;
    int code;
  } expected[] = {{"msync-roster", "stats", 0},     {"msync-roster", "error", 208},
                  {"msync-login", "stats", 200},    {"msync-login", "error", 0},
                  {"msync-conn-im", "stats", 200},  {"msync-conn-im", "error", -1},
                  {"msync-message", "stats", 0},    {"msync-message", "error", 1},
                  {"rest", "stats", 200},           {"rest", "error", 404}};
  // The table follows the order of the calls above and is matched by index, so a new call needs
  // its row at the same place.
  const auto queued = reporter->queuedEvents();
  ASSERT_EQ(queued.size(), 10u);
  for (size_t i = 0; i < queued.size(); ++i) {
    EXPECT_EQ(queued[i].eventName, expected[i].name) << i;
    EXPECT_EQ(queued[i].eventType, expected[i].kind) << i;
    EXPECT_EQ(queued[i].resultCode, expected[i].code) << i;
  }
  EXPECT_EQ(queued[0].info.at("op_type"), "ACCEPTT");
  EXPECT_EQ(queued[1].info.at("op_type"), "BAN");
  EXPECT_EQ(queued[4].info.at("device_id"), "dev-1");
  EXPECT_EQ(queued[8].info.at("req_url"), "/a");
  EXPECT_TRUE(uploads().empty());
}

TEST_F(QVDataReportTest, AUserOutsideTheSampleOrReportingOffRecordsNothing) {
  // Both event rates are full, so only the uid rate of 0 can keep the events out.
  const std::string unsampled =
      "{\"enableServer\":true,\"samplingRateOfUid\":0,\"samplingRateOfStatisticEvent\":1,"
      "\"samplingRateOfExceptionalEvent\":1}";
  const std::string off = "{\"enableServer\":false}";
  for (const std::string& strategy : {unsampled, off}) {
    reporter->stop();
    writeCache(strategy, 100);
    reporter->setConfigManage(manager);
    waitForReporter();
    reporter->setSysProperty({"alice", "", "", ""});
    reporter->setNetworkType("wifi");
    // A login with code 0 is an error event and the roster one below is ordinary. Neither kind
    // gets past an unsampled user or a switched-off reporter.
    reporter->reportWithMsyncUserEvent(1, 0, "");
    reporter->reportWithMsyncRosterEvent(QVReportEvent::ROSTER_ADD, 1, 0, "");
    EXPECT_TRUE(reporter->queuedEvents().empty()) << strategy;
  }
  // The missing log lines show that the calls return before their own logging, not merely that the
  // queue ends up empty.
  EXPECT_FALSE(log.contains("reportWithMsyncUserEvent()"));
  EXPECT_FALSE(log.contains("reportWithMsyncRosterEvent()"));
}

TEST_F(QVDataReportTest, FortyFiveEventsWithinOneSecondRaiseTheIntegrationErrorAndStopReporting) {
  startSampled();
  reportMessages(1, 44);
  // 999 ms keep the 45th event in the window the first one opened. At 1000 ms a new window would
  // begin and the guard would stay quiet.
  clock += 999;
  reportMessage("m45");
  ASSERT_TRUE(waitForUploads(3));
  waitForReporter();
  const auto sent = uploads();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(messageIdsOf(sent[0]), ids(1, 20));
  EXPECT_EQ(messageIdsOf(sent[1]), ids(21, 40));
  // After two full batches m41 to m45 are left. The guard appends its own event, and as that is an
  // error it closes this batch of six at once.
  std::vector<std::string> last = ids(41, 45);
  last.push_back("integration-sdk-error");
  EXPECT_EQ(messageIdsOf(sent[2]), last);
  const rapidjson::Document document = parsed(sent[2].body);
  const auto& raised = document["events"][5];
  EXPECT_STREQ(raised["event_type"].GetString(), "error");
  EXPECT_EQ(raised["result_code"].GetInt(), 400);
  EXPECT_STREQ(raised["result_desc"].GetString(), "integration-sdk-error");
  EXPECT_EQ(raised["spend_time"].GetInt(), 0);
  EXPECT_TRUE(log.contains("event rate too fast, integration sdk error !"));

  EXPECT_FALSE(reporter->enableServer());
  // The guard also sets the error rate to -1, and neither the ordinary m46 nor the error e47 is
  // recorded any more.
  EXPECT_EQ(reporter->samplingRateOfExceptionalEvent(), -1.0);
  reportMessage("m46");
  reportMessage("e47", 1);
  EXPECT_TRUE(reporter->queuedEvents().empty());
}

TEST_F(QVDataReportTest, FortyFiveEventsSpreadOverASecondOpenANewWindow) {
  startSampled();
  reportMessages(1, 44);
  // A full 1000 ms since the first event starts the count afresh. m45 to m60 are 16 events in the
  // new window, well below 45, and all 60 leave as three batches of 20.
  clock += 1000;
  reportMessage("m45");
  reportMessages(46, 60);
  ASSERT_TRUE(waitForUploads(3));
  waitForReporter();
  EXPECT_EQ(uploads().size(), 3u);
  EXPECT_TRUE(reporter->enableServer());
  EXPECT_FALSE(log.contains("event rate too fast"));
}

TEST_F(QVDataReportTest, BeyondOneThousandWaitingEventsTheNextIsDropped) {
  startSampled("");  // no network: nothing leaves, and the rate guard does not count
  reportMessages(1, 1001);
  // The limit is checked against the events already waiting and must be exceeded: with 1000
  // waiting one more is let in, with 1001 the next is dropped.
  EXPECT_EQ(reporter->queuedEvents().size(), 1001u);
  reportMessage("m1002");
  EXPECT_EQ(reporter->queuedEvents().size(), 1001u);
  EXPECT_TRUE(log.contains("too manay cached events ! eventCount : 1001"));
}

TEST_F(QVDataReportTest, WithoutAMonitoringAddressTheTwentiethEventIsDropped) {
  writeCache(kFullStrategy, 100);
  reporter->setConfigManage(manager);  // no server list is loaded
  waitForReporter();
  reporter->setSysProperty({"alice", "", "", ""});
  reportMessages(1, 20);
  // The first 19 need no address because nothing is sent yet. The twentieth would complete a batch
  // that has nowhere to go, so it is the one given up and the others stay.
  EXPECT_EQ(queuedIds(), ids(1, 19));
  EXPECT_TRUE(log.contains("service url is empty ! "));
}

TEST_F(QVDataReportTest, AnEventMoreThanFifteenSecondsAfterThePreviousSchedulesAFlush) {
  startSampled();
  reportMessage("m1");
  // A gap of exactly 15000 ms is not yet "more than fifteen seconds", so m2 just waits. The 16000
  // ms before m3 are.
  clock += 15000;
  reportMessage("m2");
  waitForReporter();
  EXPECT_FALSE(log.contains("startDelayExecuteTask()"));
  EXPECT_TRUE(uploads().empty());

  clock += 16000;
  reportMessage("m3");
  EXPECT_TRUE(log.contains("startDelayExecuteTask()"));
  ASSERT_TRUE(waitForUploads(1));
  // The timed flush also takes a partial batch, here three events.
  EXPECT_EQ(messageIdsOf(uploads()[0]), ids(1, 3));
  EXPECT_TRUE(log.contains("delay to reconnect"));
}

TEST_F(QVDataReportTest, AFlushWithoutDelayKeepsTheLastPartialBatchInOrder) {
  startSampled("");
  reportMessages(1, 3);
  reportMessage("e4", 1);
  reportMessages(5, 6);
  // The queue is m1, m2, m3, e4, m5, m6. e4 ends a batch that may leave, while m5 and m6 form
  // neither a full batch nor one closed by an error, so they stay.
  reporter->setNetworkType("wifi");  // flushes: the error event closes the first batch
  ASSERT_TRUE(waitForUploads(1));
  waitForReporter();
  ASSERT_EQ(uploads().size(), 1u);
  EXPECT_EQ(messageIdsOf(uploads()[0]), (std::vector<std::string>{"m1", "m2", "m3", "e4"}));
  EXPECT_EQ(queuedIds(), ids(5, 6));

  reporter->startExecuteTask(false);
  waitForReporter();
  EXPECT_EQ(uploads().size(), 1u);
  EXPECT_EQ(queuedIds(), ids(5, 6));
  // The argument decides about the remainder: with false a partial batch is left waiting, with
  // true it is sent too.
  reporter->startExecuteTask(true);
  ASSERT_TRUE(waitForUploads(2));
  EXPECT_EQ(messageIdsOf(uploads()[1]), ids(5, 6));
}

TEST_F(QVDataReportTest, OnlyAChangeToAnotherNetworkKindFlushes) {
  startSampled();
  reportMessage("m1");
  // Counts immediate flushes over the whole log, including those from the start, so only the
  // difference from `before` says anything.
  const auto flushes = [this] {
    size_t count = 0;
    for (const std::string& text : log.texts()) {
      count += text == "startExecuteTask() delaytask : 0" ? 1 : 0;
    }
    return count;
  };
  const size_t before = flushes();
  reporter->setNetworkType("wifi");
  EXPECT_EQ(flushes(), before);
  reporter->setNetworkType("mobile");
  EXPECT_EQ(flushes(), before + 1);
  // A lone ordinary event is a partial batch: it waits on, now under the new kind.
  EXPECT_EQ(queuedIds(), ids(1, 1));
  reporter->startExecuteTask(true);
  ASSERT_TRUE(waitForUploads(1));
  // The network kind is read when the upload is built, not when the event is recorded: m1 was
  // reported under "wifi" and leaves marked "mobile".
  EXPECT_NE(uploads()[0].body.find("\"network\":\"mobile\""), std::string::npos);
}

TEST_F(QVDataReportTest, LogoutUploadsEverythingWaitingInBatchesAndEmptiesTheQueue) {
  startSampled("");
  reportMessages(1, 25);
  reporter->setNetworkType("wifi");  // the first 20 leave, 5 wait
  ASSERT_TRUE(waitForUploads(1));
  reportMessages(26, 30);
  // The flush must come before the reset. It takes the ten waiting events, 21 to 30, which the
  // other order would throw away unsent.
  reporter->startExecuteTask(true);
  reporter->resetEventQueue();
  ASSERT_TRUE(waitForUploads(2));
  EXPECT_EQ(messageIdsOf(uploads()[1]), ids(21, 30));
  EXPECT_TRUE(reporter->queuedEvents().empty());
}

// --- A failing monitoring server ---

TEST_F(QVDataReportTest, AFailedUploadKeepsItsEventsAndHoldsFurtherFlushesBack) {
  reporter->setFlushDelay(60000);  // the retry lies beyond the test
  monitor.answer("POST", kTracesPath, FakeHttpAnswer::withStatus(500));
  startSampled();
  reportMessage("e1", 1);
  ASSERT_TRUE(waitForUploads(1));
  // The event returns to the queue only after the reporter has handled the 500, which is later
  // than the request's arrival at the server, hence the polling.
  ASSERT_TRUE(eventually([&] { return queuedIds().size() == 1; }));
  const std::string sentJson = uploads()[0].body;
  EXPECT_TRUE(log.contains("datareport request data not correct code : 500  datajson : " +
                           sentJson));

  // Error events and full batches would flush at once; while the upload is held back they
  // wait, and the returned event keeps its place before them.
  reportMessages(2, 11, 1);
  // With e1 back in the queue, 10 error and 24 ordinary events make 35. That is more than a batch
  // of 20 but below the 45 that would set off the rate guard.
  reportMessages(12, 35);
  waitForReporter();
  EXPECT_EQ(uploads().size(), 1u);
  std::vector<std::string> expected = {"e1"};
  for (int i = 2; i <= 11; ++i) expected.push_back("m" + std::to_string(i));
  for (const std::string& id : ids(12, 35)) expected.push_back(id);
  EXPECT_EQ(queuedIds(), expected);
  // A failed upload delays reporting but does not switch it off.
  EXPECT_TRUE(reporter->enableServer());
}

TEST_F(QVDataReportTest, ReturnedEventsDoNotCountTowardsTheRateGuard) {
  reporter->setFlushDelay(60000);
  monitor.answer("POST", kTracesPath, FakeHttpAnswer::withStatus(503));
  startSampled();
  reportMessages(1, 40);  // two batches, both fail: 40 events come back
  ASSERT_TRUE(waitForUploads(1));
  ASSERT_TRUE(eventually([&] { return queuedIds().size() == 40; }));
  // The clock has not moved, so all of this falls in one window. If the 40 returned events were
  // counted again, the total would be 84 and the guard would have fired.
  reportMessages(41, 44);  // 44 admitted in this second: the guard has not fired
  waitForReporter();
  EXPECT_TRUE(reporter->enableServer());
  EXPECT_FALSE(log.contains("event rate too fast"));
  EXPECT_EQ(queuedIds(), ids(1, 44));
  // The second batch of the failed flush was not sent: the first failure held it back.
  EXPECT_EQ(uploads().size(), 1u);
}

TEST_F(QVDataReportTest, AHeldBackUploadIsRetriedOnceTheBackOffHasPassed) {
  // The answers are used in turn: the first upload fails, the retry succeeds.
  monitor.answer("POST", kTracesPath,
                 {FakeHttpAnswer::withStatus(500), FakeHttpAnswer::ok("{}", "application/json")});
  startSampled();
  // Taken before the event is reported, so the span covers the whole back-off. Only the lower
  // bound is checked, as a busy machine may take longer.
  const auto began = std::chrono::steady_clock::now();
  reportMessage("e1", 1);
  ASSERT_TRUE(waitForUploads(2));
  EXPECT_GE(std::chrono::steady_clock::now() - began,
            std::chrono::milliseconds(kTestFlushDelayMs));
  waitForReporter();
  EXPECT_EQ(messageIdsOf(uploads()[1]), std::vector<std::string>{"e1"});
  EXPECT_TRUE(reporter->queuedEvents().empty());
}

TEST_F(QVDataReportTest, AServerThatKeepsFailingIsAskedAgainAtGrowingIntervals) {
  monitor.answer("POST", kTracesPath, FakeHttpAnswer::withStatus(500));
  startSampled();
  const auto began = std::chrono::steady_clock::now();
  reportMessage("e1", 1);
  // The retries wait 50, 100 and 200 ms: the fourth request comes 350 ms after the first at
  // the earliest.
  ASSERT_TRUE(waitForUploads(4));
  EXPECT_GE(std::chrono::steady_clock::now() - began,
            std::chrono::milliseconds(7 * kTestFlushDelayMs));
  // Each retry carries e1 exactly once: returning it to the queue neither loses nor doubles it.
  for (const FakeHttpRecord& upload : uploads()) {
    EXPECT_EQ(messageIdsOf(upload), std::vector<std::string>{"e1"});
  }
  EXPECT_TRUE(reporter->enableServer());
}

}  // namespace
}  // namespace test
}  // namespace quorvex
