// A configuration manager with a real per-user database, whose server list names REST
// servers of ours: fake HTTP servers on 127.0.0.1 that answer the token, security and device
// requests. The login is "alice" with a password, the application key "org#app", and the
// token's clock is the test's.
#ifndef QUORVEX_TESTS_RESTFIXTURE_H
#define QUORVEX_TESTS_RESTFIXTURE_H

#include <memory>
#include <string>
#include <vector>

#include "DnsManagerFixture.h"
#include "FakeHttpServer.h"
#include "QVConfigManager.h"
#include "QVDatabase.h"
#include "QVPathUtil.h"

namespace quorvex {
namespace test {

constexpr const char* kUser = "alice";
constexpr const char* kPassword = "alice-secret-pw";
constexpr const char* kTokenPath = "/org/app/token";
constexpr const char* kSecurityPath = "/org/app/security";
constexpr long long kHourMs = 3600000;

class RestFixture : public DnsManagerFixture {
 protected:
  void SetUp() override {
    auto pathUtil = std::make_shared<QVPathUtil>(workPath(), "", "");
    database = std::make_shared<QVDatabase>(pathUtil);
    manager = std::make_shared<QVConfigManager>(database, pathUtil);
    DnsManagerFixture::SetUp();
    configs->setAppKey("org#app");
    manager->setClock([this] { return clock.load(); });
    ASSERT_TRUE(database->open(kUser, "", false));
    manager->loginInfo().loginUser() = kUser;
    manager->loginInfo().loginPassword() = kPassword;
  }

  // A REST host entry of the server list for a fake server.
  static std::string restHost(const FakeHttpServer& server, const std::string& protocol = "http") {
    return hostJson("127.0.0.1", server.port(), protocol);
  }
  // A list whose message server is `messageServer` and whose REST servers are `hosts` (host
  // objects), in this order.
  std::string restServerList(const std::vector<std::string>& hosts,
                             const std::string& more = "") const {
    std::string joined;
    for (const std::string& host : hosts) joined += (joined.empty() ? "" : ",") + host;
    std::string text = "{" + section("msync-im", messageServer) + "," + section("rest", joined);
    if (!more.empty()) text += "," + more;
    return text + "}";
  }
  // Loads such a list.
  void loadRestServers(const std::vector<std::string>& hosts, const std::string& more = "") {
    loadInDocumentOrder(restServerList(hosts, more));
  }

  static FakeHttpAnswer tokenAnswer(const std::string& token) {
    return FakeHttpAnswer::ok("{\"access_token\":\"" + token + "\",\"expires_in\":5184000}",
                              "application/json");
  }
  // A token for the login, cached as fetched now.
  void cacheToken(const std::string& token) {
    rest.answer("POST", kTokenPath, tokenAnswer(token));
    ASSERT_EQ(manager->fetchToken(kUser, kPassword), 0);
    rest.clearRequests();
  }
  size_t requestsTo(const std::string& path) const {
    size_t count = 0;
    for (const FakeHttpRecord& request : rest.requests()) count += request.path == path ? 1 : 0;
    return count;
  }

  FakeHttpServer rest;
  std::shared_ptr<QVDatabase> database;
  // The message server's host object in the lists; a test that connects names its own.
  std::string messageServer = hostJson("10.0.0.1", 6717, "");
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_RESTFIXTURE_H
