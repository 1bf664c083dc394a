// A server-list manager as the configuration manager creates it, over a fresh work folder,
// with its built-in endpoints on fakes of ours: the default, secure and fallback list
// addresses on a fake HTTP server, the built-in TCP resolver on a port that refuses. The
// clock is the test's, the waits are short, and the main log is captured.
#ifndef QUORVEX_TESTS_DNSMANAGERFIXTURE_H
#define QUORVEX_TESTS_DNSMANAGERFIXTURE_H

#include <atomic>
#include <memory>
#include <string>

#include "ConfigManagerFixture.h"
#include "FakeHttpServer.h"
#include "LogCapture.h"
#include "QVConfigManager.h"
#include "QVDNSManager.h"
#include "RefusingPort.h"

namespace quorvex {
namespace test {

using Host = QVDNSManager::Host;

constexpr long long kStartTime = 1700000000000;
constexpr const char* kDefaultPath = "/default/quorvex/server.json";
constexpr const char* kFallbackPath = "/fallback/quorvex/server.json";
constexpr const char* kResolverPath = "/quorvex/server.json";

class DnsManagerFixture : public ConfigManagerFixture {
 protected:
  void SetUp() override {
    ConfigManagerFixture::SetUp();
    configs->setSdkVersion("4.0.1");
    configs->setAppKey("example#demo");
    manager->init(configs);
    dns = manager->getDnsManager();
    ASSERT_NE(dns, nullptr);
    dns->setSettings(testSettings());
  }

  QVDNSManager::Settings testSettings() {
    QVDNSManager::Settings settings = QVDNSManager::defaultSettings();
    settings.defaultUrl = http.url(kDefaultPath);
    settings.secureDefaultUrl = "https://127.0.0.1:1/secure/quorvex/server.json";
    settings.fallbackUrl = http.url(kFallbackPath);
    settings.builtInTcpResolvers = {Host("", "127.0.0.1", refusing.port(), "")};
    settings.httpTimeoutSeconds = 20;
    settings.tcpConnectTimeoutSeconds = 20;
    settings.tcpReplyWaitMicroseconds = 20000000;
    settings.clock = [this] { return clock.load(); };
    return settings;
  }

  // The next start of the client: a new configuration manager over the same folders.
  std::shared_ptr<QVDNSManager> restart() {
    restarted = newManager();
    restarted->init(configs);
    auto next = restarted->getDnsManager();
    next->setSettings(testSettings());
    return next;
  }

  // A host object of a document.
  static std::string hostJson(const std::string& ip, int port, const std::string& protocol) {
    std::string json = "{\"ip\":\"" + ip + "\",\"port\":\"" + std::to_string(port) + "\"";
    if (!protocol.empty()) json += ",\"protocol\":\"" + protocol + "\"";
    return json + "}";
  }
  static std::string section(const std::string& name, const std::string& hosts) {
    return "\"" + name + "\":{\"hosts\":[" + hosts + "]}";
  }
  // A document with one message server, one REST server and whatever else is given.
  static std::string document(const std::string& more = "") {
    std::string text = "{" + section("msync-im", hostJson("10.0.0.1", 6717, "")) + "," +
                       section("rest", hostJson("10.0.0.2", 443, "https"));
    if (!more.empty()) text += "," + more;
    return text + "}";
  }

  // Answers the default address with `text` and downloads it.
  void download(const std::string& text) {
    http.answer("GET", kDefaultPath, FakeHttpAnswer::ok(text));
    const auto result = dns->getDnsListFromServer();
    ASSERT_EQ(result->mErrorCode, QVError::NO_ERROR) << result->mDescription;
  }

  // A download, then the same text parsed again, so that the lists stand in document order.
  void loadInDocumentOrder(const std::string& text) {
    download(text);
    ASSERT_EQ(dns->parseDnsServer(text, false)->mErrorCode, QVError::NO_ERROR);
  }

  std::string savedDnsTime() {
    std::string value;
    manager->getConfig("dns_time", value);
    return value;
  }

  static std::string lengthPrefixed(const std::string& body) {
    const size_t n = body.size();
    std::string bytes;
    bytes += static_cast<char>((n >> 24) & 0xFF);
    bytes += static_cast<char>((n >> 16) & 0xFF);
    bytes += static_cast<char>((n >> 8) & 0xFF);
    bytes += static_cast<char>(n & 0xFF);
    return bytes + body;
  }
  static size_t lengthOf(const std::string& header) {
    if (header.size() != 4) return 0;
    size_t n = 0;
    for (const char c : header) n = (n << 8) | static_cast<unsigned char>(c);
    return n;
  }

  FakeHttpServer http;
  RefusingPort refusing;
  std::atomic<long long> clock{kStartTime};
  LogCapture log;
  std::shared_ptr<QVDNSManager> dns;
  std::shared_ptr<QVConfigManager> restarted;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_DNSMANAGERFIXTURE_H
