// REST base addresses and the server's encryption information, against fake REST servers.
#include <gtest/gtest.h>

#include <string>

#include "QVChatPrivateConfigs.h"
#include "RestFixture.h"
#include "ScopedHttpTestOverrides.h"

namespace quorvex {
namespace test {
namespace {

using Serving = QVDNSManager::QVServingConfig;

class QVConfigManagerRestTest : public RestFixture {};

// --- Base addresses ---

TEST_F(QVConfigManagerRestTest, TheAppKeyBecomesThePathAfterTheHost) {
  // The entry has no port, so the address has none either. The first argument adds the app key as
  // a path: "org#app" gives "/org/app".
  loadRestServers({"{\"domain\":\"rest.example\",\"protocol\":\"https\"}"});
  EXPECT_EQ(manager->restBaseUrl(true, false), "https://rest.example/org/app");
  EXPECT_EQ(manager->restBaseUrl(false, false), "https://rest.example");
}

TEST_F(QVConfigManagerRestTest, ABaseAddressCarriesThePortAndOnlyTheFirstHashBecomesASlash) {
  configs->setAppKey("org#app#x");
  loadRestServers({restHost(rest)});
  EXPECT_EQ(manager->restBaseUrl(true, false), rest.baseUrl() + "/org/app#x");
  // The app key is read at each call, so a changed key shows up without loading the servers again.
  // A key without a hash is appended whole.
  configs->setAppKey("plainkey");
  EXPECT_EQ(manager->restBaseUrl(true, false), rest.baseUrl() + "/plainkey");
}

TEST_F(QVConfigManagerRestTest, TheNextHostMovesTheCurrentServerOn) {
  FakeHttpServer second;
  loadRestServers({restHost(rest), restHost(second)});
  // Passing true as the second argument moves the index from 0 to 1 before the address is built.
  // The move is lasting: the next call passes false and still gets the second server.
  EXPECT_EQ(manager->restBaseUrl(false, true), second.baseUrl());
  EXPECT_EQ(manager->restBaseUrl(false, false), second.baseUrl());
  EXPECT_EQ(dns->currentIndex(QVDNSManager::REST), 1);
}

TEST_F(QVConfigManagerRestTest, ServingDisabledGivesNoAddressesAndSendsNothing) {
  // Both a REST and a monitoring server are listed, so the empty addresses below can only come
  // from the serving state.
  loadRestServers({restHost(rest)}, section("mserver-im", hostJson("10.0.0.3", 80, "http")));
  dns->getServingConfig().set(Serving::DISABLED, 180, 180);
  EXPECT_EQ(manager->restBaseUrl(true, false), "");
  EXPECT_EQ(manager->monitorBaseUrl(), "");
  std::string token;
  EXPECT_EQ(manager->fetchTokenForUser(kUser, kPassword, token), QVError::SERVING_DISABLED);
  std::string publicKey;
  int encryptType = 0;
  EXPECT_EQ(manager->fetchEncryptionInfoForUser(publicKey, encryptType),
            QVError::SERVING_DISABLED);
  EXPECT_EQ(rest.requestCount(), 0u);
}

TEST_F(QVConfigManagerRestTest, AServerWithoutAnAddressIsAFailureNotARequest) {
  // A private deployment that names no REST server.
  configs->privateConfigs()->setEnableDns(false);
  EXPECT_EQ(manager->restBaseUrl(true, false), "");
  EXPECT_EQ(manager->restBaseUrl(true, true), "");
  std::string token;
  // The same missing address gives different codes: the token fetch reports SERVER_NOT_REACHABLE,
  // the encryption fetch SERVER_UNKNOWN_ERROR. Callers cannot test for one code in both cases.
  EXPECT_EQ(manager->fetchTokenForUser(kUser, kPassword, token), QVError::SERVER_NOT_REACHABLE);
  std::string publicKey;
  int encryptType = 0;
  EXPECT_EQ(manager->fetchEncryptionInfoForUser(publicKey, encryptType),
            QVError::SERVER_UNKNOWN_ERROR);
  EXPECT_TRUE(log.contains("restBaseUrl(): the server has no address"));
  EXPECT_EQ(http.requestCount(), 0u);
  EXPECT_EQ(rest.requestCount(), 0u);
}

TEST_F(QVConfigManagerRestTest, APrivateDeploymentUsesItsOwnRestServer) {
  configs->privateConfigs()->setEnableDns(false);
  configs->privateConfigs()->setRestServer(rest.baseUrl());
  EXPECT_EQ(manager->restBaseUrl(true, false), rest.baseUrl() + "/org/app");
  // In a private deployment the https form returns the configured server as it is, even though
  // this one speaks plain HTTP. The filter on https applies to servers from the list.
  EXPECT_EQ(manager->getHttpsRestBaseUrl(true, false), rest.baseUrl() + "/org/app");
}

TEST_F(QVConfigManagerRestTest, TheHttpsBaseAddressSkipsPlainServers) {
  loadRestServers({restHost(rest), "{\"domain\":\"secure.example\",\"protocol\":\"https\"}"});
  EXPECT_EQ(manager->getHttpsRestBaseUrl(true, false), "https://secure.example/org/app");
  // Asking for the next server after the secure one finds no further https entry. The result is
  // empty; the search neither returns to the secure server nor settles for the plain one.
  EXPECT_EQ(manager->getHttpsRestBaseUrl(false, true), "");
}

TEST_F(QVConfigManagerRestTest, TheMonitoringAddressNeedsAProtocolAndHasNoPath) {
  struct Case {
    std::string host;
    std::string expected;
  };
  // The port is appended when the entry names one, and an "ip" serves when there is no "domain".
  // Without a protocol the result is empty, although domain and port are both known.
  const Case cases[] = {
      {"{\"domain\":\"mon.example\",\"port\":\"8443\",\"protocol\":\"https\"}",
       "https://mon.example:8443"},
      {"{\"ip\":\"10.0.0.3\",\"protocol\":\"http\"}", "http://10.0.0.3"},
      {"{\"domain\":\"mon.example\",\"port\":\"80\"}", ""},
  };
  for (const Case& c : cases) {
    // Each round loads the list again, so the monitoring entry of the previous case cannot answer
    // for this one.
    loadRestServers({restHost(rest)}, section("mserver-im", c.host));
    EXPECT_EQ(manager->monitorBaseUrl(), c.expected) << c.host;
  }
}

// --- Encryption information ---

class QVEncryptionInfoTest : public RestFixture {
 protected:
  // With a token already cached, a fetch can go straight to the security path, which is what lets
  // the tests below expect exactly one request.
  void SetUp() override {
    RestFixture::SetUp();
    loadRestServers({restHost(rest)});
    cacheToken("tok-1");
  }
  // Setting an answer again replaces the earlier one for the same path; the loop over answer
  // shapes depends on this.
  void answerSecurity(const FakeHttpAnswer& answer) {
    rest.answer("GET", kSecurityPath, answer);
  }
};

TEST_F(QVEncryptionInfoTest, TheSecurityRequestCarriesTheBearerTokenAndItsAnswerIsStored) {
  answerSecurity(FakeHttpAnswer::ok(
      "{\"data\":{\"public_key\":\"-----PEM-----\",\"app_security_enabled\":true}}"));
  std::string publicKey;
  int encryptType = 0;
  EXPECT_EQ(manager->fetchEncryptionInfo(publicKey, encryptType), 0);
  EXPECT_EQ(publicKey, "-----PEM-----");
  // "app_security_enabled":true is turned into type 1; false gives 0.
  EXPECT_EQ(encryptType, 1);
  ASSERT_EQ(rest.requestCount(), 1u);
  const FakeHttpRecord sent = rest.lastRequest();
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.target, kSecurityPath);
  EXPECT_GE(sent.indexOfHeaderLine("Authorization:Bearer tok-1"), 0);

  // Besides filling the caller's variables, a successful fetch keeps key and type in the manager,
  // where encryptionInfo() reads them.
  std::string storedKey;
  int storedType = 0;
  EXPECT_TRUE(manager->encryptionInfo(storedKey, storedType));
  EXPECT_EQ(storedKey, "-----PEM-----");
  EXPECT_EQ(storedType, 1);
  EXPECT_TRUE(log.contains("fetchEncryptionInfo success "));
}

TEST_F(QVEncryptionInfoTest, ANullKeyWithSecurityEnabledStoresType1AndKeepsTheKey) {
  answerSecurity(FakeHttpAnswer::ok("{\"data\":{\"public_key\":null,\"app_security_enabled\":true}}"));
  // The key variable is input as well as output. A null key in the answer leaves it alone, and
  // whatever it then holds is stored, so the caller's own starting text ends up in the manager.
  std::string publicKey = "earlier-key";
  int encryptType = 0;
  EXPECT_EQ(manager->fetchEncryptionInfo(publicKey, encryptType), 0);
  EXPECT_EQ(publicKey, "earlier-key");
  EXPECT_EQ(encryptType, 1);
  std::string storedKey;
  int storedType = 0;
  EXPECT_TRUE(manager->encryptionInfo(storedKey, storedType));
  EXPECT_EQ(storedKey, "earlier-key");
  EXPECT_EQ(storedType, 1);
}

TEST_F(QVEncryptionInfoTest, AnswerShapesThatLackMembersLeaveTheOutputs) {
  struct Case {
    std::string body;
    int expectedCode;
    std::string expectedKey;
    int expectedType;
  };
  // Text that does not parse is an error, but valid JSON without usable members counts as success
  // and changes nothing. The two members are taken independently: a lone
  // "app_security_enabled":false sets the type to 0 and keeps "k0", while a lone key sets "k1" and
  // keeps 7. Members of the wrong type are passed over.
  const Case cases[] = {
      {"not json", QVError::SERVER_UNKNOWN_ERROR, "k0", 7},
      {"[1,2]", 0, "k0", 7},
      {"{}", 0, "k0", 7},
      {"{\"data\":\"x\"}", 0, "k0", 7},
      {"{\"data\":{\"public_key\":5,\"app_security_enabled\":\"yes\"}}", 0, "k0", 7},
      {"{\"data\":{\"app_security_enabled\":false}}", 0, "k0", 0},
      {"{\"data\":{\"public_key\":\"k1\"}}", 0, "k1", 7},
  };
  for (const Case& c : cases) {
    answerSecurity(FakeHttpAnswer::ok(c.body));
    std::string publicKey = "k0";
    // No answer here produces 7, so finding it afterwards shows that the type was not written.
    int encryptType = 7;
    EXPECT_EQ(manager->fetchEncryptionInfoForUser(publicKey, encryptType), c.expectedCode)
        << c.body;
    EXPECT_EQ(publicKey, c.expectedKey) << c.body;
    EXPECT_EQ(encryptType, c.expectedType) << c.body;
  }
}

TEST_F(QVEncryptionInfoTest, A401Gives303AfterOneRequestAndNoTokenRefresh) {
  answerSecurity(FakeHttpAnswer::withStatus(401, "{\"error\":\"unauthorized\"}"));
  std::string publicKey;
  int encryptType = 0;
  // The HTTP status does not reach the caller: 401 becomes SERVER_UNKNOWN_ERROR, which is the 303
  // in the log line below. The 401 itself appears only in the log.
  EXPECT_EQ(manager->fetchEncryptionInfo(publicKey, encryptType), QVError::SERVER_UNKNOWN_ERROR);
  EXPECT_EQ(rest.requestCount(), 1u);
  EXPECT_EQ(requestsTo(kTokenPath), 0u);
  EXPECT_TRUE(log.contains("fetchEncryptionInfoForUser return code : 401  response : "
                           "{\"error\":\"unauthorized\"} and error desc: "));
  EXPECT_TRUE(log.contains("fetchEncryptionInfo failure : 303"));
  std::string storedKey;
  manager->encryptionInfo(storedKey, encryptType);
  // A failed fetch must not leave a key in the manager.
  EXPECT_EQ(storedKey, "");
}

TEST_F(QVEncryptionInfoTest, ARefusedServerMovesLaterRequestsToTheNextOne) {
  // The list says https, the server speaks plain HTTP: the handshake fails (-5).
  FakeHttpServer second;
  loadRestServers({restHost(rest, "https"), restHost(second)});
  std::string publicKey;
  int encryptType = 0;
  EXPECT_EQ(manager->fetchEncryptionInfoForUser(publicKey, encryptType),
            QVError::SERVER_UNKNOWN_ERROR);
  // The failed request is not repeated on the second server within the same call. It just moves
  // the index from 0 to 1, so the next request starts there.
  EXPECT_EQ(dns->currentIndex(QVDNSManager::REST), 1);
  EXPECT_EQ(second.requestCount(), 0u);
}

TEST_F(QVEncryptionInfoTest, WithoutATokenNothingIsSent) {
  // No login to fetch a token for.
  manager->clearLoginInfo();
  std::string publicKey;
  int encryptType = 0;
  // This is the same code as for a server failure; the log line is what tells the two apart.
  // Clearing the login also drops the token cached in SetUp.
  EXPECT_EQ(manager->fetchEncryptionInfoForUser(publicKey, encryptType),
            QVError::SERVER_UNKNOWN_ERROR);
  EXPECT_EQ(requestsTo(kSecurityPath), 0u);
  EXPECT_TRUE(log.contains("fetchEncryptionInfoForUser(): no token"));
}

}  // namespace
}  // namespace test
}  // namespace quorvex
