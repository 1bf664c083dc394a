// The usage reporter's sampling strategy: the request to the monitoring server, the answers
// it applies, the cache file "reportConfig.json" with its validity, and the debug switch.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "DataReportFixture.h"
#include "QVPathUtil.h"

namespace quorvex {
namespace test {
namespace {

// The server's example, wrapped in "data" as the monitoring server sends it.
const char* const kExampleStrategy =
    "{\"enableServer\":true,\"samplingRateOfUid\":5000,\"samplingRateOfStatisticEvent\":0.5,"
    "\"samplingRateOfExceptionalEvent\":1}";

// Puts the reporter's strategy handling to the test with a fake monitoring server and a cache file
// in the work folder. A test first sets the server's answer or the cache text, then starts the
// reporter, and at the end reads back the rates, the recorded requests and the file. The answer or
// cache has to be in place before the start, because the start already reads the one and may fetch
// the other. Time is the fixture's clock, so cache ages are exact to the second.
class QVDataReportStrategyTest : public DataReportFixture {
 protected:
  void answerStrategy(const FakeHttpAnswer& answer) {
    monitor.answer("GET", kStrategyPath, answer);
  }
  // The strategy sits in "data" as a JSON string, not as a nested object, so the reporter has to
  // parse twice: the outer answer, then the text inside it.
  static FakeHttpAnswer wrapped(const std::string& strategy) {
    return FakeHttpAnswer::ok("{\"code\":200,\"data\":" + jsonString(strategy) + "}",
                              "application/json");
  }
  // A new start of the client: a fresh reporter state over the same work folder.
  void restart() {
    reporter->stop();
    // The clock comes before setConfigManage(), because that call loads the cache and judges its
    // validity by the time.
    reporter->setClock([this] { return clock.load(); });
    reporter->setConfigManage(manager);
    waitForReporter();
  }
};

TEST_F(QVDataReportStrategyTest, WithoutACacheTheStrategyIsFetchedAndCached) {
  answerStrategy(wrapped(kExampleStrategy));
  start();
  EXPECT_TRUE(log.contains("no exist localconfigpath: " + cachePath()));
  EXPECT_TRUE(log.contains("set temporary sampling rate"));
  EXPECT_TRUE(log.contains("url is invalid"));  // no server list yet; the list brings the fetch

  const auto requests = strategyRequests();
  // One request, although two fetches were tried: the first had no address and never reached the
  // server.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  // The '#' of "org#app" must go out as %23. Unencoded it would begin the URL's fragment and cut
  // off the version.
  EXPECT_EQ(requests[0].query, "appkey=org%23app&version=3.2.0");
  EXPECT_FALSE(reporter->needFetchConfig());
  EXPECT_TRUE(reporter->enableServer());
  EXPECT_EQ(reporter->samplingRateOfUid(), 5000);
  // The reporter holds event rates at ten times the server's figure, 0.5 as 5.0 and 1 as 10.0,
  // while the uid rate is taken as it is.
  EXPECT_DOUBLE_EQ(reporter->samplingRateOfStatisticEvent(), 5.0);
  EXPECT_DOUBLE_EQ(reporter->samplingRateOfExceptionalEvent(), 10.0);
  // The file keeps the server's own text with 0.5 and 1, not the scaled rates, since scaling is
  // applied again whenever the cache is loaded.
  EXPECT_EQ(TempDir::readFile(cachePath()), cacheText(kExampleStrategy, nowSeconds()));
  EXPECT_EQ(reporter->localConfig(), cacheText(kExampleStrategy, nowSeconds()));
}

TEST_F(QVDataReportStrategyTest, TheQueryValuesAreEncoded) {
  configs->setSdkVersion("3.2.0 beta&x=1#y");
  answerStrategy(wrapped(kExampleStrategy));
  start();
  const auto requests = strategyRequests();
  ASSERT_EQ(requests.size(), 1u);
  // A raw '&' in the version would start a further parameter, so space, '&', '=' and '#' are all
  // escaped.
  EXPECT_EQ(requests[0].query, "appkey=org%23app&version=3.2.0%20beta%26x%3D1%23y");
}

TEST_F(QVDataReportStrategyTest, TheMonitoringAddressesFollowTheApplicationKey) {
  start();
  const std::string base = monitor.baseUrl() + "/api/v1";
  EXPECT_EQ(reporter->getBaseServerUrl(), base);
  // The same key serves in two forms: escaped as one query value here, split at '#' into the path
  // segments "org" and "app" for the reports. The extra text is appended unchanged.
  EXPECT_EQ(reporter->getServiceUrl(QVDataReport::CONFIG_URL, "&version=1"),
            base + "/sdk/config?appkey=org%23app&version=1");
  EXPECT_EQ(reporter->getServiceUrl(QVDataReport::REPORT_URL, ""),
            base + "/report/org/app/traces");
}

TEST_F(QVDataReportStrategyTest, AFreshCacheIsAppliedWithoutARequest) {
  writeCache(kExampleStrategy, 100, 86400);
  start();
  EXPECT_TRUE(strategyRequests().empty());
  EXPECT_FALSE(reporter->needFetchConfig());
  EXPECT_TRUE(reporter->enableServer());
  EXPECT_EQ(reporter->samplingRateOfUid(), 5000);
  EXPECT_DOUBLE_EQ(reporter->samplingRateOfStatisticEvent(), 5.0);
}

// The first case sits on the boundary: fetched 3600 s ago with a validity of 3600 s, nothing is
// left and the cache already counts as stale. The others hold no usable strategy, whatever their
// age.
TEST_F(QVDataReportStrategyTest, AStaleOrEmptyCacheIsFetchedAgain) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"validity passed", cacheText(kExampleStrategy, nowSeconds() - 3600, 3600)},
      {"no strategy", cacheText("", nowSeconds() - 100)},
      {"empty file", ""},
      {"not JSON", "samplingTime"},
  };
  answerStrategy(wrapped(kExampleStrategy));
  for (const auto& c : cases) {
    reporter->stop();
    monitor.clearRequests();
    // The round before left a freshly fetched cache here. Unless it is overwritten, this start
    // would be satisfied by it and send no request.
    TempDir::writeFile(cachePath(), c.text);
    start();
    EXPECT_EQ(strategyRequests().size(), 1u) << c.what;
    EXPECT_EQ(reporter->samplingRateOfUid(), 5000) << c.what;
  }
}

// Reading just the first line would yield "{", which is not JSON, and so lead to a fetch.
TEST_F(QVDataReportStrategyTest, TheCacheFileIsReadWhole) {
  const std::string spaced =
      "{\n  \"samplingTime\": " + std::to_string(nowSeconds() - 100) +
      ",\n  \"strategyConfig\": \"{\\\"enableServer\\\": true, \\\"samplingRateOfUid\\\": 7000}\""
      ",\n  \"samplingInterval\": 86400\n}\n";
  TempDir::writeFile(cachePath(), spaced);
  start();
  EXPECT_TRUE(strategyRequests().empty());
  EXPECT_TRUE(reporter->enableServer());
  EXPECT_EQ(reporter->samplingRateOfUid(), 7000);
  EXPECT_EQ(reporter->localConfig(), spaced);
}

TEST_F(QVDataReportStrategyTest, EventsWaitWhileAStrategyIsFetched) {
  // The answer comes only when the server stops: the fetch is under way meanwhile.
  answerStrategy(wrapped(kExampleStrategy).delayed(std::chrono::minutes(5)));
  // With the server list loaded first, the fetch has an address at once and is already waiting at
  // the server when the events come.
  loadMonitor();
  reporter->setConfigManage(manager);  // no cache: full sampling until the answer
  ASSERT_TRUE(monitor.waitForRequests(1, kTaskWait));
  reporter->setSysProperty({"alice", "", "", ""});
  reporter->setNetworkType("wifi");
  reportMessages(1, 5, 1);  // error events, which would otherwise flush at once
  EXPECT_EQ(queuedIds(), ids(1, 5));
  EXPECT_TRUE(reporter->enableServer());

  // Events 6 to 20 fill a batch of 20 while the fetch is still open. Reporting then goes off but
  // the queue is kept. All 20 ids are there, so the switch comes with the twentieth: an earlier
  // one would have turned the rest away.
  reportMessages(6, 20);
  EXPECT_TRUE(log.contains("report config params needs to be update ! fetchConfig : 1"));
  EXPECT_FALSE(reporter->enableServer());
  EXPECT_EQ(queuedIds(), ids(1, 20));
  EXPECT_TRUE(uploads().empty());
  monitor.stop();
}

TEST_F(QVDataReportStrategyTest, AStrategyThatSwitchesReportingOffEmptiesTheQueue) {
  answerStrategy(wrapped("{\"enableServer\":false}"));
  // No server list yet, so provisional full sampling lets the three events in. loadMonitor() below
  // brings the fetch whose answer throws them out.
  reporter->setConfigManage(manager);
  waitForReporter();
  reporter->setSysProperty({"alice", "", "", ""});
  reportMessages(1, 3);
  ASSERT_EQ(queuedIds().size(), 3u);
  loadMonitor();
  waitForReporter();
  EXPECT_EQ(strategyRequests().size(), 1u);
  EXPECT_FALSE(reporter->enableServer());
  EXPECT_TRUE(reporter->queuedEvents().empty());
}

// A 200 answer settles the fetch whatever it holds: even "<html>" is cached, leaves reporting off
// and is not asked for again. With an empty "data" the outer object is applied but nothing is
// cached.
TEST_F(QVDataReportStrategyTest, AnswersAreAppliedByTheirShape) {
  const struct {
    const char* what;
    std::string body;
    bool enabled;
    int uidRate;
    bool cached;
  } cases[] = {
      {"plain strategy", kExampleStrategy, true, 5000, true},
      {"empty data: the outer object",
       "{\"data\":\"\",\"enableServer\":true,\"samplingRateOfUid\":3000}", true, 3000, false},
      {"no enableServer", "{\"samplingRateOfUid\":3000}", false, 0, true},
      {"not JSON", "<html>", false, 0, true},
      {"data not JSON", "{\"data\":\"<html>\"}", false, 0, true},
  };
  for (const auto& c : cases) {
    reporter->stop();
    // A cache left by the previous row would be applied without a request and hide this row's
    // answer.
    QVPathUtil::removeFile(cachePath());
    monitor.clearRequests();
    answerStrategy(FakeHttpAnswer::ok(c.body, "application/json"));
    start();
    EXPECT_EQ(strategyRequests().size(), 1u) << c.what;
    EXPECT_FALSE(reporter->needFetchConfig()) << c.what;
    EXPECT_EQ(reporter->enableServer(), c.enabled) << c.what;
    if (c.enabled) {
      EXPECT_EQ(reporter->samplingRateOfUid(), c.uidRate) << c.what;
    }
    EXPECT_EQ(QVPathUtil::isFileExist(cachePath()), c.cached) << c.what;
  }
}

TEST_F(QVDataReportStrategyTest, TheCacheTakesTheValidityTheStrategyNames) {
  const std::string strategy =
      "{\"enableServer\":true,\"samplingRateOfUid\":5000,\"samplingInterval\":3600,"
      "\"continuousSamplingDuration\":600}";
  answerStrategy(wrapped(strategy));
  start();
  // The strategy's samplingInterval and continuousSamplingDuration, 3600 and 600, also become the
  // cache's own values.
  EXPECT_EQ(TempDir::readFile(cachePath()), cacheText(strategy, nowSeconds(), 3600, 600));
}

TEST_F(QVDataReportStrategyTest, AFailingServerIsAskedTwicePerRefreshAndNoMore) {
  answerStrategy(FakeHttpAnswer::withStatus(500, "busy"));
  start();
  // The first failure is followed by one more try. Unlike an unreadable 200 answer, a 500 is not
  // cached and leaves the fetch outstanding.
  EXPECT_EQ(strategyRequests().size(), 2u);
  EXPECT_TRUE(log.contains("getConfigInfo appkey : org#app version : 3.2.0 return code : 500"
                           "  response : busy"));
  EXPECT_FALSE(reporter->enableServer());
  EXPECT_TRUE(reporter->needFetchConfig());
  EXPECT_FALSE(QVPathUtil::isFileExist(cachePath()));

  // Reporting is off: events bring no request of any kind.
  reporter->setSysProperty({"alice", "", "", ""});
  reporter->setNetworkType("wifi");
  reportMessages(1, 50, 1);
  waitForReporter();
  EXPECT_EQ(monitor.requestCount(), 2u);

  // The next server list asks again, twice.
  reporter->fetchConfigInfo();
  waitForReporter();
  EXPECT_EQ(strategyRequests().size(), 4u);
}

// Each forced rate gains 10000: the statistic rate goes from 5.0 to 10005.0, and a uid rate of
// 5000 to 15000, where a second call leaves it. From a server rate of 0 the first call gives 10000
// and the second 20000.
TEST_F(QVDataReportStrategyTest, TheDebugSwitchForcesEveryDrawAndAddsOnlyOnce) {
  const struct {
    int serverUidRate;
    int afterFirst;
    int afterSecond;
  } cases[] = {{5000, 15000, 15000}, {0, 10000, 20000}};
  for (const auto& c : cases) {
    reporter->stop();
    writeCache("{\"enableServer\":true,\"samplingRateOfUid\":" + std::to_string(c.serverUidRate) +
                   ",\"samplingRateOfStatisticEvent\":0.5,\"samplingRateOfExceptionalEvent\":1}",
               100);
    start();
    reporter->setEnableServer(true);
    EXPECT_EQ(reporter->samplingRateOfUid(), c.afterFirst) << c.serverUidRate;
    EXPECT_DOUBLE_EQ(reporter->samplingRateOfStatisticEvent(), 10005.0) << c.serverUidRate;
    EXPECT_TRUE(reporter->accountSampled());
    reporter->setEnableServer(true);
    EXPECT_EQ(reporter->samplingRateOfUid(), c.afterSecond) << c.serverUidRate;
  }
}

TEST_F(QVDataReportStrategyTest, TheDebugSwitchRewritesTheCacheWithTheServersOwnRates) {
  const std::string strategy =
      "{\"enableServer\":false,\"samplingRateOfUid\":5000,\"samplingRateOfStatisticEvent\":0.5,"
      "\"samplingRateOfExceptionalEvent\":1,\"continuousSamplingDuration\":600}";
  const long long fetched = nowSeconds() - 100;
  TempDir::writeFile(cachePath(), cacheText(strategy, fetched, 86400, 600));
  start();
  EXPECT_FALSE(reporter->enableServer());

  reporter->setEnableServer(true);
  const std::string switchedOn =
      "{\"enableServer\":true,\"samplingRateOfUid\":5000,\"samplingRateOfStatisticEvent\":0.5,"
      "\"samplingRateOfExceptionalEvent\":1,\"continuousSamplingDuration\":600}";
  // Only enableServer changes inside the strategy. The fetch time stays, and the validity becomes
  // 86400 + 600 = 87000 with the duration set to 0.
  EXPECT_EQ(TempDir::readFile(cachePath()), cacheText(switchedOn, fetched, 87000, 0));

  // The next start applies the server's rates, not the forced ones of the last run.
  restart();
  EXPECT_TRUE(strategyRequests().empty());
  EXPECT_TRUE(reporter->enableServer());
  // The forcing lasts for one run. Had the raised rates been saved, the uid rate would come back
  // as 15000 instead of 5000.
  EXPECT_EQ(reporter->forcedRateOffset(), 0);
  EXPECT_EQ(reporter->samplingRateOfUid(), 5000);
  EXPECT_DOUBLE_EQ(reporter->samplingRateOfStatisticEvent(), 5.0);
  EXPECT_DOUBLE_EQ(reporter->samplingRateOfExceptionalEvent(), 10.0);
}

TEST_F(QVDataReportStrategyTest, SwitchingOffIsKeptAtTheNextStartWithinTheValidity) {
  writeCache(kFullStrategy, 100);
  start();
  ASSERT_TRUE(reporter->enableServer());
  reporter->setEnableServer(false);
  EXPECT_FALSE(reporter->enableServer());
  restart();
  EXPECT_TRUE(strategyRequests().empty());
  EXPECT_FALSE(reporter->enableServer());
  // The strategy is a string within the cache's JSON, so its quotes are escaped and the search
  // text needs the backslash.
  EXPECT_NE(TempDir::readFile(cachePath()).find("enableServer\\\":false"), std::string::npos);
}

}  // namespace
}  // namespace test
}  // namespace quorvex
