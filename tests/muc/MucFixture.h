// The ground of the group and chat-room manager tests: a real session logged in as "alice"
// (SessionFixture: the fake message server, the fake REST server as the service under
// "/org/app", her database open in a fresh work folder, the device resource "r1" the login
// assigns; the login's own requests are forgotten), a chat manager that records what it is
// asked, the database file read through the SQLite C API, and waits for the session's
// callback thread, on which every listener runs.
//
//   class MyManagerTest : public test::MucFixture {};
//   TEST_F(MyManagerTest, Something) {
//     answerJson("GET", "/org/app/chatgroups/g1", specification("g1"));
//     ... the manager under test, made with configManager, session, database, &chatManager ...
//     drainCallbackThread();                  // every notification posted so far has run
//     EXPECT_EQ(file()->queryInt("SELECT count(*) FROM 'group'"), 1);
//   }
//
// A test fixture that wants no login sets logInAtSetUp to false in its constructor.
#ifndef QUORVEX_TESTS_MUCFIXTURE_H
#define QUORVEX_TESTS_MUCFIXTURE_H

#include <cstddef>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "FakeHttpServer.h"
#include "MucJson.h"
#include "QVTaskQueueThread.h"
#include "RawSqlite.h"
#include "RecordingChatManager.h"
#include "SessionFixture.h"
#include "Waiting.h"

namespace quorvex {
namespace test {

class MucFixture : public SessionFixture {
 protected:
  static constexpr const char* kGroups = "/org/app/chatgroups/";
  static constexpr const char* kRooms = "/org/app/chatrooms/";

  void SetUp() override {
    SessionFixture::SetUp();
    if (HasFatalFailure() || !logInAtSetUp) return;
    logIn();
    // The tests count their own requests only.
    rest.clearRequests();
  }

  // Scripts a successful JSON answer.
  void answerJson(const std::string& method, const std::string& path, const std::string& body) {
    rest.answer(method, path, FakeHttpAnswer::ok(body, "application/json"));
  }

  // How many requests went to the path (the target without its query).
  size_t requestsTo(const std::string& path) const {
    size_t count = 0;
    for (const FakeHttpRecord& request : rest.requests()) count += request.path == path ? 1 : 0;
    return count;
  }

  // Waits until everything posted to the session's callback thread so far has run; the
  // thread's id.
  std::thread::id drainCallbackThread() {
    auto ran = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> done = ran->get_future();
    session->getCallbackThread()->executeTask(
        [ran] { ran->set_value(std::this_thread::get_id()); });
    if (done.wait_for(kLongEnough) != std::future_status::ready) {
      ADD_FAILURE() << "the callback thread did not come round";
      return std::thread::id();
    }
    return done.get();
  }

  // Alice's database file, opened beside the store through the SQLite C API.
  std::string databasePath() const { return workPath() + "/quorvexDB/" + kUser + ".db"; }
  std::unique_ptr<RawSqlite> file() const { return std::make_unique<RawSqlite>(databasePath()); }

  bool logInAtSetUp = true;
  RecordingChatManager chatManager;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_MUCFIXTURE_H
