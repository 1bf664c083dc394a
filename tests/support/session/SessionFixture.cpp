/*
 * Builds a session on top of local fakes and logs it in for the tests. SetUp makes the folders,
 * aims the configuration at the fakes, opens the database and only then creates the session, which
 * takes the finished configuration manager. logIn compares the listener's counts before and after,
 * because the one listener outlives each session that restartSession replaces.
 */
#include "SessionFixture.h"

#include <sys/stat.h>

#include <chrono>
#include <utility>

#include "QVDNSManager.h"
#include "QVLog.h"
#include "QVPathUtil.h"

namespace quorvex {
namespace test {

SessionFixture::SessionFixture() = default;

SessionFixture::~SessionFixture() = default;

void SessionFixture::SetUp() {
  QVLog::getInstance(0)->setLogLevel(QVLog::LOG_DEBUG);
  // mkdir fails on an existing folder, so passing also shows that the folder is new.
  ASSERT_EQ(::mkdir(workPath().c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(resourcePath().c_str(), 0700), 0);
  configs = std::make_shared<QVChatConfigs>(resourcePath(), workPath(), kAppKey, 7);
  configs->setDeviceUuid("device-uuid-1");
  QVChatPrivateConfigs* deployment = configs->privateConfigs();
  // With the list download off, the servers named below apply; downloadServerList() turns it on
  // again.
  deployment->setEnableDns(false);
  deployment->setChatServer(server.host());
  deployment->setChatPort(server.port());
  deployment->setRestServer(rest.baseUrl());

  auto pathUtil = std::make_shared<QVPathUtil>(workPath(), "", "");
  database = std::make_shared<QVDatabase>(pathUtil);
  configManager = std::make_shared<QVConfigManager>(database, pathUtil);
  configManager->init(configs);
  // A failed assertion leaves SetUp here with session still null, which the reset in TearDown
  // tolerates.
  ASSERT_TRUE(database->open(kUser, "", false));
  restartSession(testSettings());
}

void SessionFixture::TearDown() { session.reset(); }

QVSessionManager::Settings SessionFixture::testSettings() const {
  QVSessionManager::Settings settings;
  settings.loginWait = std::chrono::milliseconds(20000);
  settings.unlimitedConnectWait = std::chrono::milliseconds(20000);
  settings.receiveStep = std::chrono::microseconds(50000);
  settings.connectWaitSlice = std::chrono::milliseconds(20);
  settings.connectionMaker = journal->maker();
  settings.plannedWait = planned->seam();
  return settings;
}

void SessionFixture::restartSession(QVSessionManager::Settings settings) {
  // Without this reset, make_shared would build the new session while the old one was still held.
  session.reset();
  session = std::make_shared<QVSessionManager>(configManager, std::move(settings));
  session->addConnectionListener(&listener);
}

void SessionFixture::downloadServerList(int refusingPort) {
  configs->privateConfigs()->setEnableDns(true);
  configManager->getDnsManager()->setSettings(serverListSettings(rest, refusingPort));
}

std::string SessionFixture::hostJson(const std::string& ip, int port,
                                     const std::string& protocol) {
  return serverListHostJson(ip, port, protocol);
}

void SessionFixture::answerTokens(const std::string& token) {
  rest.answer("POST", kTokenPath,
              FakeHttpAnswer::ok("{\"access_token\":\"" + token + "\",\"expires_in\":5184000}",
                                 "application/json"));
}

void SessionFixture::logIn() {
  answerTokens();
  // Counts are taken before login, as the callbacks may come before it returns. After one earlier
  // connect this is 1, so the wait below needs 2.
  const int connectsBefore = listener.connects();
  const int pongsBefore = listener.pongs();
  const std::size_t linesBefore = log.lines().size();
  const std::shared_ptr<QVError> result = session->login(kUser, kPassword, QVSessionManager::PASSWORD);
  // A login that fails here is seldom the test's subject: its timed lines show where it stopped.
  ASSERT_EQ(result->mErrorCode, QVError::NO_ERROR)
      << result->mDescription << "\nthe login's log:\n" << linesSince(linesBefore);
  ASSERT_TRUE(session->isLoggedIn());
  ASSERT_TRUE(listener.waitForConnects(connectsBefore + 1));
  // The unread query of the login and the pong that answers it.
  ASSERT_TRUE(listener.waitForPongs(pongsBefore + 1));
}

std::string SessionFixture::linesSince(std::size_t first) {
  // Works on one snapshot: of three lines, first = 1 gives the last two, and first = 3 gives an
  // empty string.
  const std::vector<std::string> lines = log.lines();
  std::string joined;
  for (std::size_t i = first; i < lines.size(); ++i) joined += lines[i] + "\n";
  return joined;
}

}  // namespace test
}  // namespace quorvex
