/*
 * Builds a chat manager on top of the session fixture and controls which servers it is told about.
 * Set-up logs in first and creates the chat manager last; tear-down goes the other way. Server
 * lists are put together as JSON text, then given to the fake HTTP server for later downloads, to
 * the list manager for immediate use, or to both.
 */
#include "ChatFixture.h"

#include <chrono>
#include <future>

#include "QVDNSManager.h"
#include "Waiting.h"

namespace quorvex {
namespace test {

void ChatFixture::SetUp() {
  SessionFixture::SetUp();
  downloadServerList(refusing.port());
  rest.answer("GET", kListPath, FakeHttpAnswer::ok(serverList({&rest}), "application/json"));
  logIn();
  restartChat(chatSettings());
}

void ChatFixture::TearDown() {
  releaseChat();
  mFile.reset();
  SessionFixture::TearDown();
}

QVChatManager::Settings ChatFixture::chatSettings() const {
  QVChatManager::Settings settings;
  settings.answerWait = std::chrono::milliseconds(3000);
  settings.connectionWait = std::chrono::seconds(5);
  return settings;
}

// The session was given a raw pointer, so it has to be removed before the chat manager is
// destroyed. With no chat manager, as on the first restartChat(), nothing happens.
void ChatFixture::releaseChat() {
  if (!chat) return;
  session->removeConnectionListener(chat.get());
  chat.reset();
}

void ChatFixture::restartChat(QVChatManager::Settings settings) {
  releaseChat();
  chat = std::make_unique<QVChatManager>(configManager, session, database, settings);
  chat->setGroupManager(&groups);
  chat->addListener(&events);
  // Registered last, so that the group manager and the listener are in place before the session
  // can notify it.
  session->addConnectionListener(chat.get());
}

std::string ChatFixture::serverList(const std::vector<const FakeHttpServer*>& hosts,
                                    const std::string& protocol) const {
  std::string restHosts;
  for (const FakeHttpServer* host : hosts) {
    if (!restHosts.empty()) restHosts += ",";
    restHosts += hostJson("127.0.0.1", host->port(), protocol);
  }
  return serverDocument(restHosts);
}

std::string ChatFixture::serverDocument(const std::string& restHosts) const {
  return "{\"msync-im\":{\"hosts\":[" + hostJson(server.host(), server.port(), "") +
         "]},\"rest\":{\"hosts\":[" + restHosts + "]}}";
}

void ChatFixture::holdServerList(const std::string& document) {
  // Parsed as a stored list is, the hosts keep the document's order.
  ASSERT_EQ(configManager->getDnsManager()->parseDnsServer(document, false)->mErrorCode,
            QVError::NO_ERROR);
}

void ChatFixture::useRestServers(const std::vector<const FakeHttpServer*>& hosts,
                                 const std::string& protocol) {
  const std::string text = serverList(hosts, protocol);
  rest.answer("GET", kListPath, FakeHttpAnswer::ok(text, "application/json"));
  holdServerList(text);
}

void ChatFixture::useRefusedRestHostFirst(const FakeHttpServer* next) {
  std::string restHosts = hostJson("127.0.0.1", rest.port(), "https");
  if (next) restHosts += "," + hostJson("127.0.0.1", next->port(), "http");
  holdServerList(serverDocument(restHosts));
}

std::thread::id ChatFixture::drainCallbacks() {
  // Shared with the task, which may still run after the wait below has timed out and this method
  // has returned.
  auto done = std::make_shared<std::promise<std::thread::id>>();
  std::future<std::thread::id> ran = done->get_future();
  session->getCallbackThread()->executeTask(
      [done] { done->set_value(std::this_thread::get_id()); });
  // On a timeout the result is the default id, which belongs to no running thread.
  if (ran.wait_for(kLongEnough) != std::future_status::ready) return std::thread::id();
  return ran.get();
}

RawSqlite& ChatFixture::file() {
  if (!mFile) mFile = std::make_unique<RawSqlite>(dbFile());
  return *mFile;
}

}  // namespace test
}  // namespace quorvex
