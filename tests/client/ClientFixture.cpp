/*
 * Builds clients whose message and REST traffic goes to the fixture's fakes and takes them to a
 * logged-in state. A test gets its client from makeClient, which combines a configuration of its
 * own with the bounded waits, then passes it to logIn. Between the two it may call
 * downloadServerList, which replaces the fixed addresses with a list fetched over REST. The REST
 * fake is shared, so an answer registered for one client holds for the others of the test too.
 */
#include "ClientFixture.h"

#include <sys/stat.h>

#include <chrono>
#include <utility>

#include "QVConfigManager.h"
#include "QVDNSManager.h"
#include "QVLog.h"
#include "QVPathUtil.h"
#include "ServerListDownload.h"
#include "Waiting.h"

namespace quorvex {
namespace test {

void ClientFixture::SetUp() { QVLog::getInstance(0)->setLogLevel(QVLog::LOG_DEBUG); }

std::shared_ptr<QVChatConfigs> ClientFixture::makeConfigs(const std::string& name) const {
  const std::string work = workPath(name);
  // The folder must be new: a second configuration for the same name in one test fails here, as
  // mkdir reports an existing folder.
  EXPECT_EQ(::mkdir(work.c_str(), 0700), 0) << work;
  auto configs = std::make_shared<QVChatConfigs>(work, work, kAppKey, 7);
  configs->setDeviceUuid("uuid-of-" + name);
  QVChatPrivateConfigs* deployment = configs->privateConfigs();
  deployment->setEnableDns(false);
  deployment->setChatServer(server.host());
  deployment->setChatPort(server.port());
  deployment->setRestServer(rest.baseUrl());
  return configs;
}

QVClientSettings ClientFixture::testSettings() const {
  QVClientSettings settings;
  settings.session.loginWait = std::chrono::milliseconds(20000);
  settings.session.unlimitedConnectWait = std::chrono::milliseconds(20000);
  // Counted in microseconds, unlike its neighbours: 50000 is 50 ms.
  settings.session.receiveStep = std::chrono::microseconds(50000);
  settings.session.connectWaitSlice = std::chrono::milliseconds(20);
  settings.chat.answerWait = std::chrono::milliseconds(20000);
  settings.chat.connectionWait = std::chrono::seconds(20);
  settings.contactWaitMs = 20000;
  return settings;
}

std::unique_ptr<QVClient> ClientFixture::makeClient(const std::string& name) {
  return makeClient(makeConfigs(name), testSettings());
}

std::unique_ptr<QVClient> ClientFixture::makeClient(std::shared_ptr<QVChatConfigs> configs,
                                                    QVClientSettings settings) {
  return QVClient::create(std::move(configs), std::move(settings));
}

void ClientFixture::answerTokens() {
  rest.answer("POST", kTokenPath,
              FakeHttpAnswer::ok(std::string("{\"access_token\":\"") + kToken +
                                     "\",\"expires_in\":5184000}",
                                 "application/json"));
}

void ClientFixture::logIn(QVClient& client, const std::string& user) {
  // Takes the place of an answer the test gave for kTokenPath earlier, so a test wanting another
  // token registers it after the login.
  answerTokens();
  const std::shared_ptr<QVError> result = client.login(user, kPassword);
  // A failed ASSERT leaves only this helper; the calling test runs on.
  ASSERT_EQ(result->mErrorCode, QVError::NO_ERROR) << result->mDescription;
  ASSERT_TRUE(client.chatClient()->isConnected());
  const int connection = server.connectionOf(user);
  ASSERT_GE(connection, 0);
  // The unread query that follows the login answer.
  ASSERT_TRUE(server.waitUntil([&](const std::vector<ReceivedFrame>& frames) {
    // Matching the connection keeps another client's unread query from ending the wait early.
    for (const ReceivedFrame& frame : frames) {
      if (frame.connection == connection && frame.unread) return true;
    }
    return false;
  }));
}

void ClientFixture::downloadServerList(QVClient& client) {
  std::shared_ptr<QVConfigManager> configManager = client.chatClient()->getConfigManager();
  // makeConfigs turned this off; while it is off, the fixed addresses stand.
  client.getChatConfigs()->privateConfigs()->setEnableDns(true);
  configManager->getDnsManager()->setSettings(
      serverListSettings(rest, refusing.port()));
  const std::string document =
      "{\"msync-im\":{\"hosts\":[" + serverListHostJson(server.host(), server.port(), "") +
      "]},\"rest\":{\"hosts\":[" + serverListHostJson("127.0.0.1", rest.port(), "http") +
      "]}}";
  // Nothing is requested yet: the answer lies ready for the login that fetches the list.
  rest.answer("GET", kListPath, FakeHttpAnswer::ok(document, "application/json"));
}

std::string ClientFixture::databaseFile(QVClient& client, const std::string& user) const {
  return client.chatClient()->getConfigManager()->getPathUtil()->dbPathForUser(user);
}

}  // namespace test
}  // namespace quorvex
