// The TCP resolver fallback: what goes over the wire, which replies are taken, and how it
// ends when the resolvers fail.
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <vector>

#include "DnsManagerFixture.h"
#include "FakeTcpPeer.h"
#include "QVPathUtil.h"

namespace quorvex {
namespace test {
namespace {

// A reply in the resolver's format carrying `body`, written with RapidJSON directly.
std::string resolverReply(const std::string& body, int status = 200,
                          const std::string& command = "dns") {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  writer.Key("cmd");
  writer.String(command.c_str());
  writer.Key("status");
  writer.Int(status);
  writer.Key("payload");
  writer.StartObject();
  writer.Key("type");
  writer.String("json");
  writer.Key("body");
  writer.String(body.c_str());
  writer.EndObject();
  writer.EndObject();
  return buffer.GetString();
}

class QVDNSTcpFallbackTest : public DnsManagerFixture {
 protected:
  // Every HTTP attempt gets a list without message servers, so the TCP resolver is asked.
  void SetUp() override {
    DnsManagerFixture::SetUp();
    http.answer("*", kDefaultPath, FakeHttpAnswer::ok("{\"rest\":{}}"));
    http.answer("*", kFallbackPath, FakeHttpAnswer::ok("{\"rest\":{}}"));
  }

  void resolveWith(const FakeTcpPeer& resolver) {
    QVDNSManager::Settings settings = testSettings();
    settings.builtInTcpResolvers = {Host("", "127.0.0.1", resolver.port(), "")};
    settings.tcpConnectTimeoutSeconds = 5;
    settings.tcpReplyWaitMicroseconds = 1000000;
    dns->setSettings(settings);
  }

  // Serves `count` connections: reads each request whole and answers it with `answer`,
  // or closes when `answer` is empty.
  void serve(FakeTcpPeer& resolver, int count, const std::string& answer) {
    resolver.serve([this, count, answer](FakeTcpPeer& far) {
      for (int i = 0; i < count; ++i) {
        if (!far.accept()) return;
        const std::string header = far.read(4);
        requests.push_back(header + far.read(lengthOf(header)));
        if (answer.empty()) {
          far.close();
        } else {
          far.write(answer);
          far.clientClosed();
        }
      }
    });
  }

  std::vector<std::string> requests;
};

TEST_F(QVDNSTcpFallbackTest, AListWithoutMessageServersFallsBackToTheTcpResolver) {
  FakeTcpPeer resolver;
  resolveWith(resolver);
  const std::string text = document();
  serve(resolver, 1, lengthPrefixed(resolverReply(text)));
  EXPECT_EQ(dns->getDnsListFromServer()->mErrorCode, QVError::NO_ERROR);
  resolver.join();
  EXPECT_EQ(http.requestCount(), 2u);
  const std::string json =
      "{\"cmd\":\"dns\",\"payload\":{\"app_key\":\"example#demo\",\"file_version\":\"1\","
      "\"type\":\"json\"}}\r\n";
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], lengthPrefixed(json));
  EXPECT_TRUE(dns->isDnsHijacked());
  EXPECT_TRUE(log.contains("got dns from tcp server, dns maybe hijacked"));
  // The document the reply carried, not the reply.
  EXPECT_EQ(TempDir::readFile(workPath() + "/server.json"), text);
  EXPECT_EQ(savedDnsTime(), std::to_string(kStartTime + 259200000));
  Host host;
  EXPECT_EQ(dns->getCurrentHost(QVDNSManager::MSYNC_IM, host, false)->mErrorCode,
            QVError::NO_ERROR);
  EXPECT_EQ(host.getAddress(), "10.0.0.1");
}

TEST_F(QVDNSTcpFallbackTest, AnAppKeyWithQuotesStaysOneValue) {
  FakeTcpPeer resolver;
  resolveWith(resolver);
  configs->setAppKey("org\",\"type\":\"x#app\\");
  serve(resolver, 1, lengthPrefixed(resolverReply(document())));
  EXPECT_EQ(dns->getDnsListFromServer()->mErrorCode, QVError::NO_ERROR);
  resolver.join();
  ASSERT_EQ(requests.size(), 1u);
  const std::string text = requests[0].substr(4, requests[0].size() - 6);
  rapidjson::Document json;
  json.Parse(text.c_str());
  ASSERT_TRUE(json.IsObject()) << text;
  EXPECT_EQ(std::string(json["payload"]["app_key"].GetString()), "org\",\"type\":\"x#app\\");
  EXPECT_STREQ(json["payload"]["type"].GetString(), "json");
}

TEST_F(QVDNSTcpFallbackTest, FailedExchangesAreFailures) {
  const struct {
    const char* name;
    std::string answer;
    int code;
  } cases[] = {
      {"closed without a reply", "", QVError::SERVER_NOT_REACHABLE},
      {"not JSON", lengthPrefixed("<html>"), QVError::SERVER_UNKNOWN_ERROR},
      {"status 500", lengthPrefixed(resolverReply(document(), 500)), QVError::FILE_INVALID},
      {"refused document", lengthPrefixed(resolverReply("{\"rest\":{}}")),
       QVError::SERVER_UNKNOWN_ERROR},
      {"longer than 8192 bytes", lengthPrefixed(std::string(9000, ' ')),
       QVError::SERVER_NOT_REACHABLE},
  };
  for (const auto& c : cases) {
    FakeTcpPeer resolver;
    resolveWith(resolver);
    requests.clear();
    serve(resolver, 3, c.answer);
    EXPECT_EQ(dns->getDnsListFromServer()->mErrorCode, c.code) << c.name;
    resolver.join();
    EXPECT_EQ(requests.size(), 3u) << c.name;
    EXPECT_FALSE(dns->isDnsHijacked()) << c.name;
    EXPECT_FALSE(QVPathUtil::isFileExist(workPath() + "/server.json")) << c.name;
    EXPECT_EQ(dns->validBefore(), -1) << c.name;
  }
}

TEST_F(QVDNSTcpFallbackTest, NoReplyInTimeIsAFailure) {
  FakeTcpPeer resolver;
  resolveWith(resolver);
  QVDNSManager::Settings settings = dns->settings();
  settings.tcpReplyWaitMicroseconds = 200000;
  dns->setSettings(settings);
  resolver.serve([](FakeTcpPeer& far) {
    for (int i = 0; i < 3; ++i) {
      if (!far.accept()) return;
      far.clientClosed();  // reads the request, answers nothing, waits for the client to go
    }
  });
  EXPECT_EQ(dns->getDnsListFromServer()->mErrorCode, QVError::SERVER_RESPONSE_TIMEOUT);
  resolver.join();
}

TEST_F(QVDNSTcpFallbackTest, AResolverThatCannotBeReachedGives304) {
  EXPECT_EQ(dns->getDnsListFromServer()->mErrorCode, QVError::SERVER_CONFIGS_UNAVAILABLE);
  EXPECT_EQ(http.requestCount(), 2u);
}

TEST_F(QVDNSTcpFallbackTest, TheSavedListsTcpResolversAreAskedInTurn) {
  FakeTcpPeer listed;
  download(document(section("tcp_resolver", hostJson("127.0.0.1", listed.port(), ""))));
  http.answer("GET", kDefaultPath, FakeHttpAnswer::ok("{\"rest\":{}}"));
  // The list's own resolver and the built-in one, which refuses, in some order: the
  // rotation reaches the listed one either way.
  ASSERT_EQ(dns->hosts(QVDNSManager::TCP_RESOLVER).size(), 2u);
  serve(listed, 1, lengthPrefixed(resolverReply(document())));
  EXPECT_EQ(dns->getDnsListFromServer()->mErrorCode, QVError::NO_ERROR);
  listed.join();
  EXPECT_EQ(requests.size(), 1u);
  EXPECT_TRUE(dns->isDnsHijacked());
}

TEST_F(QVDNSTcpFallbackTest, RotationInsideADownloadStartsNoOtherDownload) {
  // A loaded list whose only TCP resolver refuses: every rotation passes its end.
  download(document());
  http.answer("GET", kDefaultPath, FakeHttpAnswer::withStatus(500));
  http.answer("GET", kFallbackPath, FakeHttpAnswer::withStatus(500));
  const size_t before = http.requestCount();
  EXPECT_EQ(dns->getDnsListFromServer()->mErrorCode, QVError::SERVER_CONFIGS_UNAVAILABLE);
  EXPECT_EQ(http.requestCount(), before + 2);
  EXPECT_TRUE(log.contains("a download is running: start over with the first candidate"));
  // The last accepted list is still the one in force.
  EXPECT_EQ(TempDir::readFile(workPath() + "/server.json"), document());
  EXPECT_EQ(dns->validBefore(), kStartTime + 259200000);
}

}  // namespace
}  // namespace test
}  // namespace quorvex
