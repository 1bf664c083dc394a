// Remote debug commands, pushed as live frames by the fake message server: which messages
// are commands, what each one does, and that only the service's own account is obeyed.
//
// The saved log level is the process's: the test of "qv_stop_debug" before any start comes
// first.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "MainLogFolder.h"
#include "Message.h"
#include "QVDNSManager.h"
#include "QVDataReport.h"
#include "QVLog.h"
#include "ReceiveFixture.h"

namespace quorvex {
namespace test {
namespace {

// SetUp restarts the chat manager with one account named as a sender of debug commands, and most
// tests then push a command through obey(), which returns once the events are in and the commands
// have run. What a command did is read afterwards from the log, the log levels, the session or the
// fake servers. The main log's level and the usage reporter belong to the process and not to a
// test, so the tests set or stop them explicitly.
class QVChatManagerDebugCommandTest : public ReceiveFixture {
 protected:
  // Lower case on purpose of the comparison: SetUp names the account "Service", so each command
  // obeyed in these tests also shows that case is ignored.
  static constexpr const char* kService = "service";
  // The wait between a new server list and the reconnect. Two commands pushed together are
  // expected to fall within one such wait.
  static constexpr std::chrono::milliseconds kReconnectDelay{1500};

  // The base SetUp comes first because chatSettings() and restartChat() work on what it builds.
  // The settings take effect through the restart, so a change to them after it would not reach the
  // running chat manager.
  void SetUp() override {
    ReceiveFixture::SetUp();
    QVDataReport::get_instance()->stop();
    QVChatManager::Settings settings = chatSettings();
    // Compared without regard to case.
    settings.debugCommandSenders = {"Service"};
    settings.debugReconnectDelay = kReconnectDelay;
    restartChat(settings);
  }
  // The reporter is a process-wide object, so it is stopped here as well: reporting switched on by
  // one test must not run on into whatever follows.
  void TearDown() override {
    ReceiveFixture::TearDown();
    QVDataReport::get_instance()->stop();
  }

  // The value goes into the varint field and the type is set to INT to match it. Negative numbers
  // are passed the same way, as the idle time of -1 below.
  static pb::KeyValue intEntry(const std::string& key, int value) {
    pb::KeyValue entry;
    entry.set_key(key);
    entry.set_type(pb::KeyValue::INT);
    entry.set_varint_value(value);
    return entry;
  }
  // The sender is written both into the body and into the meta around it, so a command from
  // "mallory" names mallory in both places.
  static pb::Meta debugCommand(const std::string& action,
                               const std::vector<pb::KeyValue>& ext = {},
                               const std::string& from = kService) {
    pb::MessageBody body =
        wire::commandBody(pb::MessageBody::CHAT, wire::jid(from), wire::jid(kUser), action);
    for (const pb::KeyValue& entry : ext) *body.add_ext() = entry;
    return withBody(body, from);
  }
  // Pushes the metas and returns their events once every command they started has run.
  std::vector<ChatEvent> obey(const std::vector<pb::Meta>& metas) {
    push(metas);
    // The order matters: once settle() returns, the pushed frames have been handled and their
    // commands started, so the wait that follows has something to wait for. The other way round it
    // could return before a command had even been queued.
    std::vector<ChatEvent> seen = settle();
    EXPECT_TRUE(chat->waitForDebugCommands(kLongEnough));
    return seen;
  }
  // The server list naming `msync` as the message server and the REST fake, with a serving
  // type.
  std::string serverListOf(const FakeMessageServer& msync, int servingType = 0) const {
    // The serving type is written as a JSON string and not as a number, so disabled serving reads
    // "serving_type":"2".
    return "{\"msync-im\":{\"hosts\":[" + hostJson(msync.host(), msync.port(), "") +
           "]},\"rest\":{\"hosts\":[" + hostJson("127.0.0.1", rest.port(), "http") +
           "]},\"serving_config\":{\"serving_type\":\"" + std::to_string(servingType) + "\"}}";
  }
  static FakeHttpAnswer json(const std::string& body) {
    return FakeHttpAnswer::ok(body, "application/json");
  }
  // Two things must hold, the listener's disconnect code and the ended login, and they need not
  // come at the same moment. When the code is there but the session still counts as logged in, the
  // lambda returns false and the poll goes on.
  bool loggedOutWith305() {
    return eventually([&] {
      for (const int code : listener.disconnects()) {
        if (code == QVError::SERVING_DISABLED) return !session->isLoggedIn();
      }
      return false;
    });
  }
};

TEST_F(QVChatManagerDebugCommandTest, StopDebugBeforeAnyStartSetsTheErrorLevel) {
  ASSERT_EQ(QVLog::getInstance(0)->getLogLevel(), QVLog::LOG_DEBUG);
  // No start has saved a level yet, so the stop falls back to LOG_ERROR instead of leaving the
  // LOG_DEBUG the test began with.
  obey({debugCommand("qv_stop_debug")});
  EXPECT_EQ(QVLog::getInstance(0)->getLogLevel(), QVLog::LOG_ERROR);
  // The configuration keeps its level.
  EXPECT_EQ(configs->getLogLevel(), QVLog::LOG_DEBUG);
}

TEST_F(QVChatManagerDebugCommandTest, WhichMessagesAreDebugCommands) {
  struct Case {
    const char* name;
    pb::MessageBody body;
    const char* kind;
  };
  // A text with a command added behind it as second content. It is delivered as a command message,
  // but the debug action in it is not carried out, which the missing "print user: " line shows
  // below.
  pb::MessageBody secondBody =
      wire::textBody(pb::MessageBody::CHAT, wire::jid(kService), wire::jid(kUser), "hello");
  *secondBody.add_contents() = wire::commandBody(pb::MessageBody::CHAT, wire::jid(kService),
                                                 wire::jid(kUser), "qv_print_user")
                                   .contents(0);
  const auto commandOf = [](const std::string& action) {
    return wire::commandBody(pb::MessageBody::CHAT, wire::jid(kService), wire::jid(kUser),
                             action);
  };
  // A prefix needs something after it to make a debug command: "qv_" alone is an ordinary command
  // message, while "qv_zzz" counts as a debug command although no such action exists. The kind of
  // event tells the two apart, since debug commands are delivered as private messages.
  const std::vector<Case> cases = {
      {"the prefix alone", commandOf("qv_"), "onReceiveCmdMessages"},
      {"the other prefix alone", commandOf("quorvex::"), "onReceiveCmdMessages"},
      {"an unknown debug action", commandOf("qv_zzz"), "onReceivePrivateMessages"},
      {"the internal prefix", commandOf("quorvex::x"), "onReceivePrivateMessages"},
      {"a command of another kind", commandOf("refresh"), "onReceiveCmdMessages"},
      {"a command as second body", secondBody, "onReceiveCmdMessages"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pb::Meta meta = withBody(c.body, kService);
    const std::vector<ChatEvent> seen = obey({meta});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, c.kind);
    EXPECT_EQ(seen[0].ids(), std::vector<std::string>{std::to_string(meta.id())});
  }
  // The log gathers over the whole loop. Of the six cases only "qv_zzz" and "quorvex::x" may leave
  // a line, hence two in total and one for each.
  EXPECT_EQ(log.count("QV DEBUG : "), 2u);
  EXPECT_EQ(log.count("QV DEBUG : qv_zzz"), 1u);
  EXPECT_EQ(log.count("QV DEBUG : quorvex::x"), 1u);
  EXPECT_FALSE(log.contains("print user: "));
  EXPECT_TRUE(session->isLoggedIn());
}

TEST_F(QVChatManagerDebugCommandTest, StartDebugLowersEveryLevelAndStopPutsTheMainLogBack) {
  // A level that is neither the debug level nor the LOG_ERROR fallback, so that finding it again
  // after the stop can only mean it was saved and restored.
  QVLog::getInstance(0)->setLogLevel(QVLog::LOG_WARNING);
  obey({debugCommand("qv_start_debug")});
  EXPECT_EQ(QVLog::getInstance(0)->getLogLevel(), QVLog::LOG_DEBUG);
  EXPECT_EQ(configs->getLogLevel(), QVLog::LOG_DEBUG);
  EXPECT_EQ(QVChatManager::savedDebugLogLevel(), QVLog::LOG_WARNING);
  EXPECT_TRUE(log.contains("QVSessionManager::updateLogLevel"));

  // The stop undoes half of the start: the main log returns to LOG_WARNING, while the
  // configuration stays at LOG_DEBUG.
  obey({debugCommand("qv_stop_debug")});
  EXPECT_EQ(QVLog::getInstance(0)->getLogLevel(), QVLog::LOG_WARNING);
  EXPECT_EQ(configs->getLogLevel(), QVLog::LOG_DEBUG);
}

TEST_F(QVChatManagerDebugCommandTest, PrintUserNamesTheUserAndTheApplication) {
  obey({debugCommand("qv_print_user")});
  EXPECT_TRUE(log.contains("print user: alice appkey: org#app"));
}

TEST_F(QVChatManagerDebugCommandTest, DelayConnectWithoutAttributesDoesNothing) {
  // The command is accepted and logged, but without a serving type there is nothing to act on.
  obey({debugCommand("qv_delay_connect")});
  EXPECT_EQ(log.count("QV DEBUG : qv_delay_connect"), 1u);
  EXPECT_FALSE(log.contains("QVSessionManager::delayConnect"));
  EXPECT_TRUE(session->isLoggedIn());
}

TEST_F(QVChatManagerDebugCommandTest, DelayConnectOfShortConnectingDelaysWithTheDefaults) {
  // The serving type alone is enough to start the delay, and both times that are not given become
  // 180 seconds.
  obey({debugCommand("qv_delay_connect", {intEntry("serving_type", 1)})});
  EXPECT_TRUE(log.contains("QV DEBUG : qv_delay_connect idle_seconds: 180 delay_seconds: 180"));
  EXPECT_TRUE(log.contains("QVSessionManager::delayConnect"));
}

TEST_F(QVChatManagerDebugCommandTest, DelayConnectTakesItsNumbers) {
  obey({debugCommand("qv_delay_connect", {intEntry("serving_type", 1),
                                          intEntry("idle_seconds", -1),
                                          intEntry("delay_seconds", 7)})});
  EXPECT_TRUE(log.contains("QV DEBUG : qv_delay_connect idle_seconds: -1 delay_seconds: 7"));
  // Any connection has been idle for longer than that: the session closes and plans its
  // reconnect.
  ASSERT_TRUE(eventually([&] {
    // The list is searched as a whole, since other reconnects may have been planned too. The 7
    // seconds of the command appear as 7000 milliseconds.
    for (const int delay : planned->delays()) {
      if (delay == 7000) return true;
    }
    return false;
  }));
}

TEST_F(QVChatManagerDebugCommandTest, DelayConnectWhileShortConnectingAlreadyDoesNothing) {
  // Serving type 1 is put in place first, so the command asks for a state the client is already
  // in.
  configManager->getDnsManager()->getServingConfig().set(1, 180, 180);
  obey({debugCommand("qv_delay_connect", {intEntry("serving_type", 1)})});
  EXPECT_TRUE(log.contains("already short connect, do nothing"));
  EXPECT_FALSE(log.contains("QVSessionManager::delayConnect"));
}

TEST_F(QVChatManagerDebugCommandTest, DelayConnectOfDisabledServingLogsTheUserOut) {
  // Serving type 2 ends the login instead of delaying a connection, so no times are given.
  obey({debugCommand("qv_delay_connect", {intEntry("serving_type", 2)})});
  EXPECT_TRUE(loggedOutWith305());
}

TEST_F(QVChatManagerDebugCommandTest, TwoServerListCommandsReconnectOnceToTheSecondHost) {
  FakeMessageServer second;
  // The answers are used in turn: the first command gets a list with the present server, the
  // second a list with the new one. As both commands share a single delayed reconnect, the list
  // fetched last decides where it goes.
  rest.answer("GET", kListPath, {json(serverListOf(server)), json(serverListOf(second))});
  const int connectionsBefore = server.connectionCount();
  obey({debugCommand("qv_retrieve_dns"), debugCommand("qv_retrieve_dns")});
  ASSERT_TRUE(second.waitForConnections(1));
  // An accepted connection is not yet a login, so the test also waits until the new server knows
  // the connection as the user's.
  ASSERT_TRUE(eventually([&] { return second.connectionOf(kUser) >= 0; }));
  EXPECT_EQ(log.count("delay to reconnect"), 1u);
  // The unchanged count shows that the first list did not cause a reconnect of its own to the old
  // server.
  EXPECT_EQ(server.connectionCount(), connectionsBefore);
  EXPECT_EQ(second.connectionCount(), 1);
}

TEST_F(QVChatManagerDebugCommandTest, AServerListThatDisablesServingLogsTheUserOut) {
  // The list names the server already in use, so its serving type is what makes the difference.
  rest.answer("GET", kListPath, json(serverListOf(server, 2)));
  obey({debugCommand("qv_retrieve_dns")});
  EXPECT_TRUE(loggedOutWith305());
}

TEST_F(QVChatManagerDebugCommandTest, AServerListThatCannotBeHadLeavesTheConnectionAlone) {
  // The fetch fails before there is a list to apply, so neither the delay nor the reconnect may
  // begin.
  rest.answer("GET", kListPath, FakeHttpAnswer::withStatus(500));
  const int connectionsBefore = server.connectionCount();
  obey({debugCommand("qv_retrieve_dns")});
  EXPECT_TRUE(log.contains("QV DEBUG : qv_retrieve_dns failed"));
  EXPECT_FALSE(log.contains("delay to reconnect"));
  EXPECT_TRUE(session->isLoggedIn());
  EXPECT_EQ(server.connectionCount(), connectionsBefore);
}

TEST_F(QVChatManagerDebugCommandTest, UsageReportingIsSwitchedOnAndOff) {
  // SetUp stopped the reporter, so finding it enabled is the work of this command.
  obey({debugCommand("qv_start_reportdata")});
  EXPECT_TRUE(QVDataReport::get_instance()->enableServer());
  obey({debugCommand("qv_stop_reportdata")});
  EXPECT_FALSE(QVDataReport::get_instance()->enableServer());
}

TEST_F(QVChatManagerDebugCommandTest, OnlyTheServiceLiveAndOneToOneIsObeyed) {
  // Serving type 2 makes obedience visible: if either command were carried out, the user would be
  // logged out.
  const std::vector<pb::KeyValue> logOut = {intEntry("serving_type", 2)};
  // Somebody else's command, and the service's in a group: reported, not carried out.
  pb::MessageBody inGroup = wire::commandBody(pb::MessageBody::GROUPCHAT, wire::jid(kService),
                                              wire::jid("g1", chat->groupDomain()),
                                              "qv_delay_connect");
  for (const pb::KeyValue& entry : logOut) *inGroup.add_ext() = entry;
  const std::vector<ChatEvent> seen =
      obey({debugCommand("qv_delay_connect", logOut, "mallory"), withBody(inGroup, kService)});
  // The two messages may come in one event or in two, so the messages are added up rather than the
  // events.
  size_t reported = 0;
  for (const ChatEvent& event : seen) {
    EXPECT_EQ(event.kind, "onReceivePrivateMessages");
    reported += event.messages.size();
  }
  EXPECT_EQ(reported, 2u);
  EXPECT_TRUE(log.contains("debug command not obeyed: qv_delay_connect from: mallory"));
  EXPECT_TRUE(log.contains("debug command not obeyed: qv_delay_connect from: service"));

  // The service's command in a history page.
  protocol::Message node(debugCommand("qv_delay_connect", logOut));
  // The group command above already left one line with this sender, so the refusal of the history
  // command brings the count from one to two.
  chat->handleMessageList({&node}, true, kService);
  EXPECT_EQ(log.count("debug command not obeyed: qv_delay_connect from: service"), 2u);

  // A command that is carried out comes after any queued before it.
  obey({debugCommand("qv_print_user")});
  ASSERT_TRUE(log.contains("print user: "));
  settle();
  EXPECT_TRUE(session->isLoggedIn());
  for (const int code : listener.disconnects()) EXPECT_NE(code, QVError::SERVING_DISABLED);
}

TEST_F(QVChatManagerDebugCommandTest, WithoutNamedAccountsNoCommandIsObeyed) {
  // The restart with the plain settings drops the account SetUp named. An empty list of senders
  // lets nobody in, rather than everybody.
  restartChat(chatSettings());
  obey({debugCommand("qv_delay_connect", {intEntry("serving_type", 2)})});
  EXPECT_TRUE(log.contains("debug command not obeyed: qv_delay_connect from: service"));
  settle();
  EXPECT_TRUE(session->isLoggedIn());
}

TEST_F(QVChatManagerDebugCommandTest, AHeldLogUploadDoesNotHoldUpTheConnection) {
  MainLogFolder logs(dir.file("logs"));
  rest.answer("POST", "/quorvex/logger/chatfiles",
              json("{\"entities\":[{\"uuid\":\"u-1\"}]}").delayed(kLongEnough));
  const pb::Meta upload = debugCommand("qv_upload_log");
  push({upload});
  // The request must have reached the server before the next push. Otherwise bob's message could
  // be handled before the upload began, and the test would prove nothing about a held upload.
  ASSERT_TRUE(eventually([&] {
    for (const FakeHttpRecord& record : rest.requests()) {
      if (record.path == "/quorvex/logger/chatfiles") return true;
    }
    return false;
  }));
  push({incoming("bob", 880001, "while uploading")});
  // The command's own event comes first, in the order of the pushes, and bob's message follows
  // although the upload has no answer yet.
  EXPECT_EQ(summary(settle()),
            (std::vector<std::string>{"onReceivePrivateMessages:" + std::to_string(upload.id()),
                                      "onReceiveMessages:880001"}));
  // The upload is still held.
  EXPECT_FALSE(chat->waitForDebugCommands(std::chrono::milliseconds(0)));
  // Without this release the wait below would compete with a delay just as long as itself.
  rest.releaseDelays();
  EXPECT_TRUE(chat->waitForDebugCommands(kLongEnough));
}

}  // namespace
}  // namespace test
}  // namespace quorvex
