// The process-wide usage reporter over a configuration manager of ours: application key
// "org#app", SDK version "3.2.0", a server list whose monitoring server is a fake HTTP server,
// the test's clock and a short flush delay. The reporter is stopped before and after every
// case, so each starts from the inert state of a new process.
#ifndef QUORVEX_TESTS_DATAREPORTFIXTURE_H
#define QUORVEX_TESTS_DATAREPORTFIXTURE_H

#include <rapidjson/document.h>

#include <chrono>
#include <string>
#include <vector>

#include "DnsManagerFixture.h"
#include "FakeHttpServer.h"
#include "QVDataReport.h"
#include "TempDir.h"
#include "Waiting.h"

namespace quorvex {
namespace test {

constexpr const char* kTracesPath = "/api/v1/report/org/app/traces";
constexpr const char* kStrategyPath = "/api/v1/sdk/config";
constexpr int kTestFlushDelayMs = 50;
constexpr std::chrono::milliseconds kTaskWait = std::chrono::seconds(20);
// Every user and every event kept.
constexpr const char* kFullStrategy =
    "{\"enableServer\":true,\"samplingRateOfUid\":10000,\"samplingRateOfStatisticEvent\":1,"
    "\"samplingRateOfExceptionalEvent\":1}";

class DataReportFixture : public DnsManagerFixture {
 protected:
  void SetUp() override {
    DnsManagerFixture::SetUp();
    configs->setAppKey("org#app");
    configs->setSdkVersion("3.2.0");
    configs->setOsVersion("linux-6.1");
    reporter = QVDataReport::get_instance();
    reporter->stop();
    reporter->setClock([this] { return clock.load(); });
    reporter->setFlushDelay(kTestFlushDelayMs);
    monitor.answer("POST", kTracesPath, FakeHttpAnswer::ok("{}", "application/json"));
  }

  void TearDown() override {
    reporter->stop();
    reporter->setClock(nullptr);
    reporter->setFlushDelay(QVDataReport::kDefaultFlushDelayMs);
  }

  std::string cachePath() const { return workPath() + "/reportConfig.json"; }

  static std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    return quoted + "\"";
  }
  // A cache file as the reporter writes it, for a strategy fetched `ageSeconds` ago.
  static std::string cacheText(const std::string& strategy, long long samplingTime,
                               int interval = 86400, int duration = 0) {
    return "{\"samplingTime\":" + std::to_string(samplingTime) +
           ",\"strategyConfig\":" + jsonString(strategy) +
           ",\"samplingInterval\":" + std::to_string(interval) +
           ",\"continuousSamplingDuration\":" + std::to_string(duration) + "}";
  }
  long long nowSeconds() const { return clock.load() / 1000; }
  void writeCache(const std::string& strategy, long long ageSeconds, int interval = 86400,
                  int duration = 0) {
    TempDir::writeFile(cachePath(), cacheText(strategy, nowSeconds() - ageSeconds, interval,
                                              duration));
  }

  void waitForReporter() { ASSERT_TRUE(reporter->waitForTasks(kTaskWait)); }

  // Client start-up, then the server list that names the monitoring server, as at login.
  void start() {
    reporter->setConfigManage(manager);
    waitForReporter();
    loadMonitor();
    waitForReporter();
  }
  void loadMonitor() {
    download(document(section("mserver-im", hostJson("127.0.0.1", monitor.port(), "http"))));
  }
  // A started reporter that keeps every event of "alice", with the given network kind.
  void startSampled(const std::string& network = "wifi") {
    writeCache(kFullStrategy, 100);
    start();
    reporter->setSysProperty({"alice", "", "", ""});
    reporter->setNetworkType(network);
    ASSERT_TRUE(reporter->enableServer());
    ASSERT_TRUE(reporter->accountSampled());
  }

  // A sent message: an ordinary event with code 0, an error event otherwise.
  void reportMessage(const std::string& id, short code = 0) {
    reporter->reportWithMsyncMessageEvent(7, code, code == 0 ? "" : "send failed", id);
  }
  void reportMessages(int first, int last, short code = 0) {
    for (int i = first; i <= last; ++i) reportMessage("m" + std::to_string(i), code);
  }

  std::vector<FakeHttpRecord> uploads() const {
    std::vector<FakeHttpRecord> found;
    for (const FakeHttpRecord& request : monitor.requests()) {
      if (request.path == kTracesPath) found.push_back(request);
    }
    return found;
  }
  std::vector<FakeHttpRecord> strategyRequests() const {
    std::vector<FakeHttpRecord> found;
    for (const FakeHttpRecord& request : monitor.requests()) {
      if (request.path == kStrategyPath) found.push_back(request);
    }
    return found;
  }
  bool waitForUploads(size_t count) {
    return eventually([&] { return uploads().size() >= count; });
  }

  static rapidjson::Document parsed(const std::string& text) {
    rapidjson::Document document;
    document.Parse(text.c_str());
    return document;
  }
  // The message ids of an upload's events, in document order.
  static std::vector<std::string> messageIdsOf(const FakeHttpRecord& upload) {
    std::vector<std::string> ids;
    const rapidjson::Document document = parsed(upload.body);
    if (!document.IsObject() || !document.HasMember("events")) return ids;
    for (const auto& event : document["events"].GetArray()) {
      const auto& info = event["event_info"];
      ids.push_back(info.HasMember("msg_id") ? info["msg_id"].GetString()
                                             : event["event_name"].GetString());
    }
    return ids;
  }
  std::vector<std::string> queuedIds() {
    std::vector<std::string> ids;
    for (const QVDataReport::EventBox& box : reporter->queuedEvents()) {
      const auto id = box.info.find("msg_id");
      ids.push_back(id != box.info.end() ? id->second : box.eventName);
    }
    return ids;
  }
  static std::vector<std::string> ids(int first, int last) {
    std::vector<std::string> names;
    for (int i = first; i <= last; ++i) names.push_back("m" + std::to_string(i));
    return names;
  }

  FakeHttpServer monitor;
  QVDataReport* reporter = nullptr;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_DATAREPORTFIXTURE_H
