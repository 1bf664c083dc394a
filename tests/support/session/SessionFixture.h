// A session manager against fakes of ours, in a fresh work folder, for the tests of the
// session and of everything that builds on it (chat, groups, contacts, push, the client):
// a private deployment whose message server is a test::FakeMessageServer and whose REST
// server is a test::FakeHttpServer answering the token request, the user's database open,
// short waits, and every connection of the chat client made through a ConnectionJournal.
//
//   class MyTest : public test::SessionFixture {};
//   TEST_F(MyTest, Something) {
//     logIn();                                   // "alice", password, connected
//     ... session->getChatClient()->send(...), server.frames(), listener.disconnects() ...
//   }
//
// The session is made in SetUp with testSettings(); a test that needs other waits calls
// restartSession(settings) before it logs in. The main log is at debug level and captured
// (log.contains("...")). Members go in reverse order: the session first, the fakes last.
#ifndef QUORVEX_TESTS_SESSION_SESSIONFIXTURE_H
#define QUORVEX_TESTS_SESSION_SESSIONFIXTURE_H

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

#include "FakeHttpServer.h"
#include "FakeMessageServer.h"
#include "LogCapture.h"
#include "PlannedDelays.h"
#include "QVChatConfigs.h"
#include "QVConfigManager.h"
#include "QVDatabase.h"
#include "QVSessionManager.h"
#include "RecordingConnection.h"
#include "RecordingConnectionListener.h"
#include "ServerListDownload.h"
#include "TempDir.h"

namespace quorvex {
namespace test {

class SessionFixture : public ::testing::Test {
 protected:
  static constexpr const char* kAppKey = "org#app";
  static constexpr const char* kUser = "alice";
  static constexpr const char* kPassword = "alice-secret-pw";
  // What the REST fake hands out for the login's token request.
  static constexpr const char* kToken = "token-of-alice";
  // The token request's path on the REST fake.
  static constexpr const char* kTokenPath = "/org/app/token";

  SessionFixture();
  ~SessionFixture() override;
  void SetUp() override;
  void TearDown() override;

  // Short waits (login 20 s, unlimited connect waits 20 s, receive step 50 ms, wait slices
  // 20 ms), the watchdog as the product has it, the journal's connections, and reconnect
  // delays kept by `planned` (the timer waits a millisecond for each).
  QVSessionManager::Settings testSettings() const;
  // Replaces the session (the old one is destroyed first) and registers the listener.
  void restartSession(QVSessionManager::Settings settings);

  // The path of the server list on the REST fake, once downloadServerList() is in force.
  static constexpr const char* kListPath = kServerListPath;
  // From now on the deployment downloads its server list from the REST fake (kListPath,
  // which the test answers) instead of naming its servers; the built-in TCP resolver is
  // `refusingPort`.
  void downloadServerList(int refusingPort);
  // A host object of a server list.
  static std::string hostJson(const std::string& ip, int port, const std::string& protocol);

  // The REST fake answers the token request of `user` with `token`.
  void answerTokens(const std::string& token = kToken);
  // A manual password login of kUser that must succeed, and the login's unread query and
  // its answer seen, so that nothing of the login arrives later.
  void logIn();
  // The captured log lines from the `first` on, one per line, with their times.
  std::string linesSince(std::size_t first);

  std::string workPath() const { return dir.file("work"); }
  std::string resourcePath() const { return dir.file("res"); }

  TempDir dir;
  FakeMessageServer server;
  FakeHttpServer rest;
  LogCapture log;
  std::shared_ptr<ConnectionJournal> journal = std::make_shared<ConnectionJournal>();
  std::shared_ptr<PlannedDelays> planned = std::make_shared<PlannedDelays>();
  RecordingConnectionListener listener;
  std::shared_ptr<QVChatConfigs> configs;
  std::shared_ptr<QVDatabase> database;
  std::shared_ptr<QVConfigManager> configManager;
  std::shared_ptr<QVSessionManager> session;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_SESSION_SESSIONFIXTURE_H
