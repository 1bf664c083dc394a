// A contact manager over a session logged in to a fake message server that answers contact
// operations as RosterServerScript says (acknowledged, then confirmed by the event where
// the service confirms by one), a fake REST server (LoggedInRestFixture.h), a recording
// chat manager, contact listener and multi-device callback, and the user's database read
// back with the SQLite C API (contactRows() and blockRows() in name order, storedVersion()).
#ifndef QUORVEX_TESTS_CONTACTFIXTURE_H
#define QUORVEX_TESTS_CONTACTFIXTURE_H

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ContactRecorders.h"
#include "LoggedInRestFixture.h"
#include "QVContactManager.h"
#include "RawSqlite.h"
#include "RosterServerScript.h"

namespace quorvex {
namespace test {

class ContactFixture : public LoggedInRestFixture {
 protected:
  // Long enough for any confirmation on a loaded machine; the time-out tests shorten it.
  static constexpr int kConfirmationWaitMs = 20000;

  void SetUp() override {
    LoggedInRestFixture::SetUp();
    makeContacts(kConfirmationWaitMs);
  }

  void TearDown() override {
    contacts.reset();
    LoggedInRestFixture::TearDown();
  }

  ConnectionScript messageScript() override { return roster.script(); }

  // A new manager (the old one goes first) with the wait, the listener and the callback.
  void makeContacts(int waitMs) {
    contacts.reset();
    contacts = std::make_unique<QVContactManager>(session->getChatClient(), manager, database,
                                                  &chat, session, waitMs);
    contacts->registerContactListener(&listener);
    contacts->setMultiDevicesCallback(&multiDevices);
  }

  std::string dbFile() const { return workPath() + "/quorvexDB/" + kUser + ".db"; }
  std::vector<std::string> contactRows() const {
    return RawSqlite(dbFile()).queryColumn("SELECT username FROM contact ORDER BY username");
  }
  std::vector<std::string> blockRows() const {
    return RawSqlite(dbFile()).queryColumn("SELECT username FROM blacklist ORDER BY username");
  }
  std::string storedVersion() const {
    return RawSqlite(dbFile()).queryText("SELECT rosterversion FROM profile");
  }
  void storeContacts(const std::vector<std::string>& names) {
    RawSqlite file(dbFile());
    for (const std::string& name : names) {
      file.exec("INSERT INTO contact (username) VALUES ('" + name + "')");
    }
  }
  void storeVersion(const std::string& version) { database->saveRosterVersion(version); }

  // The id of the session's callback thread.
  std::thread::id callbackThreadId() {
    auto id = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> found = id->get_future();
    session->getCallbackThread()->executeTask([id] { id->set_value(std::this_thread::get_id()); });
    if (found.wait_for(kLongEnough) != std::future_status::ready) return {};
    return found.get();
  }
  // Returns once everything queued on the callback thread before it has run.
  bool drainCallbackThread() {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    session->getCallbackThread()->executeTask([done] { done->set_value(); });
    return ran.wait_for(kLongEnough) == std::future_status::ready;
  }

  RosterServerScript roster;
  RecordingChatManager chat;
  RecordingContactListener listener;
  RecordingMultiDevicesCallback multiDevices;
  std::unique_ptr<QVContactManager> contacts;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_CONTACTFIXTURE_H
