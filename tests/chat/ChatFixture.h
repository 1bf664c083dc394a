// A logged-in chat manager against fakes of ours, for the tests of the chat subsystem: a
// fresh work folder, the user's real database, a deployment that downloads its server list
// from the fake HTTP server (`rest`), naming the fake message server (`server`) and `rest`
// as the REST host, a session logged in as "alice", and the chat manager over them with
// short waits, registered as the session's connection listener, with `events` as its
// listener and `groups` as its group manager. The file is read beside the store through the
// SQLite C API (file()).
//
//   class MyTest : public test::ChatFixture {};
//   TEST_F(MyTest, Something) {
//     chat->callbackMessageStatusChanged(message, error);
//     ASSERT_TRUE(events.waitForEvents(1));
//     EXPECT_EQ(file().queryInt("SELECT count(*) FROM message"), 0);
//   }
//
// A test that needs other waits calls restartChat(settings). Members go in reverse order:
// the chat manager first, then the session, the fakes last.
#ifndef QUORVEX_TESTS_CHAT_CHATFIXTURE_H
#define QUORVEX_TESTS_CHAT_CHATFIXTURE_H

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FakeHttpServer.h"
#include "GroupManagerDouble.h"
#include "QVChatManager.h"
#include "RawSqlite.h"
#include "RecordingChatListener.h"
#include "RefusingPort.h"
#include "SessionFixture.h"

namespace quorvex {
namespace test {

class ChatFixture : public SessionFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Waits of a few seconds: long enough for a loaded machine, short enough that a test
  // which lets one pass stays quick.
  QVChatManager::Settings chatSettings() const;
  // Replaces the chat manager (the old one goes first) and wires the new one.
  void restartChat(QVChatManager::Settings settings);

  // The server list names `server` and these REST hosts, in this order (the list manager
  // keeps it), from now on, each with the protocol.
  void useRestServers(const std::vector<const FakeHttpServer*>& hosts,
                      const std::string& protocol = "http");
  // The list the server-list manager holds now names `rest` as an HTTPS server first (the
  // handshake with the plain fake fails: -5), then `next` unless it is null. Nothing is
  // downloaded for it.
  void useRefusedRestHostFirst(const FakeHttpServer* next);

  // Returns once every task queued on the callback thread before the call has run; the
  // thread's id.
  std::thread::id drainCallbacks();

  // The user's database file, read through the SQLite C API (opened on first use).
  RawSqlite& file();
  std::string dbFile() const { return workPath() + "/quorvexDB/" + std::string(kUser) + ".db"; }
  // The download folder of the user's attachments.
  std::string attachmentsRoot() const { return workPath() + "/appdata/" + std::string(kUser); }

  RefusingPort refusing;
  GroupManagerDouble groups;
  RecordingChatListener events;
  std::unique_ptr<QVChatManager> chat;

 private:
  std::string serverList(const std::vector<const FakeHttpServer*>& hosts,
                         const std::string& protocol = "http") const;
  // The document naming `server` and the REST host objects given.
  std::string serverDocument(const std::string& restHosts) const;
  void holdServerList(const std::string& document);
  void releaseChat();

  std::unique_ptr<RawSqlite> mFile;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_CHAT_CHATFIXTURE_H
