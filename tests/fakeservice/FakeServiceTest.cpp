/*
 * Checks the fake service's default REST answers, its scripted answers and its command lines
 * without the chat client. Each test gets a fresh service on its own address; requests go in
 * through an ordinary HTTP client or as JSON command lines, and results are read from the answers
 * and from the service's own accounts, relay and messages. Since all these routes act on one
 * service object, a change made by one is visible to the others. Within a test the order of
 * requests matters, because later expectations rest on accounts, groups and scripts set up
 * earlier.
 */
#include "FakeService.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>

#include <string>

#include "FakeServiceCommands.h"

namespace quorvex {
namespace test {
namespace {

const std::string kApp = "/org/app";

// A parse error is reported but does not stop the test, and the message shows the text that
// failed. The document owns copies of its strings, so `text` may be a temporary.
rapidjson::Document parsed(const std::string& text) {
  rapidjson::Document document;
  document.Parse(text.c_str());
  EXPECT_FALSE(document.HasParseError()) << text;
  return document;
}

class FakeServiceTest : public ::testing::Test {
 protected:
  // The client takes its address from `service`, which is declared earlier and therefore already
  // constructed. The 20 second read timeout leaves ample room for the delayed answer scripted
  // below.
  FakeServiceTest() : client(service.restServer()) { client.set_read_timeout(20, 0); }

  httplib::Result post(const std::string& path, const std::string& body,
                       const std::string& token = "") {
    return client.Post((kApp + path).c_str(), headers(token), body, "application/json");
  }
  httplib::Result get(const std::string& path, const std::string& token) {
    return client.Get((kApp + path).c_str(), headers(token));
  }
  httplib::Result del(const std::string& path, const std::string& token) {
    return client.Delete((kApp + path).c_str(), headers(token));
  }

  // Logs in over HTTP, so the account must exist already; each call also adds one request to those
  // the service records.
  std::string tokenOf(const std::string& user, const std::string& password) {
    const auto answer = post("/token", "{\"username\":\"" + user + "\",\"password\":\"" +
                                           password + "\"}");
    EXPECT_EQ(answer->status, 200) << answer->body;
    return parsed(answer->body)["access_token"].GetString();
  }

  // The answer line of one command, parsed.
  rapidjson::Document command(const std::string& line) {
    // The quit flag is dropped here, so a test that cares about it calls commands.run itself.
    bool quit = false;
    return parsed(commands.run(line, quit));
  }

  // An empty token sends no Authorization header at all, which is how the tests ask as a stranger.
  static httplib::Headers headers(const std::string& token) {
    if (token.empty()) return {};
    return {{"Authorization", "Bearer " + token}};
  }

  // Declared first because the commands hold on to it and the client needs its address; it is also
  // destroyed last.
  FakeService service{FakeService::Options()};
  FakeServiceCommands commands{service};
  httplib::Client client;
};

// The account rows run in order: the second is a duplicate only because the first created "Alice",
// and names are compared without regard to case. The third lacks a password and creates nothing.
TEST_F(FakeServiceTest, AccountsAndTokensAnswerAsTheServiceDoes) {
  const struct {
    std::string body;
    int status;
    std::string error;
  } accounts[] = {
      {"{\"username\":\"Alice\",\"password\":\"pw\"}", 200, ""},
      {"{\"username\":\"alice\",\"password\":\"other\"}", 400, "duplicate_unique_property_exists"},
      {"{\"username\":\"bob\"}", 400, "illegal_argument"},
  };
  for (const auto& row : accounts) {
    const auto answer = post("/users", row.body);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, row.status) << row.body;
    if (!row.error.empty()) {
      EXPECT_EQ(parsed(answer->body)["error"].GetString(), row.error);
    }
  }
  // A wrong password and an unknown user are told apart by status, 400 against 404.
  EXPECT_EQ(post("/token", "{\"username\":\"alice\",\"password\":\"bad\"}")->status, 400);
  EXPECT_EQ(post("/token", "{\"username\":\"nobody\",\"password\":\"pw\"}")->status, 404);

  // Logging in as "ALICE" yields a token that belongs to "alice", the lower-case form under which
  // the account is kept.
  const std::string token = tokenOf("ALICE", "pw");
  EXPECT_EQ(service.accounts().userOfToken(token), "alice");
  // A missing token and an invented one are refused alike.
  EXPECT_EQ(get("/security", "")->status, 401);
  EXPECT_EQ(get("/security", "made-up")->status, 401);
  const auto security = get("/security", token);
  EXPECT_EQ(security->status, 200);
  EXPECT_EQ(parsed(security->body)["data"]["public_key"].GetString(),
            service.messages().publicKeyPem());
  // Either proof is enough alone: a valid token with no password, or the password with no token.
  EXPECT_TRUE(service.accounts().acceptsLogin("alice", "", token));
  EXPECT_TRUE(service.accounts().acceptsLogin("alice", "pw", ""));
  EXPECT_FALSE(service.accounts().acceptsLogin("bob", "", token)) << "another user's token";
}

// Follows one group through its life and compares the REST answers with the relay's member list,
// which decides who gets a group message.
TEST_F(FakeServiceTest, GroupsAreCreatedJoinedLeftAndDestroyedAndFeedTheFanOut) {
  for (const char* user : {"alice", "bob", "carol"}) service.accounts().addUser(user, "pw");
  const std::string alice = tokenOf("alice", "pw");
  const std::string carol = tokenOf("carol", "pw");
  const auto created = post("/chatgroups?version=v3",
                            "{\"name\":\"team\",\"description\":\"d\",\"maxusers\":50,"
                            "\"public\":true,\"membersonly\":false,\"owner\":\"alice\","
                            "\"members\":[\"Bob\",\"alice\"],\"welcome\":\"hi\"}",
                            alice);
  ASSERT_EQ(created->status, 200) << created->body;
  const std::string id = parsed(created->body)["data"]["id"].GetString();
  // The request names "Bob" and repeats the owner among the members. The relay lists the owner
  // first, lower-cases the names and holds alice just once.
  EXPECT_EQ(service.relay().members(id), (std::vector<std::string>{"alice", "bob"}));

  const rapidjson::Document specification =
      parsed(get("/chatgroups/" + id + "?version=v3", carol)->body);
  const rapidjson::Value& record = specification["data"][0];
  EXPECT_EQ(std::string(record["id"].GetString()), id);
  EXPECT_EQ(std::string(record["name"].GetString()), "team");
  EXPECT_EQ(std::string(record["owner"].GetString()), "alice");
  EXPECT_EQ(record["maxusers"].GetInt(), 50);
  EXPECT_TRUE(record["public"].GetBool());
  // The count includes the owner: alice and bob make 2. Carol asks before she joins, hence her
  // permission "none" below.
  EXPECT_EQ(record["affiliations_count"].GetInt(), 2);
  EXPECT_EQ(std::string(record["permission"].GetString()), "none") << "for the asking user";
  EXPECT_TRUE(record["roles"].IsArray());

  // The group was created with membersonly false, and applying makes carol a member at once, with
  // no approval step.
  EXPECT_EQ(post("/chatgroups/" + id + "/apply?version=v3", "", carol)->status, 200);
  EXPECT_EQ(service.relay().members(id), (std::vector<std::string>{"alice", "bob", "carol"}));
  const rapidjson::Document members = parsed(get("/chatgroups/" + id + "/users", alice)->body);
  // This list has two entries while the relay has three members, so the two cannot be compared
  // directly.
  EXPECT_EQ(members["data"].Size(), 2u);
  EXPECT_EQ(del("/chatgroups/" + id + "/quit?version=v3", carol)->status, 200);
  EXPECT_EQ(service.relay().members(id), (std::vector<std::string>{"alice", "bob"}));
  EXPECT_EQ(get("/chatgroups/404?version=v3", alice)->status, 404);

  // Carol has left and is not the owner. The refusal must leave the group intact, or alice's
  // delete below would answer 404 instead of 200.
  const auto refused = del("/chatgroups/" + id + "?version=v3", carol);
  EXPECT_EQ(refused->status, 403);
  EXPECT_EQ(std::string(parsed(refused->body)["error"].GetString()), "forbidden_op");
  const auto destroyed = del("/chatgroups/" + id + "?version=v3", alice);
  ASSERT_EQ(destroyed->status, 200) << destroyed->body;
  EXPECT_EQ(std::string(parsed(destroyed->body)["data"]["id"].GetString()), id);
  EXPECT_TRUE(service.relay().members(id).empty()) << "no fan-out for a destroyed group";
  EXPECT_EQ(get("/chatgroups/" + id, alice)->status, 404);
  EXPECT_EQ(del("/chatgroups/" + id, alice)->status, 404);
}

// Two scripts are queued for the same path, each good for one request. Three equal logins then
// meet the 503, the delayed answer and the plain default in turn.
TEST_F(FakeServiceTest, ScriptedAnswerWinsForItsTimesThenTheDefaultAnswersAgain) {
  service.accounts().addUser("alice", "pw");
  EXPECT_TRUE(command("{\"cmd\":\"script\",\"method\":\"POST\",\"path\":\"/org/app/token\","
                      "\"status\":503,\"body\":\"busy\",\"times\":1}")["ok"]
                  .GetBool());
  // With neither status nor body given, the script only delays: the default handler still produces
  // the answer.
  EXPECT_TRUE(command("{\"cmd\":\"script\",\"path\":\"/org/app/token\",\"delayMs\":300,"
                      "\"times\":1}")["ok"]
                  .GetBool());
  const std::string login = "{\"username\":\"alice\",\"password\":\"pw\"}";
  EXPECT_EQ(post("/token", login)->status, 503);
  // Started after the 503 has been received, so only the delayed request is measured.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(post("/token", login)->status, 200) << "the default answer, delayed";
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
  EXPECT_EQ(post("/token", login)->status, 200);

  const rapidjson::Document served =
      command("{\"cmd\":\"serveFile\",\"path\":\"/files/a.bin\",\"bodyBase64\":\"AAEC\"}");
  ASSERT_TRUE(served["ok"].GetBool());
  EXPECT_EQ(std::string(served["url"].GetString()), service.restServer() + "/files/a.bin");
  // Served files lie outside the /org/app prefix, so the client is used directly. The explicit
  // length 3 is needed because the expected bytes begin with a zero, which would end a plain C
  // string at once.
  EXPECT_EQ(client.Get("/files/a.bin")->body, std::string("\x00\x01\x02", 3));

  const rapidjson::Document recorded = command("{\"cmd\":\"requests\"}");
  // Three logins and the file download make 4, the download being last at index 3. Commands and
  // direct calls such as addUser are not HTTP requests and do not count.
  ASSERT_EQ(recorded["requests"].Size(), 4u);
  EXPECT_EQ(std::string(recorded["requests"][0]["path"].GetString()), "/org/app/token");
  EXPECT_EQ(std::string(recorded["requests"][3]["method"].GetString()), "GET");
}

// Each refusal must come back as a normal answer with "ok" false and the exact error text. Some
// rows leave a field out; others give one with an unacceptable value, such as the path "token" or
// the chatType "party".
TEST_F(FakeServiceTest, CommandsRefuseWhatTheyCannotDo) {
  const struct {
    std::string line;
    std::string error;
  } cases[] = {
      {"not json", "a command is one JSON object"},
      {"{\"cmd\":\"fly\"}", "unknown command \"fly\""},
      {"{\"cmd\":\"addUser\",\"user\":\"a\"}", "addUser needs user and password"},
      {"{\"cmd\":\"script\",\"path\":\"token\"}", "script needs a path"},
      {"{\"cmd\":\"push\",\"user\":\"bob\",\"kind\":\"disconnect\",\"reason\":\"NAP\"}",
       "disconnect needs a reason: USER_REMOVED, USER_LOGIN_ANOTHER_DEVICE, "
       "USER_PASSWORD_CHANGED or USER_KICKED_BY_OTHER_DEVICE"},
      {"{\"cmd\":\"push\",\"user\":\"bob\",\"kind\":\"muc\",\"operation\":\"NAP\",\"muc\":\"g\"}",
       "a muc push needs operation and muc"},
      {"{\"cmd\":\"send\",\"from\":\"a\",\"to\":\"b\",\"chatType\":\"party\"}",
       "a message needs from, to and a known chatType"},
  };
  for (const auto& row : cases) {
    const rapidjson::Document answer = command(row.line);
    EXPECT_FALSE(answer["ok"].GetBool()) << row.line;
    EXPECT_EQ(std::string(answer["error"].GetString()), row.error);
  }
  // The reason may also be given as a number. Pushing to a user with no device still succeeds and
  // merely reports that 0 were told.
  const rapidjson::Document kick = command(
      "{\"cmd\":\"push\",\"user\":\"bob\",\"kind\":\"disconnect\",\"reason\":2}");
  EXPECT_TRUE(kick["ok"].GetBool());
  EXPECT_EQ(kick["told"].GetInt(), 0) << "bob has no device";
  bool quit = false;
  // Quit only raises the flag and answers; acting on it is left to the caller.
  EXPECT_EQ(commands.run("{\"cmd\":\"quit\"}", quit), "{\"ok\":true}");
  EXPECT_TRUE(quit);
}

}  // namespace
}  // namespace test
}  // namespace quorvex
