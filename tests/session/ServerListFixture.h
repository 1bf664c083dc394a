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
  using Servers = std::vector<const FakeMessageServer*>;

  void SetUp() override {
    SessionFixture::SetUp();
    downloadServerList(refusing.port());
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
      chat += hostJson(each->host(), each->port(), "");
    }
    return "{\"msync-im\":{\"hosts\":[" + chat + "]},\"rest\":{\"hosts\":[" +
           hostJson("127.0.0.1", rest.port(), "http") + "]}}";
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
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_SESSION_SERVERLISTFIXTURE_H
