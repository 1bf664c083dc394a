// Pages of stored messages: next to a reference message, beyond a time, of a body kind,
// holding a keyword, custom messages by event or values, and inside a time window; always
// oldest first, the sender and keyword matched literally.
#include <gtest/gtest.h>

#include <functional>

#include "ConversationFixture.h"
#include "LogCapture.h"
#include "QVCustomMessageBody.h"
#include "QVDatabaseSchema.h"
#include "QVImageMessageBody.h"
#include "QVMessageSearchTable.h"

namespace quorvex {
namespace {

using Messages = std::vector<std::shared_ptr<QVMessage>>;
constexpr auto UP = QVConversation::UP;
constexpr auto DOWN = QVConversation::DOWN;
constexpr auto TEXT = QVMessageBody::TEXT;
constexpr auto IMAGE = QVMessageBody::IMAGE;
constexpr auto CUSTOM = QVMessageBody::CUSTOM;
// Later than every message of the tests.
constexpr long long kLater = 10000;

// Keeps the order of the page, so comparing with a list of ids checks the order as well as the
// choice of messages.
std::vector<std::string> idsOf(const Messages& messages) {
  std::vector<std::string> ids;
  for (const auto& message : messages) ids.push_back(message->msgId());
  return ids;
}

// Fills the store with small conversations whose ids serve as the expected results. Rows are
// written without a live object, so a search has to decode what was stored, unless a test holds a
// message on purpose.
class QVDatabaseSearchTest : public test::ConversationFixture {
 protected:
  // Stores the message without keeping a live object: the searches rebuild it from its row.
  void store(const std::shared_ptr<QVMessage>& message) {
    // A failed ASSERT leaves only this helper, not the calling test, so the id is printed to tell
    // which insert caused the failures that follow.
    ASSERT_TRUE(database->insertMessage(message, false)) << message->msgId();
  }
  // Uses one time for both clocks, so the result does not depend on which clock orders the
  // messages. An empty from keeps the sender that message() gave.
  void storeText(const std::string& id, const std::string& peer, long long time,
                 const std::string& text, const std::string& from = "") {
    auto made = message(id, peer, QVMessage::RECEIVE, std::make_shared<QVTextMessageBody>(text),
                        time, time);
    if (!from.empty()) made->setFrom(from);
    store(made);
  }
  // The event and the extension values are the two places where a custom keyword search looks, so
  // a test can fill either of them alone.
  void storeCustom(const std::string& id, const std::string& peer, long long time,
                   const std::string& event, const QVCustomMessageBody::Exts& exts,
                   QVMessage::QVMessageDirection direction = QVMessage::RECEIVE) {
    auto body = std::make_shared<QVCustomMessageBody>(event);
    body->setExts(exts);
    store(message(id, peer, direction, body, time, time));
  }

  // Bob's conversation and Carol's, by time:
  //   t1 1000 text "hello world" from bob      k1 3500 text "hello carol" from carol
  //   c1 2000 custom "party" where=garden      k2 4500 custom "party" from carol
  //   t2 3000 text "see you at the party", sent by alice
  //   i1 4000 image from bob
  //   c2 5000 custom "meeting" without values, sent by alice
  //   t3 6000 text "bye" from bob
  void storeTwoConversations() {
    // Carol's messages fall between Bob's in time, so a search that forgets its conversation
    // filter returns a wrong page and not just a longer one. "party" occurs as a custom event in
    // both conversations and as a word in the text t2, which separates the text search from the
    // custom search.
    storeText("t1", "bob", 1000, "hello world");
    storeCustom("c1", "bob", 2000, "party", {{"where", "garden"}});
    store(message("t2", "bob", QVMessage::SEND,
                  std::make_shared<QVTextMessageBody>("see you at the party"), 3000, 3000));
    storeText("k1", "carol", 3500, "hello carol");
    store(message("i1", "bob", QVMessage::RECEIVE, std::make_shared<QVImageMessageBody>(), 4000,
                  4000));
    storeCustom("k2", "carol", 4500, "party", {});
    storeCustom("c2", "bob", 5000, "meeting", {}, QVMessage::SEND);
    storeText("t3", "bob", 6000, "bye");
  }
  // Messages whose two clocks disagree: by server time x1 x2 x3, by local time x3 x2 x1.
  void storeCrossedClocks() {
    // x2 has time 200 on both clocks and the outer two trade places, so changing the clock
    // reverses the order and swaps the neighbours of x2.
    store(text("x1", "erin", QVMessage::RECEIVE, 100, 300));
    store(text("x2", "erin", QVMessage::RECEIVE, 200, 200));
    store(text("x3", "erin", QVMessage::RECEIVE, 300, 100));
  }
};

// --- Next to a reference message ---

TEST_F(QVDatabaseSearchTest, UpGivesTheNearestOlderMessagesTheSameTimeOnesFirst) {
  store(text("old1", "bob", QVMessage::RECEIVE, 100));
  store(text("old2", "bob", QVMessage::RECEIVE, 200));
  store(text("same", "bob", QVMessage::RECEIVE, 300));  // the reference's time, stored before
  store(text("ref", "bob", QVMessage::RECEIVE, 300));
  store(text("new", "bob", QVMessage::RECEIVE, 400));
  // The limit counts from the reference outwards, yet the page reads oldest first: of same, old2
  // and old1 the nearest two are taken and then turned round. Messages of the reference's own time
  // are told apart by the order they were stored in.
  EXPECT_EQ((std::vector<std::string>{"old2", "same"}),
            idsOf(database->loadMoreConversationMessages("bob", "ref", 2, UP)));
  EXPECT_EQ((std::vector<std::string>{"old1", "old2", "same"}),
            idsOf(database->loadMoreConversationMessages("bob", "ref", 10, UP)));
}

TEST_F(QVDatabaseSearchTest, DownGivesTheCountMessagesRightAfterTheReference) {
  store(text("before", "bob", QVMessage::RECEIVE, 300));  // same time, stored before
  store(text("ref", "bob", QVMessage::RECEIVE, 300));
  store(text("same1", "bob", QVMessage::RECEIVE, 300));
  store(text("same2", "bob", QVMessage::RECEIVE, 300));
  store(text("new1", "bob", QVMessage::RECEIVE, 400));
  store(text("new2", "bob", QVMessage::RECEIVE, 500));
  // Three messages have to come from two places: same1 and same2 share the reference's time, and
  // new1 fills the one slot left. With a count of 1 the same-time messages use it up and no later
  // one may be added.
  EXPECT_EQ((std::vector<std::string>{"same1", "same2", "new1"}),
            idsOf(database->loadMoreConversationMessages("bob", "ref", 3, DOWN)));
  EXPECT_EQ((std::vector<std::string>{"same1"}),
            idsOf(database->loadMoreConversationMessages("bob", "ref", 1, DOWN)));
  // The other side of the same tie: "before" has the reference's time but was stored earlier, so
  // it belongs to the page upwards and must not show up downwards.
  EXPECT_EQ((std::vector<std::string>{"before"}),
            idsOf(database->loadMoreConversationMessages("bob", "ref", 5, UP)));
}

TEST_F(QVDatabaseSearchTest, WithoutAReferenceUpGivesTheNewestAndDownNothing) {
  for (long long time : {100, 200, 300, 400}) {
    store(text("m" + std::to_string(time), "bob", QVMessage::RECEIVE, time));
  }
  store(text("other", "carol", QVMessage::RECEIVE, 900));
  // An empty reference means starting from the end of the conversation, so upwards gives its
  // newest page and downwards there is nothing left. Carol's message at 900 would head the page if
  // the conversation were not checked.
  EXPECT_EQ((std::vector<std::string>{"m300", "m400"}),
            idsOf(database->loadMoreConversationMessages("bob", "", 2, UP)));
  EXPECT_TRUE(database->loadMoreConversationMessages("bob", "", 2, DOWN).empty());
}

TEST_F(QVDatabaseSearchTest, AnUnknownReferenceOrAnEmptyConversationGivesNothing) {
  store(text("m1", "bob", QVMessage::RECEIVE, 100));
  store(text("m2", "bob", QVMessage::RECEIVE, 200));
  test::LogCapture log;
  for (const auto direction : {UP, DOWN}) {
    // An id that is not stored is not treated like an empty one: it gives an empty page, not the
    // newest messages.
    EXPECT_TRUE(database->loadMoreConversationMessages("bob", "nobody", 5, direction).empty());
    EXPECT_TRUE(database->loadMoreConversationMessages("", "m1", 5, direction).empty());
    EXPECT_TRUE(database->loadMoreConversationMessages("", "", 5, direction).empty());
  }
  // Two directions with three calls each make six searches, and even those that cannot find
  // anything log their result.
  EXPECT_EQ(6u, log.count(" sql result: 0"));
}

TEST_F(QVDatabaseSearchTest, AReferenceKeptAliveGivesItsOwnTimeAndObjectsStayTheLiveOnes) {
  store(text("m1", "bob", QVMessage::RECEIVE, 100));
  store(text("m2", "bob", QVMessage::RECEIVE, 200));
  store(text("m3", "bob", QVMessage::RECEIVE, 300));
  // Keeping this pointer is what makes m1 a live object while the page is loaded; the page then
  // has to contain this very object and not a second copy.
  const auto held = database->loadMessage("m1");
  const Messages page = database->loadMoreConversationMessages("bob", "m3", 5, UP);
  ASSERT_EQ((std::vector<std::string>{"m1", "m2"}), idsOf(page));
  EXPECT_EQ(held, page.front());
  // It works the other way round too: the page keeps m2 alive, so loading it by id returns the
  // object in the page.
  EXPECT_EQ(page.back(), database->loadMessage("m2"));
}

// --- Every form, one data set ---

TEST_F(QVDatabaseSearchTest, EachFormFindsItsMessagesOldestFirst) {
  // The searches only read, so one data set serves the whole table and the cases do not depend on
  // their order.
  storeTwoConversations();
  using Ids = std::vector<std::string>;
  const std::vector<std::string> none;
  // Limits in time are strict in both directions. Paging up from 4000 with a count of 2 leaves out
  // i1 at 4000 and gives c1 and t2; paging down from 2000 leaves out c1 and gives t2 and i1. The
  // window from 2000 to 5000 drops both c1 and c2 for the same reason.
  const struct {
    const char* name;
    // Wrapping each call in a function lets calls with different parameters share one table. They
    // run in the loop below, not while the table is built.
    std::function<Messages()> search;
    // A page cut by its count keeps the messages nearest to the starting point: paging up keeps
    // the newest, as "kind count -5" shows with t3 alone, and paging down keeps the oldest, as "no
    // keyword down" shows with t1 and c1.
    Ids expected;
  } cases[] = {
      // Body kinds; an unknown kind stands for text.
      {"kind custom", [&] { return database->loadMoreConversationMessages("bob", kLater, CUSTOM, 10, "", UP); },
       {"c1", "c2"}},
      {"kind 12", [&] { return database->loadMoreConversationMessages("bob", kLater, static_cast<QVMessageBody::QVMessageBodyType>(12), 10, "", UP); },
       {"t1", "t2", "t3"}},
      {"kind image", [&] { return database->loadMoreConversationMessages("bob", kLater, IMAGE, 10, "", UP); },
       {"i1"}},
      {"kind text from bob", [&] { return database->loadMoreConversationMessages("bob", kLater, TEXT, 10, "bob", UP); },
       {"t1", "t3"}},
      {"kind text everywhere", [&] { return database->loadMoreConversationMessages("", kLater, TEXT, 10, "", UP); },
       {"t1", "t2", "k1", "t3"}},
      {"kind text down", [&] { return database->loadMoreConversationMessages("bob", 1000, TEXT, 10, "", DOWN); },
       {"t2", "t3"}},
      // Keywords; an empty keyword and sender page everything.
      {"no keyword", [&] { return database->loadMoreConversationMessages("bob", kLater, "", 10, "", UP); },
       {"t1", "c1", "t2", "i1", "c2", "t3"}},
      {"no keyword everywhere", [&] { return database->loadMoreConversationMessages("", kLater, "", 10, "", UP); },
       {"t1", "c1", "t2", "k1", "i1", "k2", "c2", "t3"}},
      {"no keyword down", [&] { return database->loadMoreConversationMessages("bob", 0, "", 2, "", DOWN); },
       {"t1", "c1"}},
      {"keyword hello everywhere", [&] { return database->loadMoreConversationMessages("", kLater, "hello", 10, "", UP); },
       {"t1", "k1"}},
      {"keyword party: texts only", [&] { return database->loadMoreConversationMessages("bob", kLater, "party", 10, "", UP); },
       {"t2"}},
      {"keyword from alice", [&] { return database->loadMoreConversationMessages("bob", kLater, "", 10, "alice", UP); },
       {"t2", "c2"}},
      // Custom messages by event or by extension value, never a text.
      {"custom by event", [&] { return database->loadMoreConversationCustomMessages("bob", kLater, "part", 10, "", UP); },
       {"c1"}},
      {"custom by value", [&] { return database->loadMoreConversationCustomMessages("bob", kLater, "garden", 10, "", UP); },
       {"c1"}},
      {"custom event without values", [&] { return database->loadMoreConversationCustomMessages("bob", kLater, "meeting", 10, "", UP); },
       {"c2"}},
      {"custom everywhere", [&] { return database->loadMoreConversationCustomMessages("", kLater, "party", 10, "", UP); },
       {"c1", "k2"}},
      {"custom from carol everywhere", [&] { return database->loadMoreConversationCustomMessages("", kLater, "party", 10, "carol", UP); },
       {"k2"}},
      {"custom no keyword", [&] { return database->loadMoreConversationCustomMessages("bob", kLater, "", 10, "", UP); },
       {"c1", "c2"}},
      {"custom member names are no values", [&] { return database->loadMoreConversationCustomMessages("bob", kLater, "Exts", 10, "", UP); },
       none},
      {"custom text is no custom", [&] { return database->loadMoreConversationCustomMessages("bob", kLater, "you", 10, "", UP); },
       none},
      // Time.
      {"time up", [&] { return database->loadMoreConversationMessages("bob", 4000, 2, UP); },
       {"c1", "t2"}},
      {"time down", [&] { return database->loadMoreConversationMessages("bob", 2000, 2, DOWN); },
       {"t2", "i1"}},
      {"time everywhere", [&] { return database->loadMoreConversationMessages("", 4000, 2, UP); },
       {"t2", "k1"}},
      // Window: both ends left out; the newest of it when it holds more than asked.
      {"window", [&] { return database->loadMoreMessages("bob", 2000, 5000, 10); }, {"t2", "i1"}},
      {"window newest", [&] { return database->loadMoreMessages("bob", 2000, 5000, 1); }, {"i1"}},
      {"window everywhere", [&] { return database->loadMoreMessages("", 3000, 4500, 10); }, {"k1", "i1"}},
      // A negative count: one message in the forms with a sender, every match elsewhere.
      {"kind count -5", [&] { return database->loadMoreConversationMessages("bob", kLater, TEXT, -5, "", UP); },
       {"t3"}},
      {"keyword count -5", [&] { return database->loadMoreConversationMessages("bob", kLater, "", -5, "", UP); },
       {"t3"}},
      {"custom count -5", [&] { return database->loadMoreConversationCustomMessages("bob", kLater, "", -5, "", UP); },
       {"c2"}},
      {"time count -5", [&] { return database->loadMoreConversationMessages("bob", kLater, -5, UP); },
       {"t1", "c1", "t2", "i1", "c2", "t3"}},
      {"reference count -5", [&] { return database->loadMoreConversationMessages("bob", "t3", -5, UP); },
       {"t1", "c1", "t2", "i1", "c2"}},
      {"window count -5", [&] { return database->loadMoreMessages("bob", 0, kLater, -5); },
       {"t1", "c1", "t2", "i1", "c2", "t3"}},
      // A count of 0: nothing, in every form.
      {"kind count 0", [&] { return database->loadMoreConversationMessages("bob", kLater, TEXT, 0, "", UP); }, none},
      {"keyword count 0", [&] { return database->loadMoreConversationMessages("bob", kLater, "", 0, "", UP); }, none},
      {"custom count 0", [&] { return database->loadMoreConversationCustomMessages("bob", kLater, "", 0, "", UP); }, none},
      {"time count 0", [&] { return database->loadMoreConversationMessages("bob", kLater, 0, UP); }, none},
      {"reference count 0", [&] { return database->loadMoreConversationMessages("bob", "t3", 0, UP); }, none},
      {"window count 0", [&] { return database->loadMoreMessages("bob", 0, kLater, 0); }, none},
      // A timestamp of -1 paging up: from now in the forms with a sender, nothing in the time
      // form; paging down it stays -1, before everything.
      {"kind from -1", [&] { return database->loadMoreConversationMessages("bob", -1, TEXT, 2, "", UP); },
       {"t2", "t3"}},
      {"keyword from -1", [&] { return database->loadMoreConversationMessages("bob", -1, "", 2, "", UP); },
       {"c2", "t3"}},
      {"custom from -1", [&] { return database->loadMoreConversationCustomMessages("bob", -1, "", 1, "", UP); },
       {"c2"}},
      {"time from -1", [&] { return database->loadMoreConversationMessages("bob", -1, 2, UP); }, none},
      {"kind from -1 down", [&] { return database->loadMoreConversationMessages("bob", -1, TEXT, 10, "", DOWN); },
       {"t1", "t2", "t3"}},
  };
  // EXPECT and not ASSERT, so one failing form does not hide the others; the case name tells which
  // one it was.
  for (const auto& c : cases) EXPECT_EQ(c.expected, idsOf(c.search())) << c.name;
}

// The count sits in a table of its own, and the form that pages by time does not look there: it
// gives 0 where the others give 7. Callers that need the count have to take another form or load
// it separately.
TEST_F(QVDatabaseSearchTest, EveryFormButTheTimeFormTakesTheStoredGroupAckCounts) {
  auto acked = text("g1", "team", QVMessage::SEND, 1000, 1000);
  // Without this flag a stored count is not taken on loading, and the 0 expected from the time
  // form would prove nothing.
  acked->setIsNeedGroupAck(true);
  store(acked);
  // Drops the last pointer the test holds, so that the searches build the message from its row and
  // its stored count.
  acked.reset();
  // Writes the count straight into the table, so no store call can put it on an object along the
  // way.
  file().exec("INSERT INTO group_acks (msgid, groupackcount) VALUES ('g1', 7)");
  const struct {
    const char* name;
    std::function<Messages()> search;
    short expected;
  } cases[] = {
      {"time", [&] { return database->loadMoreConversationMessages("team", 2000, 1, UP); }, 0},
      {"reference", [&] { return database->loadMoreConversationMessages("team", "", 1, UP); }, 7},
      {"kind", [&] { return database->loadMoreConversationMessages("team", 2000, TEXT, 1, "", UP); }, 7},
      {"keyword", [&] { return database->loadMoreConversationMessages("team", 2000, "g1", 1, "", UP); }, 7},
      {"window", [&] { return database->loadMoreMessages("team", 0, 2000, 1); }, 7},
  };
  for (const auto& c : cases) {
    const Messages page = c.search();
    ASSERT_EQ(1u, page.size()) << c.name;
    EXPECT_EQ(c.expected, page.front()->groupAckCount()) << c.name;
    // Let go, so that the next form rebuilds the message from its row.
  }
  // The custom search cannot return the text g1, so it needs a message and a count of its own. A
  // different number, 9, rules out a mix-up with the count of g1.
  auto custom = std::make_shared<QVCustomMessageBody>("e");
  auto customAcked = message("g2", "team", QVMessage::SEND, custom, 1500, 1500);
  customAcked->setIsNeedGroupAck(true);
  store(customAcked);
  customAcked.reset();
  file().exec("INSERT INTO group_acks (msgid, groupackcount) VALUES ('g2', 9)");
  const Messages customPage =
      database->loadMoreConversationCustomMessages("team", 2000, "", 1, "", UP);
  ASSERT_EQ(1u, customPage.size());
  EXPECT_EQ(9, customPage.front()->groupAckCount());
}

// The clock setting must change both the comparison and the order. Before 250 the server clock
// gives x1 (100) and x2 (200); the local clock gives x3 (100) and x2 (200). Comparing by one clock
// and ordering by the other would mix up these pages.
TEST_F(QVDatabaseSearchTest, LocalTimeOrderingComparesAndOrdersByLocalTime) {
  storeCrossedClocks();
  using Ids = std::vector<std::string>;
  const struct {
    bool serverTime;
    // One expected page for each form, in the order in which the loop checks them; referenceUp and
    // referenceDown are the neighbours of x2.
    Ids timeUp, referenceUp, referenceDown, window, kindUp;
  } cases[] = {
      {true, {"x1", "x2"}, {"x1"}, {"x3"}, {"x1", "x2"}, {"x1", "x2"}},
      {false, {"x3", "x2"}, {"x3"}, {"x1"}, {"x3", "x2"}, {"x3", "x2"}},
  };
  for (const auto& c : cases) {
    // Switched on the open store between searches over the same rows, so the setting has to be
    // looked up anew for a search.
    orderByServerTime(c.serverTime);
    EXPECT_EQ(c.timeUp, idsOf(database->loadMoreConversationMessages("erin", 250, 10, UP)))
        << c.serverTime;
    EXPECT_EQ(c.referenceUp, idsOf(database->loadMoreConversationMessages("erin", "x2", 10, UP)))
        << c.serverTime;
    EXPECT_EQ(c.referenceDown,
              idsOf(database->loadMoreConversationMessages("erin", "x2", 10, DOWN)))
        << c.serverTime;
    EXPECT_EQ(c.window, idsOf(database->loadMoreMessages("erin", 0, 250, 10))) << c.serverTime;
    EXPECT_EQ(c.kindUp,
              idsOf(database->loadMoreConversationMessages("erin", 250, TEXT, 10, "", UP)))
        << c.serverTime;
  }
}

// --- Patterns match literally ---

TEST_F(QVDatabaseSearchTest, KeywordsAndSendersAreNoWildcards) {
  storeText("percent", "frank", 100, "100% sure");
  storeText("under", "frank", 200, "snake_case");
  // JSON writes a quote and a backslash with an extra backslash in front, so these two rows check
  // that a keyword is still found as the user typed it.
  storeText("quote", "frank", 300, "say a\"b");
  storeText("backslash", "frank", 400, "back\\slash");
  // The decoy for the whole keyword list: it holds "snakecase", "ab", "a b" and "backslash", which
  // would match if a special character were dropped or taken as a wildcard. It must not appear in
  // any of the results.
  storeText("plain", "frank", 500, "ab snakecase a b backslash");
  // "_" as a wildcard would let the sender a_b match axb as well, so both names are stored in one
  // conversation.
  storeText("axb", "team", 600, "from axb", "axb");
  storeText("a_b", "team", 700, "from a_b", "a_b");
  using Ids = std::vector<std::string>;
  const std::pair<std::string, Ids> keywords[] = {
      {"%", {"percent"}},
      {"_", {"under"}},
      {"a\"b", {"quote"}},
      {"\\", {"backslash"}},
  };
  // Each keyword must find exactly one of the five rows. "%" or "_" read as a LIKE wildcard would
  // find them all.
  for (const auto& [keyword, expected] : keywords) {
    EXPECT_EQ(expected,
              idsOf(database->loadMoreConversationMessages("frank", kLater, keyword, 10, "", UP)))
        << keyword;
  }
  // The sender is checked in the keyword form and in the kind form, because both take one and
  // either could treat it as a pattern.
  EXPECT_EQ(Ids{"a_b"},
            idsOf(database->loadMoreConversationMessages("team", kLater, "", 10, "a_b", UP)));
  EXPECT_EQ(Ids{"a_b"},
            idsOf(database->loadMoreConversationMessages("team", kLater, TEXT, 10, "a_b", UP)));
  EXPECT_EQ(Ids{"axb"},
            idsOf(database->loadMoreConversationMessages("team", kLater, TEXT, 10, "axb", UP)));
}

// --- What the searches log and when they find nothing ---

TEST_F(QVDatabaseSearchTest, EachSearchLogsItsCallAndItsResult) {
  storeTwoConversations();
  const struct {
    std::function<Messages()> search;
    // Compared character by character, including the spacing around the commas and after
    // "conversation id:", which is not the same in all forms.
    std::string line;
    // Both the size of the page and the number in the result line. Paging up from 4000 finds t1,
    // c1 and t2, so 3; images after 4000 give 0, as i1 lies exactly on the limit; the window holds
    // all six of Bob's messages but is cut to 4.
    size_t found;
  } cases[] = {
      {[&] { return database->loadMoreConversationMessages("bob", "t3", 2, UP); },
       "loadMoreConversationMessages with msg id: t3 , conversation id: bob", 2},
      {[&] { return database->loadMoreConversationMessages("bob", 4000, 9, UP); },
       "loadMoreConversationMessages with timestamp: 4000, conversation id: bob", 3},
      {[&] { return database->loadMoreConversationMessages("bob", 4000, IMAGE, 9, "", DOWN); },
       "loadMoreConversationMessages with type: 1, conversation id:bob", 0},
      {[&] { return database->loadMoreConversationMessages("", kLater, "hello", 9, "", UP); },
       "loadMoreConversationMessages with keyword: hello, conversation id: ", 2},
      {[&] { return database->loadMoreConversationCustomMessages("bob", kLater, "x", 9, "", UP); },
       "loadMoreConversationCustomMessages with keyword: x, conversation id: bob", 0},
      {[&] { return database->loadMoreMessages("bob", 100, 7000, 4); },
       "loadMoreConversationMessages with duration: start: 100 end: 7000, conversation id: bob",
       4},
  };
  for (const auto& c : cases) {
    // A new capture for each case, so the lines of earlier searches do not count here.
    test::LogCapture log;
    EXPECT_EQ(c.found, c.search().size()) << c.line;
    const std::vector<std::string> texts = log.texts();
    // Exactly two lines, the call first and then the result. ASSERT, because the lines below index
    // into the list and would read past its end if one were missing.
    ASSERT_EQ(2u, texts.size()) << c.line;
    EXPECT_EQ(c.line, texts[0]);
    EXPECT_EQ(" sql result: " + std::to_string(c.found), texts[1]);
  }
}

TEST_F(QVDatabaseSearchTest, AClosedStoreAndAnUndecodableRowGiveWhatIsLeft) {
  storeTwoConversations();
  // A row whose body does not decode is left out of its page.
  file().exec("UPDATE message SET msgbody = 'no json' WHERE msgid = 'c2'");
  // The newest three rows are i1, c2 and t3. c2 is dropped after it has used up a place in the
  // count, so the page has two messages and t2 does not move up. A page shorter than asked for
  // therefore does not prove that the conversation has ended.
  EXPECT_EQ((std::vector<std::string>{"i1", "t3"}),
            idsOf(database->loadMoreConversationMessages("bob", kLater, 3, UP)));
  database->close();
  // Starts after the close, so the six lines counted below belong to the six searches on the
  // closed store: they log a result of 0 and do not fail silently.
  test::LogCapture log;
  EXPECT_TRUE(database->loadMoreConversationMessages("bob", "t3", 5, UP).empty());
  EXPECT_TRUE(database->loadMoreConversationMessages("bob", kLater, 5, UP).empty());
  EXPECT_TRUE(database->loadMoreConversationMessages("bob", kLater, TEXT, 5, "", UP).empty());
  EXPECT_TRUE(database->loadMoreConversationMessages("bob", kLater, "", 5, "", UP).empty());
  EXPECT_TRUE(database->loadMoreConversationCustomMessages("bob", kLater, "", 5, "", UP).empty());
  EXPECT_TRUE(database->loadMoreMessages("bob", 0, kLater, 5).empty());
  EXPECT_EQ(6u, log.count(" sql result: 0"));
}

// --- Query plans ---

TEST_F(QVDatabaseSearchTest, APageOfOneConversationIsARangeOfItsTimeIndexWithoutASort) {
  using Table = QVMessageSearchTable;
  const Table::Ids bob = {"bob"};
  // An empty list puts no limit on the conversation, while bob gives the equality on which the
  // index range depends.
  const Table::Ids everyConversation;
  // Either clock can order the messages, so each has to have an index of its own that starts with
  // the conversation.
  for (const std::string& column :
       {QVDatabaseSchema::kColumnServerTime, QVDatabaseSchema::kColumnMsgTime}) {
    for (const auto direction : {UP, DOWN}) {
      // Seven kinds of page, for two columns and two directions. The newest page and the window
      // take no direction, so they are simply planned again in the second round.
      const std::pair<const char*, Table::Query> pages[] = {
          {"newest", Table::newest(bob, column, 20)},
          {"same time", Table::sameTime(bob, column, direction, 1000, 7, 20)},
          {"beyond time", Table::beyondTime(bob, column, direction, 1000, 20)},
          {"kind", Table::ofKind(bob, column, direction, 1000, TEXT, "alice", 20)},
          {"keyword", Table::withKeyword(bob, column, direction, 1000, "hi", "alice", 20)},
          {"custom", Table::customWithKeyword(bob, column, direction, 1000, "hi", "alice", 20)},
          {"window", Table::window(bob, column, 1000, 2000, 20)},
      };
      // One line: no temporary b-tree for the order, the index gives it.
      const std::string range =
          "SEARCH message USING INDEX message_" + column + "_index (conversation=?";
      for (const auto& [name, query] : pages) {
        // The plan is made from the SQL text alone. The values need not be bound, because SQLite
        // chooses the index from the shape of the statement.
        const std::vector<std::string> plan = file().plan(query.sql);
        // A sort or a second table access would add a line to the plan. ASSERT protects the access
        // to plan[0] when the plan is empty.
        ASSERT_EQ(1u, plan.size()) << name << " " << column << ": " << query.sql;
        // Position 0 means that the plan starts with this text. The expected text stops after the
        // conversation, so a condition on the time may follow it, as in the forms that page from a
        // timestamp.
        EXPECT_EQ(0u, plan[0].find(range)) << name << " " << column << ": " << plan[0];
      }
    }
  }
  // Every conversation at once reads the table whole and sorts, as it may; it still prepares.
  for (const Table::Query& everywhere :
       {Table::beyondTime(everyConversation, QVDatabaseSchema::kColumnServerTime, UP, 1000, 20),
        Table::withKeyword(everyConversation, QVDatabaseSchema::kColumnServerTime, UP, 1000, "hi",
                           "", 20),
        Table::window(everyConversation, QVDatabaseSchema::kColumnMsgTime, 1000, 2000, 20)}) {
    // Only checks that SQLite accepts the statement, since a plan with at least one step needs SQL
    // that prepares. The plan itself is left open for these forms.
    EXPECT_FALSE(file().plan(everywhere.sql).empty()) << everywhere.sql;
  }
  const std::vector<std::string> rowIdPlan = file().plan(Table::rowIdSql());
  ASSERT_EQ(1u, rowIdPlan.size());
  // A covering index holds all the columns the lookup needs, so the row id of a reference message
  // is found without reading the table row and its body.
  EXPECT_EQ(0u, rowIdPlan[0].find("SEARCH message USING COVERING INDEX ")) << rowIdPlan[0];
  EXPECT_NE(std::string::npos, rowIdPlan[0].find("(msgid=?)")) << rowIdPlan[0];
}

}  // namespace
}  // namespace quorvex
