/*
 * Checks the conversions between textual identifiers of the form appkey_name@domain/resource and
 * the JID message. Tables of inputs cover missing parts, a domain given by the caller and
 * separators in odd places. The last test joins both directions, parsing a built text and
 * comparing it with what full() returns.
 */
#include "QVJidUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex {
namespace {

// Gathers the four parts so that one EXPECT_EQ compares them all, with the operators below doing
// the comparison and the failure print.
struct Parts {
  std::string name, appKey, domain, resource;
};

Parts partsOf(const protocol::JID& jid) {
  return {jid.userName(), jid.appkey(), jid.domain(), jid.clientResource()};
}

bool operator==(const Parts& a, const Parts& b) {
  return a.name == b.name && a.appKey == b.appKey && a.domain == b.domain &&
         a.resource == b.resource;
}

std::ostream& operator<<(std::ostream& out, const Parts& p) {
  return out << "{name " << p.name << ", key " << p.appKey << ", domain " << p.domain
             << ", resource " << p.resource << "}";
}

TEST(QVJidUtilTest, BuildsTextualIdentifiers) {
  EXPECT_EQ(QVJidUtil::jidFromUserId("bob", "K", "D"), "K_bob@D");
  EXPECT_EQ(QVJidUtil::jidFromUserId("bob", "K", "D", "R"), "K_bob@D/R");
}

TEST(QVJidUtilTest, UserIdFromIdentifier) {
  // An empty app key returns the text unchanged, domain included. The key need not stand at the
  // start: "xK" with key "K" leaves no user.
  const struct {
    const char* jid;
    const char* appKey;
    const char* user;
  } cases[] = {
      {"K_bob@D", "K", "bob"},
      {"K_bob@D/R", "K", "bob"},
      {"K_bob", "K", "bob"},
      {"bob@D", "K", "bob"},
      {"K_bob@D", "", "K_bob@D"},
      {"", "K", ""},
      {"K", "K", ""},
      {"xK", "K", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QVJidUtil::userIdFromjid(c.jid, c.appKey), c.user) << c.jid << " / " << c.appKey;
  }
}

TEST(QVJidUtilTest, ParsesFullIdentifiers) {
  // A domain argument overrides the one in the text. The first slash starts the resource, so an @
  // after it belongs there, as in "bob/R@x". The app key is stored only if the text carries it.
  const struct {
    const char* text;
    const char* appKey;
    const char* domain;
    Parts parts;
  } cases[] = {
      {"K_bob@D/R", "K", "", {"bob", "K", "D", "R"}},
      {"K_bob@D/R", "K", "X", {"bob", "K", "X", "R"}},
      {"K_bob@D", "K", "", {"bob", "K", "D", ""}},
      {"bob", "K", "", {"bob", "", "", ""}},
      {"bob", "K", "X", {"bob", "", "X", ""}},
      {"K_bob@D", "", "", {"K_bob", "", "D", ""}},
      {"bob@D/R/S", "K", "", {"bob", "", "D", "R/S"}},
      {"bob/R@x", "K", "", {"bob", "", "", "R@x"}},
      {"org#app_bob@D", "org#app", "", {"bob", "org#app", "D", ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(partsOf(QVJidUtil::jidFromFullString(c.text, c.appKey, c.domain)), c.parts)
        << c.text << " / " << c.appKey << " / " << c.domain;
  }
}

TEST(QVJidUtilTest, NoUserNameGivesAnEmptyJid) {
  // Without a name nothing is kept, not even the domain passed in or the resource in "K_@D/R".
  for (const char* text : {"", "@D", "K_@D/R", "K", "/R"}) {
    const protocol::JID jid = QVJidUtil::jidFromFullString(text, "K", "D");
    EXPECT_EQ(jid.pb()->ByteSizeLong(), 0u) << '"' << text << '"';
    EXPECT_EQ(jid.full(), "") << '"' << text << '"';
  }
}

TEST(QVJidUtilTest, EmptyPartsStayOffTheWire) {
  const protocol::JID jid = QVJidUtil::jidFromFullString("bob", "K", "");
  EXPECT_TRUE(jid.pb()->has_name());
  EXPECT_FALSE(jid.pb()->has_app_key());
  EXPECT_FALSE(jid.pb()->has_domain());
  EXPECT_FALSE(jid.pb()->has_client_resource());
}

TEST(QVJidUtilTest, TextFormsRoundTrip) {
  const std::string text = QVJidUtil::jidFromUserId("bob", "K", "D", "R");
  // The domain argument is empty so that D has to come from the text.
  EXPECT_EQ(QVJidUtil::jidFromFullString(text, "K", "").full(), text);
}

}  // namespace
}  // namespace quorvex
