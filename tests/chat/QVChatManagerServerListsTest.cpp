// The lists the service keeps, fetched over REST against the fake HTTP server: the pages of
// a group message's read acknowledgements and the user's conversation channels, with the
// requests as the server recorded them and the rows read with the SQLite C API.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "ChatFixture.h"
#include "PathSegmentNames.h"
#include "QVImageMessageBody.h"
#include "QVMessage.h"
#include "QVTextMessageBody.h"
#include "Waiting.h"

namespace quorvex {
namespace test {
namespace {

using Acks = std::vector<std::shared_ptr<QVGroupReadAck>>;

// Each test scripts an answer for one path on `rest`, calls the manager, and then compares five
// things as needed: the returned objects, the error, the recorded requests, the log, and the rows
// in the database file. The static helpers build the service's JSON, so a test spells out only the
// fields it is about.
class QVChatManagerServerListsTest : public ChatFixture {
 protected:
  void TearDown() override {
    // The conversations' writes end while the manager still holds their queue, so that its
    // worker is joined rather than left to finish on its own.
    quiesce();
    ChatFixture::TearDown();
  }

  // The ids in both paths must match what the helpers ask for: fetchAcks() names m1 in g1, and the
  // channel list is that of the login user, alice. A scripted answer under another path would not
  // be met.
  static constexpr const char* kAcksPath = "/org/app/chatgroups/g1/acks/m1";
  static constexpr const char* kChannelsPath = "/org/app/users/alice/user_channels";

  // A group message the user sent, stored.
  std::shared_ptr<QVMessage> storedGroupMessage(const std::string& id) {
    auto message = QVMessage::createSendMessage(
        kUser, "g1", std::make_shared<QVTextMessageBody>("mine"), QVMessage::GROUP_CHAT);
    // The id is set before the insert, so the row is stored under the id that the acknowledgement
    // path carries and the count can be found by it.
    message->setMsgId(id);
    message->setStatus(QVMessage::SUCCESS);
    EXPECT_TRUE(chat->insertMessages({message}));
    // Handing back the same object lets a test see whether a fetched count also reaches a message
    // already held in memory, not just its row.
    return message;
  }

  // `total` goes both ways: the call reads the number the caller holds and overwrites it when the
  // page brings one. It may be null. Note the argument order, message before group, while the URL
  // puts the group first.
  QVCursorResultRaw<std::shared_ptr<QVGroupReadAck>> fetchAcks(QVError& error, int* total,
                                                                int pageSize = 20,
                                                                const std::string& cursor = "") {
    return chat->fetchGroupReadAcks("m1", "g1", error, pageSize, total, cursor);
  }

  // A channel object of the conversation list: the full identifier, the unread count (none
  // when negative) and the latest message, sent by `from` to `to`.
  // `bodies` is the payload's JSON array of bodies, written plainly.
  static std::string channel(const std::string& channelId, int unread, const std::string& id,
                             const std::string& from, const std::string& to,
                             long long timestamp = 1700000000000LL,
                             const std::string& bodies = R"([{"type":"txt","msg":"hi"}])") {
    // The payload is a JSON document carried as a string inside the outer JSON, so each quote in
    // it gets a backslash: {"from":"bob" is written as {\"from\":\"bob\". Nothing else is escaped,
    // so `bodies` must hold no backslashes of its own.
    std::string payload;
    // The concatenation ends in one temporary string, which the range loop keeps alive until its
    // last round.
    for (const char c : R"({"from":")" + from + R"(","to":")" + to + R"(","bodies":)" + bodies +
                            "}") {
      if (c == '"') payload += '\\';
      payload += c;
    }
    std::string text = "{\"channel_id\":\"" + channelId + "\",";
    // With -1 the field is left out, with 0 it is written as "unread_num":0, so a test can tell an
    // absent count from a zero one.
    if (unread >= 0) text += "\"unread_num\":" + std::to_string(unread) + ",";
    return text + "\"meta\":{\"payload\":\"" + payload + "\",\"id\":\"" + id +
           "\",\"timestamp\":" + std::to_string(timestamp) + "}}";
  }
  // A full identifier is the app key, an underscore, the name, and the domain after the @. The
  // manager has to cut the bare name "bob" out of it again.
  static std::string userChannel(const std::string& name) {
    return std::string(kAppKey) + "_" + name + "@quorvex.im";
  }
  // Differs from userChannel() only in the domain, which is what turns the entry into a group
  // conversation. The domain is read from the manager, hence a member function and not a static
  // one.
  std::string groupChannel(const std::string& name) const {
    return std::string(kAppKey) + "_" + name + "@" + chat->groupDomain();
  }
  // Entries are joined as they stand, without any check, so a test can slip in an object that
  // lacks a field.
  static std::string channels(const std::vector<std::string>& entries) {
    std::string list;
    for (const std::string& entry : entries) list += (list.empty() ? "" : ",") + entry;
    return "{\"data\":{\"channel_infos\":[" + list + "]}}";
  }
  static FakeHttpAnswer json(const std::string& body) {
    return FakeHttpAnswer::ok(body, "application/json");
  }

  // Counts by path are needed where the token request lands on the same host as the list request;
  // the host's plain request count would mix the two.
  std::vector<FakeHttpRecord> requestsTo(const FakeHttpServer& host, const std::string& path) {
    std::vector<FakeHttpRecord> found;
    for (const FakeHttpRecord& record : host.requests()) {
      if (record.path == path) found.push_back(record);
    }
    return found;
  }
  // Conversation rows are written on the conversation manager's task queue, so a test that reads
  // them from the file calls this first. EXPECT and not ASSERT: when the wait runs out, the
  // failure is reported and TearDown() still goes on to the base class.
  void quiesce() {
    EXPECT_TRUE(chat->conversationManager()->taskQueue()->waitForQueuedTasks(kLongEnough));
  }
  // Gives rows such as "bob:0" for a single chat and "g1:1" for a group. Sorting by id makes the
  // comparison independent of the order of the writes.
  std::vector<std::string> conversationRows() {
    return file().queryColumn("SELECT id || ':' || type FROM conversation ORDER BY id");
  }
};

// --- Group read acknowledgements ---

TEST_F(QVChatManagerServerListsTest, APageSizeBelowOneAsksForTenWithTheToken) {
  // An empty data object is a valid page without acknowledgements, so the call succeeds and only
  // the request is of interest.
  rest.answer("GET", kAcksPath, json("{\"data\":{}}"));
  for (const int pageSize : {0, -5}) {
    SCOPED_TRACE(pageSize);
    // Without this, the second round would count the first round's request too and fail the check
    // for exactly one.
    rest.clearRequests();
    QVError error;
    fetchAcks(error, nullptr, pageSize);
    EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
    ASSERT_EQ(rest.requestCount(), 1u);
    const FakeHttpRecord sent = rest.lastRequest();
    EXPECT_EQ(sent.method, "GET");
    // An empty cursor is still sent, as a `key` parameter without a value.
    EXPECT_EQ(sent.target, std::string(kAcksPath) + "?limit=10&key=");
    EXPECT_GE(sent.indexOfHeaderLine("Authorization:Bearer " + std::string(kToken)), 0);
  }
}

TEST_F(QVChatManagerServerListsTest, IdsAndTheCursorArriveEncoded) {
  // No answer is scripted for this path, so the error is left unchecked; what counts is the target
  // the server recorded.
  QVError error;
  chat->fetchGroupReadAcks("m/1?x", "g/1&y=2", error, 5, nullptr, "k&limit=99");
  ASSERT_GT(rest.requestCount(), 0u);
  // Unencoded, the slash in "g/1&y=2" would add a path segment, the question mark in "m/1?x" would
  // start the query early, and the cursor "k&limit=99" would bring a second limit. Encoded, they
  // are %2F, %3F and %26, and the limit stays 5.
  EXPECT_EQ(rest.lastRequest().target,
            "/org/app/chatgroups/g%2F1%26y%3D2/acks/m%2F1%3Fx?limit=5&key=k%26limit%3D99");
}

TEST_F(QVChatManagerServerListsTest, ANameReachesTheServerAsOneSegmentOrNotAtAll) {
  // One row for each place where a name enters a path; every row is run with every name of
  // pathSegmentNames().
  struct Builder {
    const char* name;
    // The path the name's segment is put into, the place marked "{}".
    const char* path;
    std::function<void(const std::string& name, QVError& error)> call;
  };
  const std::vector<Builder> builders = {
      {"the group of read acknowledgements", "/org/app/chatgroups/{}/acks/m1",
       [this](const std::string& name, QVError& error) {
         chat->fetchGroupReadAcks("m1", name, error, 5, nullptr, "");
       }},
      {"the message of read acknowledgements", "/org/app/chatgroups/g1/acks/{}",
       [this](const std::string& name, QVError& error) {
         chat->fetchGroupReadAcks(name, "g1", error, 5, nullptr, "");
       }},
      {"the login user's channels", "/org/app/users/{}/user_channels",
       [this](const std::string& name, QVError& error) {
         // The list's path takes its name from the configuration, so the login name is swapped for
         // the length of the call and put back at once for the rounds that follow.
         configManager->setUserName(name);
         chat->getConversationsFromServer(error);
         configManager->setUserName(kUser);
       }},
  };
  for (const Builder& builder : builders) {
    for (const PathSegmentName& name : pathSegmentNames()) {
      SCOPED_TRACE(std::string(builder.name) + " \"" + name.text + "\"");
      rest.clearRequests();
      QVError error;
      builder.call(name.text, error);
      // Stays empty for a name that has no form to be sent in, where `sent` is null; the check is
      // then given no resource to expect.
      std::string path;
      if (name.sent) {
        path = builder.path;
        // Replaces the two characters of the mark with the expected encoded form: a `sent` of
        // "a%2Fb" in the third row would give /org/app/users/a%2Fb/user_channels.
        path.replace(path.find("{}"), 2, name.sent);
      }
      expectOnlyTheNamedResource(rest, error, path);
    }
  }
}

TEST_F(QVChatManagerServerListsTest, APageGivesItsAcksTheTotalAndTheNextCursor) {
  const auto message = storedGroupMessage("m1");
  // The total, 3, differs from the two entries on the page, so a count taken from the length of
  // the list would be noticed.
  rest.answer("GET", kAcksPath,
              json("{\"data\":{\"total\":3,\"userlist\":["
                   "{\"username\":\"bob\",\"meta_id\":\"a1\",\"timestamp\":1700000000001,"
                   "\"ack_content\":\"seen\"},"
                   "{\"username\":\"carol\",\"meta_id\":\"a2\",\"timestamp\":1700000000002}],"
                   "\"next_key\":\"k2\"}}"));
  // Starting from an error and a total of -1 shows that a successful call sets both and does not
  // just leave them alone.
  QVError error(QVError::GENERAL_ERROR);
  int total = -1;
  const auto page = fetchAcks(error, &total);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(error.mDescription, "No error");
  EXPECT_EQ(total, 3);
  EXPECT_EQ(page.nextPageCursor(), "k2");
  const Acks& acks = page.result();
  ASSERT_EQ(acks.size(), 2u);
  EXPECT_EQ(acks[0]->from, "bob");
  EXPECT_EQ(acks[0]->ackId, "a1");
  EXPECT_EQ(acks[0]->timestamp, 1700000000001LL);
  EXPECT_EQ(acks[0]->content, "seen");
  EXPECT_EQ(acks[1]->from, "carol");
  // Carol's entry has no ack_content, which reads as an empty text and does not spoil the page.
  EXPECT_EQ(acks[1]->content, "");
  for (const auto& ack : acks) {
    // Each acknowledgement carries the total of the whole message, 3, and not its place or the
    // page's size.
    EXPECT_EQ(ack->count, 3);
    ASSERT_TRUE(ack->msg);
    EXPECT_EQ(ack->msg->msgId(), "m1");
  }
  // The total is kept twice, in the row and in the message object the test still holds; both must
  // follow the page.
  EXPECT_EQ(file().queryInt("SELECT groupackcount FROM group_acks WHERE msgid = 'm1'"), 3);
  EXPECT_EQ(message->groupAckCount(), 3);
}

TEST_F(QVChatManagerServerListsTest, APageWithoutTotalCountsWhatTheCallerHeld) {
  storedGroupMessage("m1");
  rest.answer("GET", kAcksPath,
              json("{\"data\":{\"userlist\":[{\"username\":\"bob\",\"meta_id\":\"a1\"}]}}"));
  QVError error;
  // The answer has no total, so the 7 passed in is what the acknowledgements carry, and the
  // variable keeps its value.
  int total = 7;
  const auto held = fetchAcks(error, &total);
  ASSERT_EQ(held.result().size(), 1u);
  EXPECT_EQ(held.result()[0]->count, 7);
  EXPECT_EQ(total, 7);
  EXPECT_EQ(held.nextPageCursor(), "");

  // With a null pointer there is no number to fall back on, and the count is 0.
  const auto without = fetchAcks(error, nullptr);
  ASSERT_EQ(without.result().size(), 1u);
  EXPECT_EQ(without.result()[0]->count, 0);
  // Although m1 is stored, neither fetch writes a row: a number that came from the caller is not
  // saved as if the service had given it.
  EXPECT_EQ(file().queryInt("SELECT count(*) FROM group_acks"), 0);
}

// m1 is deliberately not stored here, so the acknowledgements come without a message and the total
// of 2 has no row to go to, yet the caller still gets both.
TEST_F(QVChatManagerServerListsTest, AnUnknownMessageStillGivesItsAcksAndStoresNothing) {
  rest.answer("GET", kAcksPath,
              json("{\"data\":{\"total\":2,\"userlist\":[{\"username\":\"bob\"},"
                   "{\"username\":\"carol\"}]}}"));
  QVError error;
  int total = 0;
  const auto page = fetchAcks(error, &total);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(total, 2);
  ASSERT_EQ(page.result().size(), 2u);
  for (const auto& ack : page.result()) EXPECT_FALSE(ack->msg);
  EXPECT_EQ(file().queryInt("SELECT count(*) FROM group_acks"), 0);
}

TEST_F(QVChatManagerServerListsTest, FailedPagesGiveTheirCodes) {
  struct Case {
    const char* name;
    FakeHttpAnswer answer;
    int code;
    const char* description;
  };
  // Only the 404 has a code of its own. The other failures share one code, and the service's
  // "result" text, where there is one, replaces the standard description.
  const std::vector<Case> cases = {
      {"no such message", FakeHttpAnswer::withStatus(404, "{}"), QVError::MESSAGE_INVALID,
       "message not found"},
      {"refused token", FakeHttpAnswer::withStatus(401, "{}"), QVError::SERVER_UNKNOWN_ERROR,
       "Unknown server error"},
      {"server error", FakeHttpAnswer::withStatus(500), QVError::SERVER_UNKNOWN_ERROR,
       "Unknown server error"},
      {"data not an object", json("{\"data\":[1]}"), QVError::SERVER_UNKNOWN_ERROR,
       "Unknown server error"},
      {"the service's own text", json("{\"result\":\"group not found\"}"),
       QVError::SERVER_UNKNOWN_ERROR, "group not found"},
      {"not JSON", json("<html>"), QVError::SERVER_UNKNOWN_ERROR, "Unknown server error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rest.answer("GET", kAcksPath, c.answer);
    rest.clearRequests();
    QVError error;
    int total = 0;
    const auto page = fetchAcks(error, &total);
    EXPECT_EQ(error.mErrorCode, c.code);
    EXPECT_EQ(error.mDescription, c.description);
    EXPECT_TRUE(page.result().empty());
    // One request in each case, the refused token included: unlike the conversation list, this
    // call neither fetches a new token nor asks again.
    EXPECT_EQ(rest.requestCount(), 1u);
  }
  EXPECT_TRUE(log.contains("fetchGroupReadAcks return code : 404"));
}

TEST_F(QVChatManagerServerListsTest, APageReachesTheLogOnlyAsItsSize) {
  rest.answer("GET", kAcksPath,
              json("{\"data\":{\"total\":1,\"userlist\":[{\"username\":\"bob\","
                   "\"ack_content\":\"private words\"}]}}"));
  QVError error;
  fetchAcks(error, nullptr);
  ASSERT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_TRUE(log.contains("fetchGroupReadAcks response: "));
  EXPECT_FALSE(log.contains("private words"));
}

// --- The conversation list ---

TEST_F(QVChatManagerServerListsTest, ChannelsBecomeConversationsWithTheirLatestMessages) {
  // A received message with three unread, one of the user's own in a group with none unread, and
  // one with no unread count and a timestamp of its own.
  rest.answer("GET", kChannelsPath,
              json(channels({channel(userChannel("bob"), 3, "9001", "bob", kUser),
                             channel(groupChannel("g1"), 0, "9002", kUser, "g1"),
                             channel(userChannel("conference1"), -1, "9003", "conference1",
                                     kUser, 1700000000123LL)})));
  QVError error(QVError::GENERAL_ERROR);
  const auto conversations = chat->getConversationsFromServer(error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  const FakeHttpRecord sent = rest.lastRequest();
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.target, kChannelsPath);
  EXPECT_GE(sent.indexOfHeaderLine("Authorization:Bearer " + std::string(kToken)), 0);

  ASSERT_EQ(conversations.size(), 3u);
  EXPECT_EQ(conversations[0]->conversationId(), "bob");
  EXPECT_EQ(conversations[0]->conversationType(), QVConversation::CHAT);
  EXPECT_EQ(conversations[1]->conversationId(), "g1");
  EXPECT_EQ(conversations[1]->conversationType(), QVConversation::GROUP_CHAT);
  EXPECT_EQ(conversations[2]->conversationId(), "conference1");
  EXPECT_EQ(conversations[2]->conversationType(), QVConversation::CHAT);

  const auto fromBob = conversations[0]->latestMessage();
  ASSERT_TRUE(fromBob);
  EXPECT_EQ(fromBob->msgId(), "9001");
  EXPECT_EQ(fromBob->msgDirection(), QVMessage::RECEIVE);
  EXPECT_FALSE(fromBob->isRead());
  EXPECT_EQ(fromBob->status(), QVMessage::SUCCESS);
  // The channel reports 3 unread, but the conversation gives 1, the single message stored here.
  // The service's number decides only whether the latest message is unread, not how many are
  // counted.
  EXPECT_EQ(conversations[0]->unreadMessagesCount(), 1);
  const auto mine = conversations[1]->latestMessage();
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->msgDirection(), QVMessage::SEND);
  EXPECT_TRUE(mine->isRead());
  const auto third = conversations[2]->latestMessage();
  ASSERT_TRUE(third);
  // A missing unread count reads as none unread.
  EXPECT_TRUE(third->isRead());
  EXPECT_EQ(third->timestamp(), 1700000000123LL);
  // The local time is the service's timestamp and not the moment of the fetch, so an old message
  // keeps its place in time.
  EXPECT_EQ(third->localTime(), 1700000000123LL);
  EXPECT_EQ(third->conversationId(), "conference1");

  quiesce();
  EXPECT_EQ(conversationRows(),
            (std::vector<std::string>{"bob:0", "conference1:0", "g1:1"}));
  EXPECT_EQ(file().queryColumn("SELECT msgid FROM message ORDER BY msgid"),
            (std::vector<std::string>{"9001", "9002", "9003"}));
  EXPECT_EQ(file().queryInt("SELECT isread FROM message WHERE msgid = '9001'"), 0);
  // 9002 was sent by the login user, and 0 is how the sending direction is stored.
  EXPECT_EQ(file().queryInt("SELECT msgdirection FROM message WHERE msgid = '9002'"), 0);
}

// The local paths a peer's document names are none of the peer's to choose: the stored
// message names files of the conversation's own folder, where a download may write.
TEST_F(QVChatManagerServerListsTest, LocalPathsOfAChannelsMessageAreTheConversationFolders) {
  // The payload names a path for the image and one for its thumbnail, both outside the attachments
  // folder, so either one being taken over would show.
  const std::string bodies =
      R"([{"type":"img","url":"http://files/chatfiles/f-1","filename":"x.jpg",)"
      R"("thumb":"http://files/chatfiles/t-1","localPath":"/tmp/peer-chose/x.jpg",)"
      R"("thumbLocalPath":"/tmp/peer-chose/t.jpg"}])";
  rest.answer("GET", kChannelsPath,
              json(channels({channel(userChannel("bob"), 1, "9001", "bob", kUser,
                                     1700000000000LL, bodies)})));
  QVError error(QVError::GENERAL_ERROR);
  const auto conversations = chat->getConversationsFromServer(error);
  ASSERT_EQ(error.mErrorCode, QVError::NO_ERROR);
  ASSERT_EQ(conversations.size(), 1u);
  quiesce();
  // Emptying the cache makes the load read the row, so the paths checked are the stored ones and
  // not those of an object still in memory.
  database->clearMessageCache();
  const auto stored = database->loadMessage("9001");
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->bodies().size(), 1u);
  const auto image = stored->bodies()[0]->cast<QVImageMessageBody>();
  ASSERT_TRUE(image);
  const std::string folder = attachmentsRoot() + "/bob/";
  // The name is the last segment of the URL with the extension of "x.jpg": f-1 becomes f-1.jpg.
  // The thumbnail gets its own URL's last segment, t-1, and no extension.
  EXPECT_EQ(image->localPath(), folder + "f-1.jpg");
  EXPECT_EQ(image->thumbnailLocalPath(), folder + "t-1");
}

TEST_F(QVChatManagerServerListsTest, ARefusedTokenIsFetchedOnceAndTheListAskedAgain) {
  // The answers are given in order: the first list request is refused, the second gets the list.
  rest.answer("GET", kChannelsPath,
              {FakeHttpAnswer::withStatus(401),
               json(channels({channel(userChannel("bob"), 0, "9001", "bob", kUser)}))});
  // Setting up the session may already have fetched a token, so the test compares with the count
  // before the call and not with zero.
  const size_t tokensBefore = requestsTo(rest, kTokenPath).size();
  QVError error;
  const auto conversations = chat->getConversationsFromServer(error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(conversations.size(), 1u);
  EXPECT_EQ(requestsTo(rest, kTokenPath).size(), tokensBefore + 1);
  EXPECT_EQ(requestsTo(rest, kChannelsPath).size(), 2u);
}

TEST_F(QVChatManagerServerListsTest, FailedListsGiveTheirCodes) {
  struct Case {
    const char* name;
    FakeHttpAnswer answer;
    int code;
    size_t requests;
  };
  // A 401 on every try ends after one repeat, hence two requests. Data without a channel list is
  // an error here, while the same answer is a valid empty page for the acknowledgements.
  const std::vector<Case> cases = {
      {"refused twice", FakeHttpAnswer::withStatus(401), QVError::USERNAME_OR_PASSWORD_WRONG, 2},
      {"no such user", FakeHttpAnswer::withStatus(404), QVError::USER_DOES_NOT_EXIST, 1},
      {"channels refused", FakeHttpAnswer::withStatus(403, "channel sync not open"),
       QVError::SERVER_UNKNOWN_ERROR, 1},
      {"no channel list", json("{\"data\":{}}"), QVError::SERVER_UNKNOWN_ERROR, 1},
      {"not JSON", json("]"), QVError::SERVER_UNKNOWN_ERROR, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rest.answer("GET", kChannelsPath, c.answer);
    rest.clearRequests();
    QVError error;
    EXPECT_TRUE(chat->getConversationsFromServer(error).empty());
    EXPECT_EQ(error.mErrorCode, c.code);
    // Only the list's path is counted, since the refused case also asks for a token in between.
    EXPECT_EQ(requestsTo(rest, kChannelsPath).size(), c.requests);
  }
  quiesce();
  EXPECT_TRUE(conversationRows().empty());
}

TEST_F(QVChatManagerServerListsTest, ARefusedHostIsLeftForTheNextOnce) {
  FakeHttpServer second;
  // Only the second host has the list, so the one conversation returned must have come from there.
  second.answer("GET", kChannelsPath,
                json(channels({channel(userChannel("bob"), 0, "9001", "bob", kUser)})));
  useRefusedRestHostFirst(&second);
  QVError error;
  const auto conversations = chat->getConversationsFromServer(error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(conversations.size(), 1u);
  EXPECT_EQ(second.requestCount(), 1u);
  // Exactly one line for the failed try, so the refused host was not asked again before moving on.
  EXPECT_EQ(log.count("getConversationsFromServer ret: -5"), 1u);
}

TEST_F(QVChatManagerServerListsTest, AnotherLoginUserMeanwhileGivesNothing) {
  // The answer is held back until releaseDelays(), which leaves time to change the login user
  // while the request is under way.
  rest.answer("GET", kChannelsPath,
              json(channels({channel(userChannel("bob"), 0, "9001", "bob", kUser)}))
                  .delayed(kLongEnough));
  QVError error;
  // `error` is written on the other thread; the test reads it only after get(), which waits for
  // the call to end.
  auto fetched = std::async(std::launch::async,
                            [&] { return chat->getConversationsFromServer(error); });
  // The name may change only once the request has arrived: by then the call has already built its
  // path for alice. Changed earlier, the list would be asked for carol.
  ASSERT_TRUE(eventually([&] { return !requestsTo(rest, kChannelsPath).empty(); }));
  configManager->setUserName("carol");
  rest.releaseDelays();
  const auto conversations = fetched.get();
  configManager->setUserName(kUser);
  EXPECT_TRUE(conversations.empty());
  EXPECT_EQ(error.mErrorCode, QVError::ILLEGAL_ARGUMENT);
  EXPECT_TRUE(log.contains("getConversationsFromServer but user changed: alice"));
  quiesce();
  EXPECT_TRUE(conversationRows().empty());
}

TEST_F(QVChatManagerServerListsTest, AChannelWithoutItsIdEndsTheListWithWhatCameBefore) {
  // The broken entry stands between two good ones, so the result shows whether the loop stops at
  // it or goes on.
  rest.answer("GET", kChannelsPath,
              json(channels({channel(userChannel("bob"), 0, "9001", "bob", kUser),
                             "{\"unread_num\":1}",
                             channel(userChannel("carol"), 0, "9003", "carol", kUser)})));
  QVError error;
  const auto conversations = chat->getConversationsFromServer(error);
  // The caller gets an error and a partial list together, so a failure code here does not mean
  // that the result is empty.
  EXPECT_EQ(error.mErrorCode, QVError::CHANNEL_ID_MISSING);
  EXPECT_EQ(error.mDescription, "");
  ASSERT_EQ(conversations.size(), 1u);
  EXPECT_EQ(conversations[0]->conversationId(), "bob");
  // Nothing after the broken entry is taken.
  quiesce();
  EXPECT_EQ(conversationRows(), std::vector<std::string>{"bob:0"});
  EXPECT_EQ(file().queryInt("SELECT count(*) FROM message WHERE msgid = '9003'"), 0);
}

TEST_F(QVChatManagerServerListsTest, BrokenChannelsAreSkippedWithALogLine) {
  // The first four entries each lack one thing, in turn the meta, payload, id and timestamp; the
  // fifth has all of them, but its payload does not parse.
  const std::string noMeta = "{\"channel_id\":\"" + userChannel("dave") + "\"}";
  const std::string noPayload = "{\"channel_id\":\"" + userChannel("erin") +
                                "\",\"meta\":{\"id\":\"9005\",\"timestamp\":1}}";
  const std::string noId = "{\"channel_id\":\"" + userChannel("fred") +
                           "\",\"meta\":{\"payload\":\"{}\",\"timestamp\":1}}";
  const std::string noTime = "{\"channel_id\":\"" + userChannel("gina") +
                             "\",\"meta\":{\"payload\":\"{}\",\"id\":\"9007\"}}";
  const std::string undecodable = "{\"channel_id\":\"" + userChannel("hank") +
                                  "\",\"meta\":{\"payload\":\"not json\",\"id\":\"9008\","
                                  "\"timestamp\":1}}";
  // The good channel comes last, so it is reached only if all five broken ones are passed over. A
  // lacking channel id, by contrast, ends the list.
  rest.answer("GET", kChannelsPath,
              json(channels({noMeta, noPayload, noId, noTime, undecodable,
                             channel(userChannel("bob"), 0, "9001", "bob", kUser)})));
  QVError error;
  const auto conversations = chat->getConversationsFromServer(error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  ASSERT_EQ(conversations.size(), 1u);
  EXPECT_EQ(conversations[0]->conversationId(), "bob");
  EXPECT_EQ(log.count("getConversationsFromServer skips channel "), 5u);
  quiesce();
  EXPECT_EQ(conversationRows(), std::vector<std::string>{"bob:0"});
}

TEST_F(QVChatManagerServerListsTest, TheListReachesTheLogOnlyAsItsSize) {
  rest.answer("GET", kChannelsPath,
              json(channels({channel(userChannel("bob"), 0, "9001", "bob", kUser)})));
  QVError error;
  chat->getConversationsFromServer(error);
  ASSERT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_TRUE(log.contains("getConversationsFromServer response: "));
  // "channel_infos" stands in every list answer, so finding it in the log would mean the body had
  // been written out.
  EXPECT_FALSE(log.contains("channel_infos"));
}

TEST_F(QVChatManagerServerListsTest, NothingIsAskedWhileLoggedOut) {
  session->logout();
  // Cleared after the logout, so that whatever the logout itself sent is not on record.
  rest.clearRequests();
  QVError error;
  EXPECT_TRUE(chat->getConversationsFromServer(error).empty());
  EXPECT_EQ(error.mErrorCode, QVError::USER_NOT_LOGGED_IN);
  EXPECT_TRUE(requestsTo(rest, kChannelsPath).empty());
}

}  // namespace
}  // namespace test
}  // namespace quorvex
