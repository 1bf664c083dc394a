// A session whose deployment downloads its server list: the fixture's fake HTTP server is
// the list's resolver and the REST server, and the list names two message servers,
// `server` (A) and `serverB` (B), in the order the list manager draws at each download.
#ifndef QUORVEX_TESTS_SESSION_SERVERLISTFIXTURE_H
#define QUORVEX_TESTS_SESSION_SERVERLISTFIXTURE_H

#include <string>
#include <vector>

#include "QVDNSManager.h"
#include "RefusingPort.h"
#include "SessionFixture.h"
#include "SessionTestHelpers.h"

namespace quorvex {
namespace test {

class ServerListFixture : public SessionFixture {
 protected:
  static constexpr const char* kListPath = "/quorvex/server.json";
  using Servers = std::vector<const FakeMessageServer*>;

  void SetUp() override {
    SessionFixture::SetUp();
    configs->privateConfigs()->setEnableDns(true);
    QVDNSManager::Settings list = QVDNSManager::defaultSettings();
    list.defaultUrl = rest.url(kListPath);
    list.secureDefaultUrl = rest.url(kListPath);
    list.fallbackUrl = rest.url(kListPath);
    list.builtInTcpResolvers = {QVDNSManager::Host("", "127.0.0.1", refusing.port(), "")};
    list.httpTimeoutSeconds = 20;
    list.tcpConnectTimeoutSeconds = 20;
    configManager->getDnsManager()->setSettings(list);
    answerList({{&server, &serverB}});
  }

  // Each download of the list gets the next document (the last one stays), each naming
  // these message servers and the fixture's REST server.
  void answerList(const std::vector<Servers>& downloads) {
    std::vector<FakeHttpAnswer> answers;
    for (const Servers& servers : downloads) {
      answers.push_back(FakeHttpAnswer::ok(document(servers), "application/json"));
    }
    rest.answer("GET", kListPath, answers);
  }

  std::string document(const Servers& servers) const {
    std::string chat;
    for (const FakeMessageServer* each : servers) {
      if (!chat.empty()) chat += ",";
      chat += host(each->host(), each->port(), "");
    }
    return "{\"msync-im\":{\"hosts\":[" + chat + "]},\"rest\":{\"hosts\":[" +
           host("127.0.0.1", rest.port(), "http") + "]}}";
  }

  std::size_t listDownloads() const { return requestsTo(rest, kListPath); }

  // The message server holding the session's newest connection, and the other one.
  FakeMessageServer& current() {
    const bool atA = server.connectionCount() > 0 && server.isOpen(server.connectionCount() - 1);
    return atA ? server : serverB;
  }
  FakeMessageServer& other() { return &current() == &server ? serverB : server; }

  RefusingPort refusing;
  FakeMessageServer serverB;

 private:
  static std::string host(const std::string& ip, int port, const std::string& protocol) {
    std::string json = "{\"ip\":\"" + ip + "\",\"port\":\"" + std::to_string(port) + "\"";
    if (!protocol.empty()) json += ",\"protocol\":\"" + protocol + "\"";
    return json + "}";
  }
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_SESSION_SERVERLISTFIXTURE_H
