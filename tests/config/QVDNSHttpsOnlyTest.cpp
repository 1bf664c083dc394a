// The https-only option and the server-list download: the plain-http fallback address and
// the TCP resolvers carry an unauthenticated list, so with the option on neither is asked.
#include <gtest/gtest.h>

#include <string>

#include "DnsManagerFixture.h"
#include "FakeTcpPeer.h"
#include "QVPathUtil.h"
#include "ScopedHttpTestOverrides.h"

namespace quorvex {
namespace test {
namespace {

const char* const kSecurePath = "/secure/quorvex/server.json";

FakeHttpServer::Options httpsOptions() {
  FakeHttpServer::Options options;
  options.https = true;
  return options;
}

// The default and fallback addresses on the plain fake, the secure one on an HTTPS fake,
// and the built-in TCP resolver on a peer that answers with a good list.
class QVDNSHttpsOnlyTest : public DnsManagerFixture {
 protected:
  void SetUp() override {
    DnsManagerFixture::SetUp();
    QVDNSManager::Settings settings = testSettings();
    settings.secureDefaultUrl = secure.url(kSecurePath);
    settings.builtInTcpResolvers = {Host("", "127.0.0.1", resolver.port(), "")};
    settings.tcpConnectTimeoutSeconds = 5;
    settings.tcpReplyWaitMicroseconds = 2000000;
    dns->setSettings(settings);
    http.answer("GET", kDefaultPath, FakeHttpAnswer::withStatus(503));
    http.answer("GET", kFallbackPath, FakeHttpAnswer::withStatus(503));
  }

  // Whether a client has connected to the TCP resolver; its connection would already wait
  // in the listening queue.
  bool resolverWasAsked() { return resolver.accept(0); }

  FakeHttpServer secure{httpsOptions()};
  ScopedHttpTestOverrides trust{ScopedHttpTestOverrides::trusting(secure)};
  FakeTcpPeer resolver;
};

TEST_F(QVDNSHttpsOnlyTest, OnNeitherTheHttpFallbackNorTheTcpResolverIsAsked) {
  configs->setUsingHttpsOnly(true);
  secure.answer("GET", kSecurePath, FakeHttpAnswer::withStatus(503));
  EXPECT_NE(dns->getDnsListFromServer()->mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(secure.requestCount(), 2u);
  EXPECT_EQ(http.requestCount(), 0u);
  EXPECT_FALSE(resolverWasAsked());
  EXPECT_FALSE(dns->isDnsHijacked());
  EXPECT_EQ(dns->validBefore(), -1);
  EXPECT_FALSE(QVPathUtil::isFileExist(workPath() + "/server.json"));
  EXPECT_TRUE(log.contains("getDnsListFromServer(): https only, no TCP resolver is asked"));
}

TEST_F(QVDNSHttpsOnlyTest, OnTheSecondAttemptAsksTheSecureAddressAgain) {
  configs->setUsingHttpsOnly(true);
  secure.answer("GET", kSecurePath,
                {FakeHttpAnswer::withStatus(503), FakeHttpAnswer::ok(document())});
  EXPECT_EQ(dns->getDnsListFromServer()->mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(secure.requestCount(), 2u);
  EXPECT_EQ(http.requestCount(), 0u);
  EXPECT_FALSE(resolverWasAsked());
  EXPECT_EQ(TempDir::readFile(workPath() + "/server.json"), document());
}

TEST_F(QVDNSHttpsOnlyTest, OffTheFallbackAndThenTheTcpResolverAreAsked) {
  std::string request;
  resolver.serve([&](FakeTcpPeer& far) {
    if (!far.accept()) return;
    const std::string header = far.read(4);
    request = far.read(lengthOf(header));
    const std::string reply = "{\"cmd\":\"dns\",\"status\":200,\"payload\":{\"type\":\"json\","
                              "\"body\":\"{\\\"msync-im\\\":{\\\"hosts\\\":[{\\\"ip\\\":"
                              "\\\"10.0.0.1\\\",\\\"port\\\":\\\"6717\\\"}]}}\"}}";
    far.write(lengthPrefixed(reply));
    far.clientClosed();
  });
  EXPECT_EQ(dns->getDnsListFromServer()->mErrorCode, QVError::NO_ERROR);
  resolver.join();
  const auto requests = http.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, kDefaultPath);
  EXPECT_EQ(requests[1].path, kFallbackPath);
  EXPECT_EQ(secure.requestCount(), 0u);
  EXPECT_NE(request.find("\"cmd\":\"dns\""), std::string::npos);
  EXPECT_TRUE(dns->isDnsHijacked());
}

}  // namespace
}  // namespace test
}  // namespace quorvex
