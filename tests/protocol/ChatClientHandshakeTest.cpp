/*
 * Logs a chat client in against a scripted fake server and checks what the handshake puts on the
 * wire, what the connection listener hears and how the connection ends. A test first prepares the
 * client's settings and the server's script, since the answers to a login are chosen by that
 * script, then connects and waits for frames or journal entries. After the waits it reads the
 * recorded frames, journal and log. The parameterised table covers the outcome of server answers,
 * while the single tests look into the contents of provisions, redirects, credentials and
 * connection states. The last test swaps the network for a connection whose writes fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ChatClientFixture.h"
#include "ConnectionBase.h"
#include "FakeWire.h"
#include "Hex.h"

namespace quorvex {
namespace protocol {
namespace {

using test::ConnectionScript;
using test::ReceivedFrame;
using test::Replies;
namespace answer = test::answer;

// Matches a substring in recorded lines of whatever level, so it serves both to show that a text
// was logged and that a secret was not.
bool logHolds(const RecordingLogHandler& log, const std::string& text) {
  for (const auto& line : log.lines()) {
    if (line.text.find(text) != std::string::npos) return true;
  }
  return false;
}

// Both passes share one client and one server: the first logs in without a key, the second again
// with one.
TEST_F(ChatClientTest, TokenLoginCarriesTheTokenTwiceWithoutAKeyAndOnlyEncryptedWithOne) {
  for (const bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted ? "with the server's key" : "without a key");
    if (encrypted) {
      // The client is still connected from the first pass, and a connect while connected opens
      // nothing, so without this close no second login would be sent.
      disconnectOnConnectionThread(ConnClosedByClient);
      useEncryption();
    }
    logIn();
    // Provisions of both passes pile up in the server's record, so the last one belongs to the
    // login just made.
    const ReceivedFrame login = provisions().back();
    ASSERT_TRUE(login.decoded()) << login.error;
    EXPECT_EQ(login.provision->auth(), kToken);
    EXPECT_EQ(login.envelope.guid().name(), "alice");
    EXPECT_EQ(login.envelope.guid().client_resource(), "res");
    // Without a key the token stands in the envelope as well as in the payload, which is the
    // "twice" of the test's name. The checks after this branch hold only for the encrypted pass.
    if (!encrypted) {
      EXPECT_EQ(login.envelope.auth(), kToken);
      EXPECT_FALSE(login.envelope.has_encrypt_key());
      EXPECT_EQ(login.envelope.encrypt_type(0), pb::ENCRYPT_NONE);
      continue;
    }
    EXPECT_FALSE(login.envelope.has_auth()) << "the token travels only inside the payload";
    // AES-128 takes a key of 16 bytes.
    EXPECT_EQ(login.sessionKey.size(), 16u);
    EXPECT_EQ(login.envelope.encrypt_type(0), pb::ENCRYPT_AES_128_CBC);
    EXPECT_NE(login.envelope.payload(), login.payload) << "the payload went encrypted";
  }
  EXPECT_FALSE(logHolds(mLog, "secret-token")) << "no credential reaches the log";
}

// Each row: the answers to successive logins, what the listeners hear, how many provisions
// the client sends, and whether it closes the connection.
struct HandshakeCase {
  // Becomes the last part of the test's name, so it must be unique among the rows and hold only
  // characters that GoogleTest accepts there.
  const char* name;
  // One entry per provision, in order; an entry built with then() sends several answers to the
  // same provision.
  std::vector<Replies> turns;
  // The full journal in order, pongs left out. It must not be empty, because the test waits for
  // its last entry.
  std::vector<std::string> heard;
  // The exact number over the whole connection, the first login included.
  std::size_t provisions;
  bool closes;
  const char* logged = "";  // a warning or error line the row writes, when it names one
};

// GoogleTest builds the fixture anew for each row, so no journal, log or connection carries over
// from one row to the next.
class ChatClientHandshakeTable : public ChatClientTest,
                                 public ::testing::WithParamInterface<HandshakeCase> {};

TEST_P(ChatClientHandshakeTable, EachAnswerLeadsWhereItsRowSays) {
  const HandshakeCase& row = GetParam();
  useEncryption();
  // The key stays set while the type goes back to none: the first login leaves in clear, yet the
  // client can encrypt once the server asks for it.
  mClient->setEncryptType(ENCRYPT_NONE);
  // No pong to the unread query: one written under a session key the client has dropped
  // since would not decode. The pong of settle() comes after the handshake.
  mServer.setDefaultScript(ConnectionScript()
                               .provisionAnswers(row.turns)
                               .afterProvisionAnswers(answer::silence())
                               .afterUnreadAnswers(answer::silence()));
  ASSERT_TRUE(connect());
  // Both waits are needed, as either event can be the last. In
  // EncryptedSuccessThenTwoRenegotiations "connect" is heard after the second provision and two
  // more provisions follow; in the refused rows the disconnect comes after the only provision.
  ASSERT_TRUE(waitForFramesOf(pb::MSync_Command_PROVISION, row.provisions));
  ASSERT_TRUE(mJournal.waitFor(row.heard.back()));
  // A row that closes cannot use settle(), which needs a pong over a live connection, so it waits
  // until the server sees the close.
  if (row.closes) {
    ASSERT_TRUE(mServer.waitForClientClose(0));
  } else {
    // Answered once the client is idle: nothing it was going to send is still to come.
    settle();
  }
  std::vector<std::string> heard = mJournal.entries();
  // The pong comes from settle() and is no part of the handshake, so the rows do not list it.
  heard.erase(std::remove(heard.begin(), heard.end(), "pong"), heard.end());
  EXPECT_EQ(heard, row.heard);
  // The earlier wait may be met while more are on the way; this exact count, taken after the
  // client is idle or gone, catches a login too many.
  EXPECT_EQ(provisions().size(), row.provisions);
  EXPECT_EQ(mServer.isOpen(0), !row.closes);
  for (const ReceivedFrame& frame : mServer.frames()) EXPECT_TRUE(frame.decoded()) << frame.error;
  RecordingLogHandler::Line line;
  if (*row.logged) {
    ASSERT_TRUE(mLog.find(row.logged, line)) << row.logged;
    EXPECT_GE(line.level, LogLevelWarning);
  }
}

// Code 16 makes the client log in again in clear, but the third such answer on a connection ends
// it: three provisions, then "disconnect 21". With only two of them the client stays: a clear
// login, an encrypted one after encryptEnable, then one clear login for each code 16 make 4
// provisions and a single "connect". Rows that "do nothing" put the ignored answer before a
// success in the same turn, so one provision and one "connect" show that the first answer neither
// restarted nor ended the login.
INSTANTIATE_TEST_SUITE_P(
    ChatClient, ChatClientHandshakeTable,
    ::testing::Values(
        HandshakeCase{"ThreeTimesClearEnds",
                      {answer::provisionCode(16), answer::provisionCode(16),
                       answer::provisionCode(16)},
                      {"disconnect 21"},
                      3,
                      true,
                      "Server ENCRYPT_DISABLE"},
        HandshakeCase{"EncryptedSuccessThenTwoRenegotiations",
                      {answer::encryptEnable(), then(answer::success(), answer::provisionCode(16)),
                       answer::provisionCode(16)},
                      {"connect"},
                      4,
                      false},
        HandshakeCase{"Refused", {answer::provisionCode(2)}, {"disconnect 11"}, 1, true},
        HandshakeCase{"BoundElsewhere", {answer::provisionCode(11)}, {"disconnect 16"}, 1, true},
        HandshakeCase{"Forbidden", {answer::provisionCode(12)}, {"disconnect 17"}, 1, true},
        HandshakeCase{"TooManyDevices", {answer::provisionCode(13)}, {"disconnect 18"}, 1, true},
        HandshakeCase{"EncryptionWithoutKeyEnds", {answer::encryptEnable(false)},
                      {"disconnect 21"}, 1, true, "Server ENCRYPT_ENABLE"},
        HandshakeCase{"DecryptFailureWithoutKeyEnds", {answer::decryptFailure(false)},
                      {"disconnect 21"}, 1, true, "Server DECRYPT_FAILURE"},
        HandshakeCase{"StatusWithoutCodeDoesNothing",
                      {then(answer::statusWithoutCode(), answer::success())},
                      {"connect"},
                      1,
                      false,
                      "ChatClient::handleProvision: status code -1 ignored"},
        HandshakeCase{"UnlistedCodeDoesNothing",
                      {then(answer::provisionCode(3), answer::success())},
                      {"connect"},
                      1,
                      false,
                      "ChatClient::handleProvision: status code 3 ignored"},
        HandshakeCase{"SuccessWithCodeZero", {answer::provisionCode(0)}, {"connect"}, 1, false},
        HandshakeCase{"RedirectWithoutServersDoesNothing",
                      {then(answer::redirect({}), answer::success())},
                      {"connect"},
                      1,
                      false},
        HandshakeCase{"TwoSuccessesOneConnect", {then(answer::success(), answer::success())},
                      {"connect"},
                      1,
                      false}),
    [](const ::testing::TestParamInfo<HandshakeCase>& info) { return info.param.name; });

// Plays the same answers as the table's EncryptedSuccessThenTwoRenegotiations row, but looks into
// each provision instead of counting them.
TEST_F(ChatClientTest, RenegotiatedProvisionsFollowTheServersWishes) {
  useEncryption();
  mClient->setEncryptType(ENCRYPT_NONE);
  mServer.setDefaultScript(
      ConnectionScript()
          .provisionAnswers({answer::encryptEnable(),
                             then(answer::success(), answer::provisionCode(16)),
                             answer::provisionCode(16)})
          .afterProvisionAnswers(answer::silence())
          .afterUnreadAnswers(answer::silence()));
  logIn(false);
  ASSERT_TRUE(waitForFramesOf(pb::MSync_Command_PROVISION, 4));
  const std::vector<ReceivedFrame> sent = provisions();
  // Provision 0 is the clear first login, 1 follows encryptEnable and is encrypted, 2 and 3 each
  // follow a code 16 and are clear again.
  const int expectedTypes[] = {0, 1, 0, 0};
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].envelope.encrypt_type(0), expectedTypes[i]) << "provision " << i;
    EXPECT_EQ(sent[i].envelope.has_encrypt_key(), expectedTypes[i] == 1) << "provision " << i;
    EXPECT_EQ(sent[i].provision->auth(), kToken) << "provision " << i;
  }
  EXPECT_EQ(sent[1].sessionKey.size(), 16u);
  // The client's own setting follows the negotiation too, not just the frames already sent.
  EXPECT_EQ(mClient->getEncryptType(), ENCRYPT_NONE);
  EXPECT_EQ(mClient->getEncryptPublicKey(), "");
  EXPECT_TRUE(logHolds(mLog, "Server ENCRYPT_ENABLE"));
  EXPECT_TRUE(logHolds(mLog, "Server ENCRYPT_DISABLE"));
}

// A server key that does not wrap the session key: the login goes without encryption, and
// says so to the server.
TEST_F(ChatClientTest, AFailedKeyWrapSendsTheLoginInClear) {
  useEncryption();
  // Must come after useEncryption(), whose key it replaces; the type still asks for encryption, so
  // the client does try to wrap a session key.
  mClient->setEncryptPublicKey("not a public key");
  logIn();
  const ReceivedFrame login = provisions().back();
  ASSERT_TRUE(login.decoded()) << login.error;
  EXPECT_EQ(login.envelope.encrypt_type(0), pb::ENCRYPT_NONE);
  // The field is present but empty, unlike in a login without any key, where it is absent. That
  // difference is how the server can tell a failed wrap.
  EXPECT_TRUE(login.envelope.has_encrypt_key());
  EXPECT_TRUE(login.envelope.encrypt_key().empty());
  EXPECT_EQ(login.envelope.payload(), login.payload) << "the payload went in clear";
  EXPECT_EQ(login.provision->auth(), kToken);
  // The failure changes the client's setting as well, so the type no longer claims an encryption
  // that did not take place.
  EXPECT_EQ(mClient->getEncryptType(), ENCRYPT_NONE);
  RecordingLogHandler::Line line;
  ASSERT_TRUE(mLog.find("encryptByRSAPublicKey failure!", line));
  EXPECT_EQ(line.level, LogLevelError);
}

TEST_F(ChatClientTest, FirstFrameAfterAKeylessSuccessIsTheBareUnreadQuery) {
  logIn();
  ASSERT_TRUE(waitForFramesOf(pb::MSync_Command_UNREAD, 1));
  // Compares raw bytes rather than decoded fields, so an extra or reordered field fails the test
  // even if the frame would still decode.
  EXPECT_EQ(test::toHex(framesOf(pb::MSync_Command_UNREAD)[0].raw),
            "00 00 00 08 08 00 40 01 4a 00 58 00");
  // Frame 0 is the login, so index 1 means that nothing was sent in between.
  EXPECT_EQ(mServer.frames()[1].command(), pb::MSync_Command_UNREAD) << "straight after login";
}

TEST_F(ChatClientTest, RedirectPicksOnlyUsableServersAndReachesTheSecondInstance) {
  test::FakeMessageServer second(test::FakeMessageServer::Options{payloadIv(), nullptr});
  // The first entry has port 0 and the second an empty host, so only the third can be picked and
  // the expected line is certain.
  mServer.setDefaultScript(ConnectionScript().provisionAnswers({answer::redirect(
      {{"127.0.0.1", 0}, {"", second.port()}, {"127.0.0.1", second.port()}})}));
  ASSERT_TRUE(connect());
  const std::string heard = "redirect 127.0.0.1:" + std::to_string(second.port());
  ASSERT_TRUE(mJournal.waitFor(heard));
  // Comparing the whole journal also shows that a redirect is announced without a "connect" or
  // "disconnect" beside it.
  EXPECT_EQ(mJournal.entries(), std::vector<std::string>{heard});

  // The session manager's part: close, point the client at the new server, connect again.
  disconnectOnConnectionThread(ConnClosedByClient);
  mClient->setServer("127.0.0.1", second.port());
  logIn();
  ASSERT_TRUE(second.waitForFrames(1));
  EXPECT_EQ(second.frames()[0].provision->auth(), kToken);
}

// The choice between a.example and b.example is left open, so either passes; c.example has port 0
// and must not be named. As the entry is not known beforehand, the test waits for a non-empty
// journal instead of a given line.
TEST_F(ChatClientTest, RedirectWithSeveralUsableServersNamesOneOfThem) {
  mServer.setDefaultScript(ConnectionScript().provisionAnswers(
      {answer::redirect({{"a.example", 1}, {"b.example", 2}, {"c.example", 0}})}));
  ASSERT_TRUE(connect());
  ASSERT_TRUE(test::eventually([&] { return !mJournal.entries().empty(); }));
  const std::vector<std::string> heard = mJournal.entries();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_TRUE(heard[0] == "redirect a.example:1" || heard[0] == "redirect b.example:2")
      << heard[0];
}

TEST_F(ChatClientTest, CredentialsOfOneLoginDoNotRideInTheNext) {
  // Drops the token the fixture logs in with, so that the first login holds just what the next two
  // lines set.
  mClient->clearCredentials();
  mClient->setPassword(userJid(), kPassword);
  // Same user as in setPassword, so the token joins the password instead of replacing it.
  mClient->setJid(userJid(), kToken);
  logIn();
  const pb::Provision both = *provisions().back().provision;
  EXPECT_EQ(both.password(), kPassword) << "within one login both credentials go";
  EXPECT_EQ(both.auth(), kToken);

  disconnectOnConnectionThread(ConnClosedByClient);
  mClient->clearCredentials();
  mClient->setJid(userJid(), "$t$secret-token-2");
  logIn();
  const pb::Provision tokenOnly = *provisions().back().provision;
  EXPECT_FALSE(tokenOnly.has_password());
  EXPECT_EQ(tokenOnly.auth(), "$t$secret-token-2");

  disconnectOnConnectionThread(ConnClosedByClient);
  // No clearCredentials() here on purpose of the check: the change from alice to bob must by
  // itself drop the token set for alice.
  mClient->setPassword(JID("bob", "org#app", "d", "res"), "secret-of-bob");
  logIn();
  const pb::Provision otherUser = *provisions().back().provision;
  EXPECT_EQ(otherUser.password(), "secret-of-bob");
  EXPECT_FALSE(otherUser.has_auth()) << "alice's token stays with alice";
  // This prefix is shared by the second token and bob's password, so one search covers both.
  EXPECT_FALSE(logHolds(mLog, "secret-"));
}

TEST_F(ChatClientTest, ConnectionEdges) {
  EXPECT_EQ(mClient->recv(1000), ConnNoConnection) << "before any connect";
  mClient->setServer("", 1);
  EXPECT_FALSE(connect());
  // Nothing can signal that a connection did not happen, so the test gives it 50 ms to show up.
  EXPECT_FALSE(mServer.waitForConnections(1, std::chrono::milliseconds(50)));

  mClient->setServer(mServer.host(), mServer.port());
  logIn();
  // Returns true without a new connection; the connection count at the end of the test proves the
  // second half.
  EXPECT_TRUE(connect()) << "already connected";
  ASSERT_TRUE(mServer.closeConnection(0));
  ASSERT_TRUE(mJournal.waitFor("disconnect 3"));
  RecordingLogHandler::Line line;
  EXPECT_TRUE(mLog.find("handleDisconnect:3", line));
  // The equality pins the whole line, with no further text around the code.
  EXPECT_EQ(line.text, "handleDisconnect:3");
  EXPECT_EQ(line.level, LogLevelError);

  // Opens the server's connection 1, the one whose close is awaited below; connection 0 was closed
  // by the server.
  logIn();
  disconnectOnConnectionThread(ConnClosedByClient);
  ASSERT_TRUE(mServer.waitForClientClose(1));
  EXPECT_EQ(mJournal.count("disconnect 14"), 0) << "a close of our own tells nobody";
  // Two logins give two connections; had the connect on a live connection opened one, there would
  // be three.
  EXPECT_EQ(mServer.connectionCount(), 2) << "the second connect opened nothing";
}

// A connection that connects at once and whose socket refuses every write, as one whose
// peer has gone.
class WriteRefusingConnection : public ConnectionBase {
 public:
  WriteRefusingConnection() : ConnectionBase(nullptr, "", -1) {}
  // Calls the handler before returning, so the client's first login is written while connect() is
  // still running. That write fails in send(), which reports the disconnect from inside
  // handleConnect. ConnOk still comes back afterwards, so the return value alone does not tell the
  // client that the connection is already lost.
  ConnectionError connect(int, bool) override {
    setState(StateConnected);
    if (dataHandler()) dataHandler()->handleConnect(this);
    return ConnOk;
  }
  // Returns at once without reading or waiting, whatever timeout is given.
  ConnectionError recv(int) override {
    return state() == StateConnected ? ConnOk : ConnNoConnection;
  }
  bool send(const std::string&, bool) override {
    // The state changes before the handler is told, so a handler that looks at the connection
    // finds it disconnected.
    setState(StateDisconnected);
    if (dataHandler()) dataHandler()->handleDisconnect(this, ConnNetworkIssue);
    return false;
  }
  ConnectionError receive() override { return ConnNoConnection; }
  void disconnect() override {}
  void cleanup() override { setState(StateDisconnected); }
  void getStatistics(long& received, long& sent) override { received = sent = 0; }
  // A further connection made from this one refuses writes as well.
  std::unique_ptr<ConnectionBase> newInstance() const override {
    return std::make_unique<WriteRefusingConnection>();
  }
};

TEST(ChatClientConnectTest, AConnectWhoseFirstLoginCannotBeWrittenFailed) {
  ChatClient client([](ConnectionType) { return std::make_unique<WriteRefusingConnection>(); });
  Journal journal;
  RecordingListener listener(journal);
  client.registerConnectionListener(&listener);
  client.setServer("127.0.0.1", 1);
  client.setJid(JID("alice", "org#app", "d", "res"), "$t$token");
  EXPECT_FALSE(client.connect(false, 5));
  // The listener hears the loss once and no "connect", although the connection itself had reported
  // one.
  EXPECT_EQ(journal.entries(), std::vector<std::string>{"disconnect 1"});
  EXPECT_EQ(client.recv(1000), ConnNoConnection);
  // The client is declared first and so destroyed last; without this it would outlive a listener
  // it still points to.
  client.removeConnectionListener(&listener);
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex
