// Whole clients against fakes of ours: a test::FakeMessageServer as the message server and a
// test::FakeHttpServer as the REST server (token, devices, accounts) of a private deployment,
// each client in a work folder of its own under the fixture's temporary folder, with short
// waits. The main log is at debug level and captured.
//
//   class MyTest : public test::ClientFixture {};
//   TEST_F(MyTest, Something) {
//     std::unique_ptr<QVClient> alice = makeClient("alice");
//     logIn(*alice, "alice");
//     ... server.frames(), rest.requests(), rowsOf(alice->...) ...
//   }
//
// Clients made by a test are destroyed by it (locals, or members declared after the fakes),
// always before the fakes go.
#ifndef QUORVEX_TESTS_CLIENT_CLIENTFIXTURE_H
#define QUORVEX_TESTS_CLIENT_CLIENTFIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FakeHttpServer.h"
#include "FakeMessageServer.h"
#include "LogCapture.h"
#include "QVChatClient.h"
#include "QVChatConfigs.h"
#include "QVClient.h"
#include "QVClientSettings.h"
#include "RefusingPort.h"
#include "ServerListDownload.h"
#include "TempDir.h"

namespace quorvex {
namespace test {

class ClientFixture : public ::testing::Test {
 protected:
  static constexpr const char* kAppKey = "org#app";
  static constexpr const char* kPassword = "secret-pw";
  // The token request on the REST fake, and what it hands out.
  static constexpr const char* kTokenPath = "/org/app/token";
  static constexpr const char* kToken = "token-of-the-user";
  // Where a deployment that downloads its server list finds it on the REST fake.
  static constexpr const char* kListPath = kServerListPath;

  void SetUp() override;

  // The work folder of the named client.
  std::string workPath(const std::string& name) const { return dir.file(name); }
  // A configuration for the named client: its own work folder (made here, with the same
  // folder as its resource folder), the fakes as the deployment's servers.
  std::shared_ptr<QVChatConfigs> makeConfigs(const std::string& name) const;
  // Short waits for the session and the chat manager; the heartbeat as the product has it.
  QVClientSettings testSettings() const;
  std::unique_ptr<QVClient> makeClient(const std::string& name);
  std::unique_ptr<QVClient> makeClient(std::shared_ptr<QVChatConfigs> configs,
                                       QVClientSettings settings);

  // The REST fake answers every token request.
  void answerTokens();
  // A password login that must succeed, and the unread query after the login answered.
  void logIn(QVClient& client, const std::string& user);
  // From now on the client's deployment downloads its server list from the REST fake
  // (kListPath), naming the fixture's message server and REST server; call before the
  // first login.
  void downloadServerList(QVClient& client);

  // The user's database file in the client's work folder.
  std::string databaseFile(QVClient& client, const std::string& user) const;

  TempDir dir;
  FakeMessageServer server;
  FakeHttpServer rest;
  // The built-in TCP resolver of a deployment that downloads its server list.
  RefusingPort refusing;
  LogCapture log;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_CLIENT_CLIENTFIXTURE_H
