// A lost connection: each reason's line and code, who hears it, and whether the session ends
// or reconnects, on which server and with which credential; a login in progress only learns
// the code.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "FakeWire.h"
#include "ServerListFixture.h"
#include "SessionFixture.h"
#include "SessionTestHelpers.h"

namespace quorvex {
namespace test {
namespace {

// Breaks the connection of a session running against fake servers and compares what follows with
// what each cause should bring. The break comes from a direct call of onDisconnect, from a stream
// the server closes, from a pushed message, or from a scripted refusal of a provision. Logs,
// listeners and connection counts keep growing while a test runs, so looped cases read a baseline
// before the trigger and compare only what came after it. Notices arrive on the callback thread,
// hence drainCallbacks before the heard codes are compared. A case that may leave the session
// logged in logs out and waits for connect state 0 before the next login.
class QVSessionDisconnectTest : public SessionFixture {
 protected:
  // The count covers the whole test, including the request made by logIn, so callers compare it
  // with a value taken earlier.
  std::size_t tokenRequests() const { return requestsTo(rest, kTokenPath); }
};

class QVSessionDisconnectServerListTest : public ServerListFixture {};

// Where the session should be once the reason is handled; same and other are relative to the
// server the case logged in on.
enum class After { SameServer, OtherServer, Logout };

// Passes each numeric reason straight to the session, so reasons the fake servers do not produce
// are covered as well.
TEST_F(QVSessionDisconnectServerListTest, EachReasonWhileLoggedIn) {
  struct Case {
    int reason;
    const char* line;
    int code;
    After after;
  };
  // These strings must outlive the table: its rows keep the bare pointers that c_str() returns.
  const std::string stream = "ConnStreamClosed, reconnect using different server";
  const std::string dns = "dns error, reconnect using different server";
  // A row gives the reason, the log line it must write once, the code it maps to and the outcome.
  // Reason 2, for instance, is reported as 303 and reconnects on the other server, while reason 13
  // is reported as 206 and logs out.
  const std::vector<Case> cases = {
      {0, "disconnecte reason: 0", 300, After::SameServer},
      {1, "network issue, just reconnect after random time", 303, After::SameServer},
      {2, stream.c_str(), 303, After::OtherServer},
      {3, stream.c_str(), 303, After::OtherServer},
      {4, dns.c_str(), 300, After::OtherServer},
      {5, dns.c_str(), 300, After::OtherServer},
      {6, dns.c_str(), 300, After::OtherServer},
      {7, "disconnecte reason: 7", 300, After::SameServer},
      {8, "ConnAuthenticationFailed", 202, After::SameServer},
      {9, "disconnecte reason: 9", 300, After::SameServer},
      {10, "disconnecte reason: 10", 300, After::SameServer},
      {11, "ConnAuthenticationFailed", 202, After::SameServer},
      {12, "ConnUserRemoved", 207, After::Logout},
      {13, "ConnUserLoginAnotherDevice", 206, After::Logout},
      {14, "disconnecte reason: 14", 300, After::SameServer},
      {15, "disconnecte reason: 15", 300, After::SameServer},
      {16, "ConnUserBindAnotherDevice", 213, After::Logout},
      {17, "ConnUserForbidden", 305, After::Logout},
      {18, "ConnUserLoginTooManyDevices", 214, After::Logout},
      {19, "ConnUserPasswordChanged", 216, After::Logout},
      {20, "ConnUserKickedByOtherDevice", 217, After::Logout},
      {21, "ConnTransferEncryptionFailure", 306, After::SameServer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("reason " + std::to_string(c.reason));
    // Two of the reasons replace the list further down, so each pass first puts back the one
    // naming both servers.
    answerList({{&server, &serverB}});
    logIn();
    // Taken after the login, when the server in use is known, and before the disconnect. Being
    // references, they keep naming the same two servers after the session has moved.
    FakeMessageServer& at = current();
    FakeMessageServer& away = other();
    FakeMessageServer& expected = c.after == After::OtherServer ? away : at;
    const int expectedConnections = expected.connectionCount();
    if (c.reason == protocol::ConnHostNotFound || c.reason == protocol::ConnTimeout) {
      // These download the list again first: the new one names only the other server, so
      // the one the reconnect takes from it is known.
      answerList({{&away, &away}, {&server, &serverB}});
    }
    // Baselines for this case: the log and the listener still hold what the earlier reasons left.
    const std::size_t linesBefore = log.texts().size();
    const std::size_t heardBefore = listener.disconnects().size();
    const int connectsBefore = listener.connects();

    session->onDisconnect(static_cast<protocol::ConnectionError>(c.reason));

    // Checked without waiting: a reason that ends the session must have done so by the time
    // onDisconnect returns.
    if (c.after == After::Logout) {
      EXPECT_TRUE(session->isLogout());
    } else {
      // The reconnect runs in the background, so its notice is awaited before the connection count
      // of the expected server is read.
      ASSERT_TRUE(listener.waitForConnects(connectsBefore + 1));
      EXPECT_EQ(expected.connectionCount(), expectedConnections + 1);
      EXPECT_TRUE(session->isLoggedIn());
    }
    // Without this a notice still in the queue would be missed, and the cases that expect none
    // would pass too early.
    drainCallbacks(*session);
    const std::vector<int> heard = tailFrom(listener.disconnects(), heardBefore);
    // Code 202 is kept from the listeners because the session can still reconnect: reason 8
    // expects an empty list, reason 12 expects exactly {207}.
    EXPECT_EQ(heard, c.code == 202 ? std::vector<int>{} : std::vector<int>{c.code});
    EXPECT_EQ(linesFrom(log, linesBefore, c.line), 1u);
    session->logout();
    // The next pass logs in on this same session, so the old connection must be gone first.
    ASSERT_TRUE(eventually([&] { return session->connectState() == 0; }));
  }
}

// Here the server really closes the stream. Connection indexes start at 0, so count - 1 is the
// newest one. The second connect notice is the reconnect's, the first being the login's, and the
// old server must still count one connection.
TEST_F(QVSessionDisconnectServerListTest, AServerClosingTheStreamMovesTheSessionToTheOther) {
  logIn();
  FakeMessageServer& at = current();
  FakeMessageServer& away = other();
  at.closeConnection(at.connectionCount() - 1);
  ASSERT_TRUE(listener.waitForConnects(2));
  ASSERT_TRUE(waitForProvisions(away, 1));
  EXPECT_EQ(at.connectionCount(), 1);
  drainCallbacks(*session);
  EXPECT_EQ(listener.disconnects(), std::vector<int>{QVError::SERVER_UNKNOWN_ERROR});
  EXPECT_TRUE(session->isConnected());
}

TEST_F(QVSessionDisconnectTest, RefusedCredentialsFetchATokenAndReconnectWithIt) {
  logIn();
  // Changed after the login, so the login holds the first token and only a later fetch can return
  // token-2.
  answerTokens("token-2");
  // Index 1 is the second connection, the one the reconnect opens; its provision is refused.
  server.setScript(1, ConnectionScript().provisionAnswers({answer::provisionCode(2)}));
  const std::size_t tokensBefore = tokenRequests();
  session->reconnect();
  ASSERT_TRUE(listener.waitForConnects(2));
  const std::vector<ReceivedFrame> provisions = provisionsOf(server);
  // The login sent the first provision, the reconnect repeated the old token in the second and was
  // refused, and the third carries the new token.
  ASSERT_EQ(provisions.size(), 3u);
  EXPECT_EQ(provisions[1].provision->auth(), std::string("$t$") + kToken);
  EXPECT_EQ(provisions[2].provision->auth(), "$t$token-2");
  EXPECT_EQ(tokenRequests(), tokensBefore + 1);
  drainCallbacks(*session);
  // The refusal was repaired without the user, so no listener may hear of it.
  EXPECT_TRUE(listener.disconnects().empty());
}

// A token login keeps no password to fetch a new token with: the refusal ends the session,
// and the listeners hear it.
TEST_F(QVSessionDisconnectTest, ATokenRefusedOnALaterConnectEndsTheTokenLogin) {
  ASSERT_EQ(session->login(kUser, "tok-1", QVSessionManager::TOKEN)->mErrorCode,
            QVError::NO_ERROR);
  // A default script, set after the login succeeded, refuses any further connection too, so a
  // retry could not slip through as a success.
  server.setDefaultScript(ConnectionScript().provisionAnswers({answer::provisionCode(2)}));
  const std::size_t tokensBefore = tokenRequests();
  session->reconnect();
  ASSERT_TRUE(listener.waitForDisconnects(1));
  EXPECT_EQ(listener.disconnects(), std::vector<int>{QVError::USERNAME_OR_PASSWORD_WRONG});
  EXPECT_TRUE(eventually([&] { return session->isLogout(); }));
  EXPECT_TRUE(log.contains("Fetch token failed, force logout: 202"));
  EXPECT_EQ(tokenRequests(), tokensBefore);
  // One connect for the login and one for the refused reconnect; the lines below check that no
  // third is made or planned.
  EXPECT_EQ(journal->connectCount(), 2u);
  EXPECT_FALSE(journal->waitForConnects(3, std::chrono::milliseconds(100)));
  EXPECT_EQ(planned->count(), 0u);
}

TEST_F(QVSessionDisconnectTest, AnswersOfTheServerThatEndOrRestartTheSession) {
  // A case fills either reconnectAnswers or pushed; an empty pushed selects the reconnect path
  // below.
  struct Case {
    const char* name;
    // Sent by the server: the answer to the reconnect's provision, or pushed on the
    // logged-in connection.
    std::vector<Replies> reconnectAnswers;
    std::vector<pb::Meta> pushed;
    int code;
    bool endsSession;
  };
  const std::vector<Case> cases = {
      {"forbidden", {answer::provisionCode(12)}, {}, QVError::SERVING_DISABLED, true},
      {"logged in on another device", {}, {wire::statisticsMeta(2, 7)},
       QVError::USER_LOGGED_INTO_ANOTHER_DEVICE, true},
      {"no agreement on the payload encryption",
       {answer::provisionCode(16), answer::provisionCode(16), answer::provisionCode(16)},
       {},
       QVError::SERVER_DECRYPTION_FAILED,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logIn();
    // Index of the connection just logged in; last + 1 is the one the reconnect will open. With
    // one connection so far, last is 0 and the script goes to index 1.
    const int last = server.connectionCount() - 1;
    const std::size_t heardBefore = listener.disconnects().size();
    const int connectsBefore = listener.connects();
    if (c.pushed.empty()) {
      server.setScript(last + 1, ConnectionScript().provisionAnswers(c.reconnectAnswers));
      session->reconnect();
    } else {
      ASSERT_TRUE(server.pushMetas(last, c.pushed));
    }
    ASSERT_TRUE(listener.waitForDisconnects(heardBefore + 1));
    if (c.endsSession) {
      EXPECT_TRUE(eventually([&] { return session->isLogout(); }));
    } else {
      // The baseline was read after this case's login, so one more notice means the reconnect
      // succeeded.
      ASSERT_TRUE(listener.waitForConnects(connectsBefore + 1));
      EXPECT_TRUE(session->isConnected());
    }
    drainCallbacks(*session);
    EXPECT_EQ(tailFrom(listener.disconnects(), heardBefore), std::vector<int>{c.code});
    session->logout();
    ASSERT_TRUE(eventually([&] { return session->connectState() == 0; }));
  }
}

// During a manual login the code comes back as the result, and nothing else may follow: no notice,
// no planned reconnect, no second connect. Even the refused credentials, which a logged-in
// password session answers with a fresh token, fail here at once.
TEST_F(QVSessionDisconnectTest, AnyReasonDuringAManualLoginIsItsResultAlone) {
  struct Case {
    const char* name;
    std::vector<Replies> answers;
    int code;
  };
  const std::vector<Case> cases = {
      {"refused", {answer::provisionCode(2)}, QVError::USERNAME_OR_PASSWORD_WRONG},
      {"bound to another device", {answer::provisionCode(11)}, QVError::USER_LOGIN_ANOTHER_DEVICE},
      {"forbidden", {answer::provisionCode(12)}, QVError::SERVING_DISABLED},
      {"too many devices", {answer::provisionCode(13)}, QVError::USER_LOGIN_TOO_MANY_DEVICES},
      {"stream closed", {answer::close()}, QVError::SERVER_UNKNOWN_ERROR},
      {"no agreement on the payload encryption",
       {answer::provisionCode(16), answer::provisionCode(16), answer::provisionCode(16)},
       QVError::SERVER_DECRYPTION_FAILED},
  };
  answerTokens();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No logout is needed between passes, since each failed login must leave the session logged
    // out.
    server.setDefaultScript(ConnectionScript().provisionAnswers(c.answers));
    const std::size_t connectsBefore = journal->connectCount();
    EXPECT_EQ(session->login(kUser, kPassword, QVSessionManager::PASSWORD)->mErrorCode, c.code);
    EXPECT_TRUE(session->isLogout());
    EXPECT_EQ(journal->connectCount(), connectsBefore + 1);
  }
  // One check after the loop covers all the cases, as neither the listener nor the planned count
  // is reset between them.
  drainCallbacks(*session);
  EXPECT_TRUE(listener.disconnects().empty());
  EXPECT_EQ(planned->count(), 0u);
}

}  // namespace
}  // namespace test
}  // namespace quorvex
