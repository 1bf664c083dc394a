/*
 * Turns a server-list text into hosts and settings, and handles the TCP exchange that can deliver
 * such a list. tcpRequest() builds the question, unwrapTcpReply() takes the list text out of the
 * reply, and parseDocument() reads that text. parseDocument() refuses a bad text as a whole and
 * leaves its output alone, but inside an accepted text it drops single hosts and treats wrongly
 * typed members as absent. The options decide which protocols stay and whether TCP resolvers are
 * listed. maskLocationKeys() hides two key values in a text.
 */
#include "QVDNSListFormat.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "QVError.h"

namespace quorvex {
namespace {

using Host = QVDNSManager::Host;
using Hosts = std::vector<Host>;
using Document = QVDNSListFormat::Document;
using Options = QVDNSListFormat::Options;

// Two built-in resolvers and otherwise the defaults. Tests that count TCP resolvers clear the
// built-ins, which would be added to the document's own.
Options plainOptions() {
  Options options;
  options.builtInTcpResolvers = {Host("list.example", "192.0.2.1", 2020, ""),
                                 Host("list.example", "192.0.2.2", 2020, "")};
  return options;
}

// One "hosts" section text.
std::string section(const std::string& hosts) { return "{\"hosts\":[" + hosts + "]}"; }

// The numbers and the flag are quoted because the parser reads them as strings only. The wifi part
// gives one of its three intervals, so the other two show the defaults, and "unknown" shows that
// an extra member does no harm.
const std::string kFullDocument = R"({
  "deploy_name": "east",
  "file_version": "7",
  "gcm_enabled": "true",
  "valid_before": "1",
  "resolver": {"hosts": [{"domain": "r.example", "port": "80", "protocol": "http"},
                         {"ip": "10.0.0.9", "port": "443", "protocol": "https"}]},
  "tcp_resolver": {"hosts": [{"domain": "t.example", "ip": "10.0.0.7", "port": "2021",
                              "protocol": "https"}]},
  "rest": {"hosts": [{"domain": "rest.example", "port": "443", "protocol": "https"}]},
  "msync-im": {"hosts": [{"domain": "im.example", "port": "6717"},
                         {"ip": "10.0.0.5", "port": "6718", "protocol": "http"}]},
  "mserver-im": {"hosts": [{"domain": "m1.example", "protocol": "https"},
                           {"domain": "m2.example", "protocol": "https"}]},
  "serving_config": {"serving_type": "1", "delay_seconds": "30", "idle_seconds": "60"},
  "heartbeat_time": {"mobile_heartbeat": {"default_interval": "1000", "min_interval": "10",
                                          "max_interval": "5000"},
                     "wifi_heartbeat": {"default_interval": "2000"}},
  "ext_config": {"gd_discover_key": "dk", "gd_location_key": "lk"},
  "unknown": [1, 2, 3]
})";

// For texts that must be accepted. It returns a value, so it can't use ASSERT: after a refusal the
// caller goes on with a default Document, and its own checks are likely to fail as well.
Document parsed(const std::string& text, const Options& options = plainOptions()) {
  Document document;
  EXPECT_EQ(QVDNSListFormat::parseDocument(text, options, document), QVError::NO_ERROR)
      << text;
  return document;
}

TEST(QVDNSListFormatTest, ReadsEveryMemberOfAFullDocument) {
  const Document document = parsed(kFullDocument);
  EXPECT_EQ(document.deployName, "east");
  EXPECT_EQ(document.fileVersion, "7");
  EXPECT_TRUE(document.hasGcmEnabled);
  EXPECT_TRUE(document.gcmEnabled);
  // The hosts keep the order of the document, and one with only an ip is as good as one with only
  // a domain.
  EXPECT_EQ(document.hosts[QVDNSManager::RESOLVER],
            (Hosts{Host("r.example", "", 80, "http"), Host("", "10.0.0.9", 443, "https")}));
  EXPECT_EQ(document.hosts[QVDNSManager::REST],
            (Hosts{Host("rest.example", "", 443, "https")}));
  EXPECT_EQ(document.hosts[QVDNSManager::MSYNC_IM],
            (Hosts{Host("im.example", "", 6717, ""), Host("", "10.0.0.5", 6718, "http")}));
  // These hosts give no port, which is stored as -1 and left out of the URL.
  EXPECT_EQ(document.hosts[QVDNSManager::MSERVER_IM],
            (Hosts{Host("m1.example", "", -1, "https"), Host("m2.example", "", -1, "https")}));
  EXPECT_EQ(document.servingType, 1);
  EXPECT_EQ(document.delaySeconds, 30);
  EXPECT_EQ(document.idleSeconds, 60);
  EXPECT_TRUE(document.hasHeartbeat);
  EXPECT_TRUE(document.heartbeat.enabled);
  EXPECT_EQ(document.heartbeat.mobile.defaultInterval, 1000);
  EXPECT_EQ(document.heartbeat.mobile.minInterval, 10);
  EXPECT_EQ(document.heartbeat.mobile.maxInterval, 5000);
  EXPECT_EQ(document.heartbeat.wifi.defaultInterval, 2000);
  // Not in the document: a missing interval keeps its default beside the one that was read.
  EXPECT_EQ(document.heartbeat.wifi.minInterval, 30000);
  EXPECT_EQ(document.heartbeat.wifi.maxInterval, 270000);
  EXPECT_TRUE(document.hasDiscoverKey);
  EXPECT_EQ(document.discoverKey, "dk");
  EXPECT_TRUE(document.hasLocationKey);
  EXPECT_EQ(document.locationKey, "lk");
}

TEST(QVDNSListFormatTest, TcpResolversAreTheListsOwnThenResolverCopiesThenBuiltIns) {
  const Document document = parsed(kFullDocument);
  // The five entries are one from the list itself, two copies and two built-ins. A copy keeps its
  // address and protocol but gets the TCP port: r.example has port 80 as a resolver and 2020 here.
  EXPECT_EQ(document.hosts[QVDNSManager::TCP_RESOLVER],
            (Hosts{Host("t.example", "10.0.0.7", 2021, ""),  // protocol not read
                   Host("r.example", "", 2020, "http"), Host("", "10.0.0.9", 2020, "https"),
                   Host("list.example", "192.0.2.1", 2020, ""),
                   Host("list.example", "192.0.2.2", 2020, "")}));
}

TEST(QVDNSListFormatTest, ACustomAddressLeavesTheTcpResolversOut) {
  Options options = plainOptions();
  options.customDns = true;
  const Document document = parsed(kFullDocument, options);
  // All three sources are left out, the built-ins and the list's own entry included, while the
  // ordinary resolvers stay.
  EXPECT_TRUE(document.hosts[QVDNSManager::TCP_RESOLVER].empty());
  EXPECT_EQ(document.hosts[QVDNSManager::RESOLVER].size(), 2u);
}

TEST(QVDNSListFormatTest, RefusedTextsLeaveTheDocumentAlone) {
  // Not all of these are broken JSON: the array and the string are no objects, and the "rest" text
  // lacks the "msync-im" member that a list must have. Text after the closing brace is refused
  // too.
  const char* texts[] = {
      "",
      "not json",
      "[1, 2]",
      "\"text\"",
      "{\"rest\": {\"hosts\": []}}",
      "{\"msync-im\": {}} trailing",
      "{\"msync-im\": {}",
  };
  for (const char* text : texts) {
    Document document;
    // A mark that would be lost if the parser cleared or filled its output before it had accepted
    // the text.
    document.deployName = "kept";
    EXPECT_EQ(QVDNSListFormat::parseDocument(text, plainOptions(), document),
              QVError::SERVER_UNKNOWN_ERROR)
        << text;
    EXPECT_EQ(document.deployName, "kept") << text;
  }
}

TEST(QVDNSListFormatTest, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  // The brackets are never closed, so the text is invalid in any case. What matters is that the
  // call returns an error, where a parser that recurses once per level could overflow the stack.
  const std::string deep = "{\"msync-im\":" + std::string(200000, '[');
  Document document;
  EXPECT_EQ(QVDNSListFormat::parseDocument(deep, plainOptions(), document),
            QVError::SERVER_UNKNOWN_ERROR);
}

TEST(QVDNSListFormatTest, AMessageServerSectionOfAnyTypeIsEnough) {
  // Only the presence of the member is checked. A null or a wrong "hosts" gives an empty host
  // list, not a refusal.
  for (const char* text : {"{\"msync-im\": null}", "{\"msync-im\": {\"hosts\": 3}}"}) {
    const Document document = parsed(text);
    EXPECT_TRUE(document.hosts[QVDNSManager::MSYNC_IM].empty()) << text;
    EXPECT_EQ(document.fileVersion, "") << text;
    EXPECT_FALSE(document.hasGcmEnabled) << text;
    EXPECT_FALSE(document.hasHeartbeat) << text;
    EXPECT_FALSE(document.hasDiscoverKey) << text;
    EXPECT_EQ(document.servingType, 0) << text;
    // Without a serving_config both times fall back to 180.
    EXPECT_EQ(document.delaySeconds, 180) << text;
    EXPECT_EQ(document.idleSeconds, 180) << text;
  }
}

TEST(QVDNSListFormatTest, MembersOfAnotherTypeCountAsAbsent) {
  const Document document = parsed(R"({
    "msync-im": {"hosts": [7, "x", {"domain": 5, "ip": "10.0.0.1", "port": 80}, []]},
    "rest": [{"domain": "a.example"}],
    "resolver": {"hosts": {"domain": "a.example"}},
    "deploy_name": 3,
    "gcm_enabled": true,
    "serving_config": {"serving_type": 2, "delay_seconds": "5"},
    "heartbeat_time": [],
    "ext_config": {"gd_discover_key": 1}
  })");
  // Of the four array elements only the object counts. Its domain is a number and so is dropped,
  // and its port is the number 80 instead of "80", which reads as no port and gives -1.
  EXPECT_EQ(document.hosts[QVDNSManager::MSYNC_IM], (Hosts{Host("", "10.0.0.1", -1, "")}));
  // The array stands directly under "rest", without the object and its "hosts" member around it.
  EXPECT_TRUE(document.hosts[QVDNSManager::REST].empty());
  EXPECT_TRUE(document.hosts[QVDNSManager::RESOLVER].empty());
  EXPECT_EQ(document.deployName, "");
  EXPECT_FALSE(document.hasGcmEnabled);
  // The unquoted 2 is ignored, while the quoted "5" next to it is read: each member is judged by
  // itself.
  EXPECT_EQ(document.servingType, 0);
  EXPECT_EQ(document.delaySeconds, 5);
  EXPECT_EQ(document.idleSeconds, 180);
  EXPECT_FALSE(document.hasHeartbeat);
  EXPECT_FALSE(document.hasDiscoverKey);
}

TEST(QVDNSListFormatTest, HostsWithoutAUsablePortOrAddressAreLeftOut) {
  // A port must be all digits and lie between 1 and 65535; leading zeros are fine. A missing port
  // is allowed but an empty one is not. In the last case the ip holds a line break, and the host
  // is dropped whole instead of falling back to its good domain.
  const struct {
    const char* host;
    bool kept;
  } cases[] = {
      {R"({"ip": "10.0.0.1", "port": "6717"})", true},
      {R"({"ip": "10.0.0.1", "port": "1"})", true},
      {R"({"ip": "10.0.0.1", "port": "65535"})", true},
      {R"({"ip": "10.0.0.1", "port": "00443"})", true},
      {R"({"ip": "10.0.0.1"})", true},  // no port given: the scheme's own
      {R"({"domain": "im-1.example_x", "port": "80"})", true},
      {R"({"ip": "[::1]", "port": "80"})", true},
      {R"({"ip": "10.0.0.1", "port": "99999999999"})", false},
      {R"({"ip": "10.0.0.1", "port": "abc"})", false},
      {R"({"ip": "10.0.0.1", "port": "0"})", false},
      {R"({"ip": "10.0.0.1", "port": "65536"})", false},
      {R"({"ip": "10.0.0.1", "port": "-1"})", false},
      {R"({"ip": "10.0.0.1", "port": ""})", false},
      {R"({"ip": "10.0.0.1", "port": " 80"})", false},
      {R"({"ip": "10.0.0.1", "port": "80x"})", false},
      {R"({"port": "80"})", false},
      {R"({"ip": "", "domain": "", "port": "80"})", false},
      {R"({"domain": "evil.example/path?", "port": "80"})", false},
      {R"({"domain": "user@evil.example", "port": "80"})", false},
      {R"({"domain": "a b", "port": "80"})", false},
      {R"({"ip": "10.0.0.1\n", "domain": "fine.example", "port": "80"})", false},
  };
  for (const auto& c : cases) {
    const std::string hosts = section(c.host);
    // The same host goes into all five sections, so each kind of list is shown to apply the same
    // rule.
    const std::string text = "{\"msync-im\":" + hosts + ",\"resolver\":" + hosts +
                             ",\"tcp_resolver\":" + hosts + ",\"rest\":" + hosts +
                             ",\"mserver-im\":" + hosts + "}";
    Options options = plainOptions();
    // Otherwise the two built-ins would be counted among the TCP resolvers.
    options.builtInTcpResolvers.clear();
    const Document document = parsed(text, options);
    for (int type = 0; type < QVDNSManager::kHostTypeCount; ++type) {
      // The TCP resolvers hold the document's own entry and the resolver's copy.
      const size_t expected = c.kept ? (type == QVDNSManager::TCP_RESOLVER ? 2u : 1u) : 0u;
      EXPECT_EQ(document.hosts[type].size(), expected) << c.host << " type " << type;
    }
  }
}

TEST(QVDNSListFormatTest, HostsWhoseProtocolIsNoSchemeAreLeftOut) {
  const struct {
    const char* protocol;
    bool kept;
  } cases[] = {
      {"http", true},
      {"https", true},
      {"HTTPS", true},
      {"tcp", true},
      {"svn+ssh", true},
      {"", true},  // no scheme: the default one
      // Each would put another host, a path or a blank before "://".
      {"https://other.example/#", false},
      {"https:", false},
      {"http ", false},
      {"http_s", false},
      {"1http", false},
      {"ht\\ntp", false},
  };
  for (const auto& c : cases) {
    // The protocol is pasted into the JSON unescaped, so "ht\\ntp" reaches the parser as an escape
    // and becomes a real line break inside the value.
    const std::string hosts =
        section(std::string(R"({"domain": "rest.example", "port": "443", "protocol": ")") +
                c.protocol + "\"}");
    // There is no tcp_resolver section here, because the protocol of its hosts isn't read.
    const std::string text = "{\"msync-im\":" + hosts + ",\"resolver\":" + hosts +
                             ",\"rest\":" + hosts + ",\"mserver-im\":" + hosts + "}";
    Options options = plainOptions();
    options.builtInTcpResolvers.clear();
    const Document document = parsed(text, options);
    for (QVDNSManager::QVHostType type : {QVDNSManager::RESOLVER, QVDNSManager::REST,
                                          QVDNSManager::MSYNC_IM, QVDNSManager::MSERVER_IM}) {
      // Stops the test before the [0] below can read from an empty list.
      ASSERT_EQ(document.hosts[type].size(), c.kept ? 1u : 0u) << c.protocol << " type " << type;
      if (c.kept) {
        const std::string url = document.hosts[type][0].toUrl();
        EXPECT_EQ(url.substr(url.find("://")), "://rest.example:443") << c.protocol;
      }
    }
  }
}

TEST(QVDNSListFormatTest, GcmFlagIsTrueOnlyForLowerCaseTrue) {
  EXPECT_TRUE(parsed(R"({"msync-im": {}, "gcm_enabled": "true"})").gcmEnabled);
  const Document upper = parsed(R"({"msync-im": {}, "gcm_enabled": "TRUE"})");
  // The flag was given, so it counts as present; any text but "true" only makes its value false.
  EXPECT_TRUE(upper.hasGcmEnabled);
  EXPECT_FALSE(upper.gcmEnabled);
}

TEST(QVDNSListFormatTest, HeartbeatIsEnabledOnlyWithBothKinds) {
  const Document document =
      parsed(R"({"msync-im": {}, "heartbeat_time": {"wifi_heartbeat": {"min_interval": "7"}}})");
  EXPECT_TRUE(document.hasHeartbeat);
  // The wifi interval is still read, but with no mobile part the heartbeat stays off and the
  // mobile values keep their defaults.
  EXPECT_FALSE(document.heartbeat.enabled);
  EXPECT_EQ(document.heartbeat.wifi.minInterval, 7);
  EXPECT_EQ(document.heartbeat.mobile.defaultInterval, 180000);
}

TEST(QVDNSListFormatTest, ProtocolFilterIsExactAndSkipsMessageServers) {
  const std::string hosts = R"({"domain": "plain", "protocol": "http"},
                               {"domain": "secure", "protocol": "https"},
                               {"domain": "upper", "protocol": "HTTPS"},
                               {"domain": "bare"})";
  const std::string text = "{\"msync-im\":" + section(hosts) + ",\"resolver\":" +
                           section(hosts) + ",\"rest\":" + section(hosts) +
                           ",\"mserver-im\":" + section(hosts) + "}";
  // httpsOnly drops exactly "http", and useHttps set to false drops exactly "https". "HTTPS" and a
  // missing protocol match neither and stay in every row; with both filters active they are all
  // that is left.
  const struct {
    bool httpsOnly;
    bool useHttps;
    std::vector<std::string> kept;
  } cases[] = {
      {false, true, {"plain", "secure", "upper", "bare"}},
      {true, true, {"secure", "upper", "bare"}},
      {false, false, {"plain", "upper", "bare"}},
      {true, false, {"upper", "bare"}},
  };
  for (const auto& c : cases) {
    Options options = plainOptions();
    options.httpsOnly = c.httpsOnly;
    options.useHttps = c.useHttps;
    const Document document = parsed(text, options);
    for (QVDNSManager::QVHostType type :
         {QVDNSManager::RESOLVER, QVDNSManager::REST, QVDNSManager::MSERVER_IM}) {
      std::vector<std::string> kept;
      for (const Host& host : document.hosts[type]) kept.push_back(host.domain);
      EXPECT_EQ(kept, c.kept) << "type " << type << " https only " << c.httpsOnly
                              << " use https " << c.useHttps;
    }
    // Message servers keep all four hosts whatever the options say.
    EXPECT_EQ(document.hosts[QVDNSManager::MSYNC_IM].size(), 4u);
  }
}

TEST(QVDNSListFormatTest, AcceptedTcpRepliesGiveTheirBody) {
  // The second reply shows that "cmd" and "type" needn't be exactly "dns" and "json"; longer texts
  // that start with them pass as well.
  for (const char* reply :
       {R"({"cmd": "dns", "status": 200, "payload": {"type": "json", "body": "{\"a\":1}"}})",
        R"({"cmd": "dnsx", "status": 200, "payload": {"type": "json-data", "body": "{\"a\":1}"}})"}) {
    std::string text = reply;
    EXPECT_EQ(QVDNSListFormat::unwrapTcpReply(text), QVError::NO_ERROR) << reply;
    // The string is replaced in place by the body, which is JSON text itself and can go straight
    // to parseDocument().
    EXPECT_EQ(text, "{\"a\":1}");
  }
}

TEST(QVDNSListFormatTest, RefusedTcpRepliesStayAsTheyWere) {
  // The code tells the two failures apart: text that isn't JSON gives SERVER_UNKNOWN_ERROR, and
  // JSON of the wrong form gives FILE_INVALID. The status must be the integer 200; "200" and 200.0
  // are both refused.
  const struct {
    const char* reply;
    int code;
  } cases[] = {
      {"not json", QVError::SERVER_UNKNOWN_ERROR},
      {"", QVError::SERVER_UNKNOWN_ERROR},
      {"[]", QVError::FILE_INVALID},
      {R"({"cmd": "dn", "status": 200, "payload": {"type": "json", "body": "b"}})",
       QVError::FILE_INVALID},
      {R"({"cmd": 1, "status": 200, "payload": {"type": "json", "body": "b"}})",
       QVError::FILE_INVALID},
      {R"({"cmd": "dns", "status": 500, "payload": {"type": "json", "body": "b"}})",
       QVError::FILE_INVALID},
      {R"({"cmd": "dns", "status": "200", "payload": {"type": "json", "body": "b"}})",
       QVError::FILE_INVALID},
      {R"({"cmd": "dns", "status": 200.0, "payload": {"type": "json", "body": "b"}})",
       QVError::FILE_INVALID},
      {R"({"cmd": "dns", "status": 200})", QVError::FILE_INVALID},
      {R"({"cmd": "dns", "status": 200, "payload": "x"})", QVError::FILE_INVALID},
      {R"({"cmd": "dns", "status": 200, "payload": {"type": "xml", "body": "b"}})",
       QVError::FILE_INVALID},
      {R"({"cmd": "dns", "status": 200, "payload": {"type": "json", "body": {}}})",
       QVError::FILE_INVALID},
      {R"({"cmd": "dns", "status": 200, "payload": {"body": "b"}})", QVError::FILE_INVALID},
  };
  for (const auto& c : cases) {
    std::string text = c.reply;
    EXPECT_EQ(QVDNSListFormat::unwrapTcpReply(text), c.code) << c.reply;
    // Since the text is changed in place, a refused reply must stay whole for the caller.
    EXPECT_EQ(text, c.reply);
  }
}

TEST(QVDNSListFormatTest, TcpRequestIsOneJsonLine) {
  EXPECT_EQ(QVDNSListFormat::tcpRequest("example#demo", "1"),
            "{\"cmd\":\"dns\",\"payload\":{\"app_key\":\"example#demo\",\"file_version\":\"1\","
            "\"type\":\"json\"}}\r\n");
}

TEST(QVDNSListFormatTest, AnAppKeyCannotChangeTheRequest) {
  // Pasted in without escaping, this key would close its string, add a second "cmd" and start a
  // new line.
  const std::string key = "org\",\"cmd\":\"x\\\"}}\r\n{";
  const std::string request = QVDNSListFormat::tcpRequest(key, "1");
  // With fewer than two characters, size() - 2 would wrap round and substr() would throw.
  ASSERT_GE(request.size(), 2u);
  EXPECT_EQ(request.substr(request.size() - 2), "\r\n");
  const std::string line = request.substr(0, request.size() - 2);
  // The request ends at its line break, so one from inside the key would cut it short.
  EXPECT_EQ(line.find('\n'), std::string::npos);
  rapidjson::Document json;
  json.Parse(line.c_str());
  ASSERT_FALSE(json.HasParseError());
  ASSERT_TRUE(json.IsObject());
  // Two members here and three in the payload mean that nothing from the key became a member of
  // its own. The key also has to come back unchanged, so it was escaped and not stripped.
  EXPECT_EQ(json.MemberCount(), 2u);
  EXPECT_STREQ(json["cmd"].GetString(), "dns");
  const auto& payload = json["payload"];
  EXPECT_EQ(payload.MemberCount(), 3u);
  EXPECT_EQ(std::string(payload["app_key"].GetString()), key);
  EXPECT_STREQ(payload["file_version"].GetString(), "1");
  EXPECT_STREQ(payload["type"].GetString(), "json");
}

TEST(QVDNSListFormatTest, LocationKeysAreMaskedWhereverTheyStand) {
  const struct {
    const char* text;
    const char* masked;
  } cases[] = {
      {R"({"ext_config":{"gd_discover_key":"secret1","gd_location_key":"secret2"}})",
       R"({"ext_config":{"gd_discover_key":"******","gd_location_key":"******"}})"},
      {"{\"gd_location_key\" :\n \"a\\\"b\", \"x\": \"gd_location_key\"}",
       "{\"gd_location_key\" :\n \"******\", \"x\": \"gd_location_key\"}"},
      {R"({"gd\u005flocation_key": "secret"})", R"({"gd\u005flocation_key": "******"})"},
      {R"(<html>"gd_discover_key": "secret)", R"(<html>"gd_discover_key": "******)"},
      {R"({"gd_location_key": 5, "other": "secret"})",
       R"({"gd_location_key": 5, "other": "secret"})"},
      {R"({"a": "gd_location_key", "b": "c"})", R"({"a": "gd_location_key", "b": "c"})"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QVDNSListFormat::maskLocationKeys(c.text), c.masked) << c.text;
  }
}

}  // namespace
}  // namespace quorvex
