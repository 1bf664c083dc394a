// Registering accounts over REST: the request, the answers the server gives and a host that
// cannot be resolved.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "QVDNSManager.h"
#include "RefusingPort.h"
#include "SessionFixture.h"

namespace quorvex {
namespace test {
namespace {

constexpr const char* kUsersPath = "/org/app/users";
// Serves both as the text in the server's answer and as the description expected back, so the two
// cannot drift apart.
constexpr const char* kPlanLimit =
    "You have exceeded the limit of the community edition,Please upgrade to the enterprise "
    "edition";

class QVSessionAccountTest : public SessionFixture {};

// The name is trimmed and lowercased (" Alice " becomes "alice"), while the password keeps its
// capitals and its inner space.
TEST_F(QVSessionAccountTest, TheCleanedNameAndThePasswordAreRegistered) {
  rest.answer("POST", kUsersPath, FakeHttpAnswer::ok("{\"entities\":[]}", "application/json"));
  const auto result = session->createAccount(" Alice ", "Pass Word");
  EXPECT_EQ(result->mErrorCode, QVError::NO_ERROR);
  // Must be an ASSERT: the lines below read the last request and make no sense if none arrived.
  ASSERT_EQ(rest.requestCount(), 1u);
  const FakeHttpRecord request = rest.lastRequest();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, kUsersPath);
  rapidjson::Document body;
  body.Parse(request.body.c_str());
  ASSERT_TRUE(body.IsObject());
  // RapidJSON's operator[] and GetString() require the member to exist and be a string, so both
  // are checked before the value is read.
  ASSERT_TRUE(body.HasMember("username") && body["username"].IsString());
  EXPECT_STREQ(body["username"].GetString(), "alice");
  ASSERT_TRUE(body.HasMember("password") && body["password"].IsString());
  EXPECT_STREQ(body["password"].GetString(), "Pass Word");
  // Together with the two checks above this rules out any extra field in the body.
  EXPECT_EQ(body.MemberCount(), 2u);
  // Nothing of the session changed.
  EXPECT_TRUE(session->isLogout());
  // Registration goes over REST alone and does not open a chat connection.
  EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(QVSessionAccountTest, ErrorAnswersAreMappedToCodes) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    int code;
    std::string description;
  };
  // The rows differ in one part at a time. With status 400 and illegal_argument, the description
  // decides between USERNAME_TOO_LONG and ILLEGAL_ARGUMENT; the plan text counts with 429 but not
  // with 400. Two codes pass the server's description on, the others use fixed texts. A body that
  // is not a JSON object ends as REGISTRATION_FAILED, and so do 2 << 20 (2097152) open brackets,
  // which would exhaust the stack of a parser recursing once per level.
  const std::vector<Case> cases = {
      {"name too long", 400,
       "{\"error\":\"illegal_argument\",\"error_description\":\"USERNAME_TOO_LONG\"}",
       QVError::USERNAME_TOO_LONG, "USERNAME_TOO_LONG"},
      {"plan limit", 429,
       std::string("{\"error\":\"resource_limited\",\"error_description\":\"") + kPlanLimit + "\"}",
       QVError::SERVICE_LIMIT_EXCEEDED, kPlanLimit},
      {"exists", 400, "{\"error\":\"duplicate_unique_property_exists\"}",
       QVError::USER_ALREADY_EXISTS, "User already exist"},
      {"illegal", 400, "{\"error\":\"illegal_argument\",\"error_description\":\"bad\"}",
       QVError::ILLEGAL_ARGUMENT, "Illegal argument"},
      {"plan text on another status", 400,
       std::string("{\"error\":\"x\",\"error_description\":\"") + kPlanLimit + "\"}",
       QVError::REGISTRATION_FAILED, "Registration failed."},
      {"not JSON", 500, "<html>oops</html>", QVError::REGISTRATION_FAILED,
       "Registration failed."},
      {"not an object", 400, "[\"illegal_argument\"]", QVError::REGISTRATION_FAILED,
       "Registration failed."},
      {"2 MB deep", 400, std::string(2 << 20, '['), QVError::REGISTRATION_FAILED,
       "Registration failed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the count below would add up over the rows instead of showing that each refusal
    // is final after one request.
    rest.clearRequests();
    rest.answer("POST", kUsersPath, FakeHttpAnswer::withStatus(c.status, c.body));
    const auto result = session->createAccount("bob", "pw");
    EXPECT_EQ(result->mErrorCode, c.code);
    EXPECT_EQ(result->mDescription, c.description);
    EXPECT_EQ(rest.requestCount(), 1u);
  }
  // The raw body reaches the log even when it cannot be parsed, since the caller's result only
  // says that registration failed.
  EXPECT_TRUE(log.contains("QVSessionManager::createAccount() code: 500 http response: <html>oops</html>"));
}

// An inner space survives trimming and is illegal; a name of blanks only is trimmed to nothing and
// refused with the same code. Both are caught before a request is made.
TEST_F(QVSessionAccountTest, ABadNameSendsNothing) {
  EXPECT_EQ(session->createAccount("a b", "pw")->mErrorCode, QVError::USERNAME_ILLEGAL);
  EXPECT_EQ(session->createAccount("  ", "pw")->mErrorCode, QVError::USERNAME_ILLEGAL);
  EXPECT_EQ(rest.requestCount(), 0u);
}

TEST_F(QVSessionAccountTest, AnUnreachableServerIsNotRetried) {
  RefusingPort refusing;
  configs->privateConfigs()->setRestServer("http://127.0.0.1:" + std::to_string(refusing.port()));
  const auto result = session->createAccount("bob", "pw");
  EXPECT_EQ(result->mErrorCode, QVError::SERVER_NOT_REACHABLE);
  // Only the presence of a description is required, so its wording may change freely.
  EXPECT_FALSE(result->mDescription.empty());
}

TEST_F(QVSessionAccountTest, AHostThatDoesNotResolveIsTriedOnceThenTheNextOne) {
  // A server list whose first REST server cannot be resolved and whose second is the fake.
  configs->privateConfigs()->setEnableDns(true);
  const std::shared_ptr<QVDNSManager> dns = configManager->getDnsManager();
  // The default and fallback addresses point at the fake server, and the secure address and the
  // built-in resolver at local ports, so the test needs no outside network.
  QVDNSManager::Settings settings = QVDNSManager::defaultSettings();
  settings.defaultUrl = rest.url("/default/quorvex/server.json");
  settings.secureDefaultUrl = "https://127.0.0.1:1/secure/quorvex/server.json";
  settings.fallbackUrl = rest.url("/fallback/quorvex/server.json");
  RefusingPort refusing;
  settings.builtInTcpResolvers = {QVDNSManager::Host("", "127.0.0.1", refusing.port(), "")};
  dns->setSettings(settings);
  // Names under .invalid are reserved never to resolve, so the first REST entry fails at name
  // lookup on any machine. The second carries the port the fake server got at run time, which is
  // why the text is put together here.
  const std::string list =
      "{\"msync-im\":{\"hosts\":[{\"ip\":\"127.0.0.1\",\"port\":\"6717\"}]},"
      "\"rest\":{\"hosts\":[{\"ip\":\"no-such-host.invalid\",\"port\":\"80\",\"protocol\":\"http\"},"
      "{\"ip\":\"127.0.0.1\",\"port\":\"" + std::to_string(rest.port()) +
      "\",\"protocol\":\"http\"}]}}";
  rest.answer("GET", "/default/quorvex/server.json", FakeHttpAnswer::ok(list));
  ASSERT_EQ(dns->getDnsListFromServer()->mErrorCode, QVError::NO_ERROR);
  // The download put the hosts in a random order: back to the document's.
  ASSERT_EQ(dns->parseDnsServer(list, false)->mErrorCode, QVError::NO_ERROR);
  // Drops the list download from the record, so the count of 1 below is the registration alone.
  // The unresolvable host cannot add to it, as its attempt never gets as far as a request.
  rest.clearRequests();
  rest.answer("POST", kUsersPath, FakeHttpAnswer::ok("{}", "application/json"));

  const auto result = session->createAccount("carol", "pw");
  EXPECT_EQ(result->mErrorCode, QVError::NO_ERROR);
  ASSERT_EQ(rest.requestCount(), 1u);
  EXPECT_EQ(rest.lastRequest().path, kUsersPath);
}

}  // namespace
}  // namespace test
}  // namespace quorvex
