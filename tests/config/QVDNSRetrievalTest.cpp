// Downloading the server list over HTTP, keeping it in "server.json" and "dns_time", and
// reloading it at the next start.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "DnsManagerFixture.h"
#include "Gunzip.h"
#include "QVPathUtil.h"

namespace quorvex {
namespace test {
namespace {

// Runs the life of a server list from download to reuse, with a fake HTTP server, a temporary work
// directory and a clock the tests can move. buildUrl chooses the address, getDnsListFromServer
// fetches and parses the answer, and an accepted document is written to "server.json" with its
// expiry in "dns_time". A manager made by restart() starts from that saved state. Tests compare
// recorded requests, saved data and log text, so request counts depend on the order of the calls
// before them.
class QVDNSRetrievalTest : public DnsManagerFixture {};

// The query of a manager that holds no list: the '#' of the app key is percent-encoded and the
// file version is the initial 1.
const char* const kQuery = "sdk_version=4.0.1&app_key=example%23demo&file_version=1";

TEST_F(QVDNSRetrievalTest, FirstDownloadAsksTheDefaultAddressAndKeepsTheDocument) {
  const std::string text = document("\"file_version\":\"7\"");
  download(text);
  ASSERT_EQ(http.requestCount(), 1u);
  const FakeHttpRecord request = http.lastRequest();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.path, kDefaultPath);
  EXPECT_EQ(request.query, kQuery);
  // The file must equal the received text byte for byte, not a re-serialized form of it.
  EXPECT_EQ(TempDir::readFile(workPath() + "/server.json"), text);
  EXPECT_EQ(dns->listFilePath(), workPath() + "/server.json");
  // 259200000 ms is 3 * 24 * 3600 * 1000, so a list is valid for three days from its download.
  const long long validBefore = kStartTime + 259200000;
  EXPECT_EQ(dns->validBefore(), validBefore);
  EXPECT_EQ(savedDnsTime(), std::to_string(validBefore));
  // The expiry is saved as a quoted string, not as a JSON number.
  EXPECT_NE(savedText().find("\"dns_time\":\"" + std::to_string(validBefore) + "\""),
            std::string::npos)
      << savedText();
  EXPECT_FALSE(dns->isDnsHijacked());
  EXPECT_EQ(dns->fileVersion(), "7");
}

// The retry after the 503 changes the path from default to fallback but must carry the same query.
TEST_F(QVDNSRetrievalTest, AFailedFirstAttemptMovesToTheFallbackAddress) {
  http.answer("GET", kDefaultPath, FakeHttpAnswer::withStatus(503));
  http.answer("GET", kFallbackPath, FakeHttpAnswer::ok(document()));
  EXPECT_EQ(dns->getDnsListFromServer()->mErrorCode, QVError::NO_ERROR);
  const auto requests = http.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].path, kFallbackPath);
  EXPECT_EQ(requests[1].query, kQuery);
  EXPECT_TRUE(log.contains("getDnsListFromServer code: 503 response: "));
}

TEST_F(QVDNSRetrievalTest, HttpFailuresGiveTheirCodesAndLogTheBodyWithKeysMasked) {
  configs->setDnsURL(http.url("/custom/list.json"));  // no TCP fallback after HTTP
  // 404 and 408 count as an unreachable server, while 500 and 302 mean that the server answered
  // without a usable list. A redirect status is thus a failure too.
  const struct {
    int status;
    int code;
  } cases[] = {{404, QVError::SERVER_NOT_REACHABLE}, {408, QVError::SERVER_NOT_REACHABLE},
               {500, QVError::SERVER_CONFIGS_UNAVAILABLE}, {302, QVError::SERVER_CONFIGS_UNAVAILABLE}};
  for (const auto& c : cases) {
    http.answer("GET", "/custom/list.json",
                FakeHttpAnswer::withStatus(c.status, "{\"gd_location_key\":\"secret-lk\"}"));
    EXPECT_EQ(dns->getDnsListFromServer()->mErrorCode, c.code) << c.status;
    // Error bodies are logged for diagnosis, so the key value has to be masked here just as in a
    // successfully parsed document.
    EXPECT_TRUE(log.contains("getDnsListFromServer code: " + std::to_string(c.status) +
                             " response: {\"gd_location_key\":\"******\"}"))
        << c.status;
  }
  EXPECT_FALSE(log.contains("secret-lk"));
  // After four failures there must be no trace of a list: no validity and no file that a restart
  // could load.
  EXPECT_EQ(dns->validBefore(), -1);
  EXPECT_FALSE(QVPathUtil::isFileExist(workPath() + "/server.json"));
}

// The connection fails before there is an HTTP status, yet the caller gets the same code as for a
// 404.
TEST_F(QVDNSRetrievalTest, AnUnreachableServerIsNotReachable) {
  configs->setDnsURL("http://127.0.0.1:" + std::to_string(refusing.port()) + "/list.json");
  EXPECT_EQ(dns->getDnsListFromServer()->mErrorCode, QVError::SERVER_NOT_REACHABLE);
}

// A custom address keeps its own query and gets none of the version or key parameters. From its
// document the "tcp_resolver" section is dropped, while "resolver" is still taken over.
TEST_F(QVDNSRetrievalTest, ACustomAddressIsUsedExactlyAndItsDocumentHasNoTcpResolvers) {
  const std::string custom = http.url("/custom/list.json?tenant=a");
  configs->setDnsURL(custom);
  EXPECT_EQ(dns->buildUrl(false), custom);
  // Answers are registered by path alone; the query shows up in the recorded target.
  http.answer("GET", "/custom/list.json",
              FakeHttpAnswer::ok(document(section("tcp_resolver", hostJson("10.0.0.9", 1, "")) +
                                          "," + section("resolver", hostJson("10.0.0.8", 80, "")))));
  EXPECT_EQ(dns->getDnsListFromServer()->mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(http.lastRequest().target, "/custom/list.json?tenant=a");
  EXPECT_TRUE(dns->isCustomDns());
  EXPECT_TRUE(dns->hosts(QVDNSManager::TCP_RESOLVER).empty());
  EXPECT_EQ(dns->hosts(QVDNSManager::RESOLVER).size(), 1u);
}

// The first answer is valid JSON but has no message server, which counts as not parsed. A custom
// address has no fallback, so the second request repeats the same target.
TEST_F(QVDNSRetrievalTest, AnAnswerThatDoesNotParseIsAskedForAgainAtTheSameAddress) {
  configs->setDnsURL(http.url("/custom/list.json"));
  http.answer("GET", "/custom/list.json", {FakeHttpAnswer::ok("{\"rest\":{}}"),
                                           FakeHttpAnswer::ok(document())});
  EXPECT_EQ(dns->getDnsListFromServer()->mErrorCode, QVError::NO_ERROR);
  const auto requests = http.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, requests[1].target);
}

TEST_F(QVDNSRetrievalTest, ALoadedListSendsTheNextDownloadToItsResolver) {
  // The resolver entry points back at the fake server, so the second download can be observed
  // there.
  download(document("\"file_version\":\"7\"," +
                    section("resolver", hostJson("127.0.0.1", http.port(), "http"))));
  // Protocol, address and port come from the resolver entry and replace the default address. The
  // version 7 of the loaded document replaces the initial 1.
  EXPECT_EQ(dns->buildUrl(false), "http://127.0.0.1:" + std::to_string(http.port()) +
                                      "/quorvex/server.json?sdk_version=4.0.1&app_key=example%23demo"
                                      "&file_version=7");
  http.answer("GET", kResolverPath, FakeHttpAnswer::ok(document()));
  EXPECT_EQ(dns->getDnsListFromServer()->mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(http.lastRequest().path, kResolverPath);
  EXPECT_EQ(http.lastRequest().query,
            "sdk_version=4.0.1&app_key=example%23demo&file_version=7");
  // The second document has no "file_version": the next query sends it empty.
  EXPECT_EQ(dns->fileVersion(), "");
}

// buildUrl(false) uses the current resolver, while buildUrl(true) first moves to the next one.
// With two entries the index goes 0, 1, 0: it wraps around instead of triggering a download as
// host rotation does. The document has no version, so the query ends with an empty value.
TEST_F(QVDNSRetrievalTest, ResolverRotationFollowsTheIndex) {
  loadInDocumentOrder(document(section(
      "resolver", hostJson("10.0.0.11", 80, "http") + "," + hostJson("10.0.0.12", 80, "http"))));
  const std::string query = "?sdk_version=4.0.1&app_key=example%23demo&file_version=";
  EXPECT_EQ(dns->buildUrl(false), "http://10.0.0.11:80/quorvex/server.json" + query);
  EXPECT_EQ(dns->buildUrl(true), "http://10.0.0.12:80/quorvex/server.json" + query);
  EXPECT_EQ(dns->currentIndex(QVDNSManager::RESOLVER), 1);
  EXPECT_EQ(dns->buildUrl(true), "http://10.0.0.11:80/quorvex/server.json" + query);
  EXPECT_EQ(dns->currentIndex(QVDNSManager::RESOLVER), 0);
}

TEST_F(QVDNSRetrievalTest, DefaultAddressesWithoutAUsableResolver) {
  // rfind with position 0 can match at the start only, which makes it a prefix test that leaves
  // the query out of the comparison.
  EXPECT_EQ(dns->buildUrl(false).rfind(http.url(kDefaultPath) + "?", 0), 0u);
  EXPECT_EQ(dns->buildUrl(true).rfind(http.url(kFallbackPath) + "?", 0), 0u);
  // https only: the plain-http fallback is never asked; the secure address is asked again.
  configs->setUsingHttpsOnly(true);
  const std::string secure = "https://127.0.0.1:1/secure/quorvex/server.json?";
  EXPECT_EQ(dns->buildUrl(false).rfind(secure, 0), 0u);
  EXPECT_EQ(dns->buildUrl(true).rfind(secure, 0), 0u);
  // A fallback that is an https address itself is still used.
  QVDNSManager::Settings settings = dns->settings();
  // The upper-case scheme checks that https is recognised regardless of case; the address is still
  // used as written.
  settings.fallbackUrl = "HTTPS://127.0.0.1:2/fallback/quorvex/server.json";
  dns->setSettings(settings);
  EXPECT_EQ(dns->buildUrl(true).rfind(settings.fallbackUrl + "?", 0), 0u);
}

// Unencoded, the '&' in the version would start a parameter named x, and the '#' in the key would
// begin a fragment and cut off the rest of the query.
TEST_F(QVDNSRetrievalTest, QueryValuesCannotAddParameters) {
  configs->setSdkVersion("1&x=y");
  configs->setAppKey("org#app b");
  EXPECT_NE(dns->buildUrl(false).find("?sdk_version=1%26x%3Dy&app_key=org%23app%20b&"),
            std::string::npos);
}

// Encoding works byte by byte with upper-case hex digits, so a two-byte UTF-8 letter gives two
// escapes. A space becomes %20 rather than '+', and '%' itself becomes %25.
TEST_F(QVDNSRetrievalTest, UrlEncodingKeepsOnlyUnreservedBytes) {
  const struct {
    const char* text;
    const char* encoded;
  } cases[] = {
      {"example#demo", "example%23demo"}, {"a b", "a%20b"},
      {"\xC3\xA4", "%C3%A4"},             {"a-b_c.d~e", "a-b_c.d~e"},
      {"/?&=%+", "%2F%3F%26%3D%25%2B"},   {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(QVDNSManager::url_encode(c.text), c.encoded) << c.text;
}

// The new manager finds an unexpired "dns_time" and reads the saved file, so the count stays at
// the single request of the first run. Loading from the file must not extend the expiry.
TEST_F(QVDNSRetrievalTest, ARestartWithinTheValidityUsesTheSavedFile) {
  const std::string text = document(section("mserver-im", hostJson("10.0.0.3", 80, "")));
  download(text);
  const auto next = restart();
  Host host;
  EXPECT_EQ(next->getCurrentHost(QVDNSManager::MSYNC_IM, host, true)->mErrorCode,
            QVError::NO_ERROR);
  EXPECT_EQ(host.getAddress(), "10.0.0.1");
  EXPECT_EQ(http.requestCount(), 1u);
  EXPECT_EQ(next->validBefore(), kStartTime + 259200000);
  EXPECT_TRUE(log.contains("QVSessionManager::checkDNS(), use local dnsconfig file"));
}

TEST_F(QVDNSRetrievalTest, AnExpiredListIsDownloadedAgain) {
  download(document());
  // One millisecond past the expiry is enough to make the list held in memory stale.
  clock = kStartTime + 259200000 + 1;
  Host host;
  EXPECT_EQ(dns->getCurrentHost(QVDNSManager::REST, host, true)->mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(http.requestCount(), 2u);
  const auto next = restart();
  // The second download moved the expiry, so the new limit is read from `dns`. The restarted
  // manager must notice from the saved time that its file is too old, giving a third request.
  clock = dns->validBefore() + 1;
  EXPECT_EQ(next->getCurrentHost(QVDNSManager::REST, host, true)->mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(http.requestCount(), 3u);
  EXPECT_TRUE(log.contains("QVSessionManager::checkDNS(), expired, download again"));
}

TEST_F(QVDNSRetrievalTest, ThreadsThatFindNoListShareOneDownload) {
  // The delay of 300 ms keeps the first download open while the other threads arrive, so they also
  // find no list. They have to wait for its result and not send requests of their own.
  http.answer("GET", kDefaultPath,
              FakeHttpAnswer::ok(document()).delayed(std::chrono::milliseconds(300)));
  std::vector<std::thread> callers;
  std::atomic<int> served{0};
  for (int i = 0; i < 4; ++i) {
    callers.emplace_back([&] {
      Host host;
      if (dns->getCurrentHost(QVDNSManager::MSYNC_IM, host, true)->mErrorCode ==
          QVError::NO_ERROR) {
        ++served;
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(served, 4);
  EXPECT_EQ(http.requestCount(), 1u);
}

// Clearing sets the validity to -1 in memory and in the saved configuration. The request without
// check then fails at once, and the one with check downloads, which makes two requests in total.
TEST_F(QVDNSRetrievalTest, AfterClearingTheNextHostRequestDownloads) {
  download(document());
  dns->clearDnsConfig();
  EXPECT_EQ(dns->validBefore(), -1);
  EXPECT_EQ(savedDnsTime(), "-1");
  Host host;
  EXPECT_EQ(dns->getCurrentHost(QVDNSManager::MSYNC_IM, host, false)->mErrorCode,
            QVError::SERVER_CONFIGS_UNAVAILABLE);
  EXPECT_EQ(dns->getCurrentHost(QVDNSManager::MSYNC_IM, host, true)->mErrorCode,
            QVError::NO_ERROR);
  EXPECT_EQ(http.requestCount(), 2u);
  EXPECT_TRUE(log.contains("no saved dns list, download it"));
}

// Covers broken JSON, an empty host list, a port that is not a number, and a deleted file, which
// nullptr stands for.
TEST_F(QVDNSRetrievalTest, AnUnusableSavedFileIsReplacedAtTheNextRequest) {
  const char* files[] = {"not json", "{\"msync-im\":{\"hosts\":[]}}",
                         "{\"msync-im\":{\"hosts\":[{\"ip\":\"10.0.0.1\",\"port\":\"abc\"}]}}",
                         nullptr};
  for (const char* file : files) {
    // A fresh download in each round puts a valid expiry in place, so it is the state of the file
    // and not its age that forces the new request.
    download(document());
    const size_t before = http.requestCount();
    if (file == nullptr) {
      ASSERT_TRUE(QVPathUtil::removeFile(workPath() + "/server.json"));
    } else {
      TempDir::writeFile(workPath() + "/server.json", file);
    }
    const auto next = restart();
    Host host;
    EXPECT_EQ(next->getCurrentHost(QVDNSManager::MSYNC_IM, host, true)->mErrorCode,
              QVError::NO_ERROR)
        << (file ? file : "no file");
    EXPECT_EQ(http.requestCount(), before + 1) << (file ? file : "no file");
    // The replacement is also saved, so the bad file does not survive to the following start.
    EXPECT_EQ(TempDir::readFile(workPath() + "/server.json"), document());
  }
}

TEST_F(QVDNSRetrievalTest, AListWhoseOnlyMessageServerHasNoUsablePortIsNotUsable) {
  // 99999999999 is well-formed but far above the port limit of 65535; "abc" is not a number at
  // all. Both make the sole message server unusable, and the list is refused although its REST
  // entry is fine.
  for (const char* port : {"99999999999", "abc"}) {
    SCOPED_TRACE(port);
    const std::string text =
        "{" + section("msync-im", std::string("{\"ip\":\"10.0.0.1\",\"port\":\"") + port + "\"}") +
        "," + section("rest", hostJson("10.0.0.2", 443, "https")) + "}";
    // Resets the count so that the expected two requests apply to this port value alone.
    http.clearRequests();
    http.answer("GET", kDefaultPath, FakeHttpAnswer::ok(text));
    // The second attempt goes to the fallback address, so that has to serve the same unusable
    // text.
    http.answer("GET", kFallbackPath, FakeHttpAnswer::ok(text));
    EXPECT_NE(dns->getDnsListFromServer()->mErrorCode, QVError::NO_ERROR);
    // Asked again, as after an answer that does not parse; nothing is kept.
    EXPECT_EQ(http.requestCount(), 2u);
    EXPECT_EQ(dns->validBefore(), -1);
    EXPECT_FALSE(QVPathUtil::isFileExist(workPath() + "/server.json"));
    // The good REST entry must not be kept from a refused list.
    EXPECT_TRUE(dns->hosts(QVDNSManager::REST).empty());
    Host host;
    EXPECT_EQ(dns->getCurrentHost(QVDNSManager::MSYNC_IM, host, false)->mErrorCode,
              QVError::SERVER_CONFIGS_UNAVAILABLE);
    EXPECT_TRUE(log.contains("QVDNSManager::parseDnsServer: the list has no usable message "
                             "server"));
  }
}

TEST_F(QVDNSRetrievalTest, LoadingAnUnusableSavedFileResetsTheValidity) {
  download(document());
  const struct {
    const char* file;
    int code;
  } cases[] = {{nullptr, QVError::FILE_NOT_FOUND},
               {"{", QVError::SERVER_UNKNOWN_ERROR},
               {"{\"msync-im\":{}}", QVError::SERVER_CONFIGS_UNAVAILABLE}};
  for (const auto& c : cases) {
    // Sets an expiry one second after the start time, so that each case has a validity to lose.
    manager->setConfig("dns_time", std::to_string(kStartTime + 1000));
    if (c.file == nullptr) {
      QVPathUtil::removeFile(workPath() + "/server.json");
    } else {
      TempDir::writeFile(workPath() + "/server.json", c.file);
    }
    // The code tells the causes apart: no file, text that is not JSON, and JSON without servers.
    // All three end with -1 in memory and in the configuration.
    EXPECT_EQ(dns->getDnsListFromLocal()->mErrorCode, c.code) << (c.file ? c.file : "none");
    EXPECT_EQ(dns->validBefore(), -1);
    EXPECT_EQ(savedDnsTime(), "-1");
  }
}

// Even with the check argument true, sandbox mode ends the check before any file or network
// access, and the host stays untouched.
TEST_F(QVDNSRetrievalTest, SandboxModeNeitherLoadsNorDownloads) {
  configs->setIsSandboxMode(true);
  Host host;
  EXPECT_EQ(dns->getCurrentHost(QVDNSManager::REST, host, true)->mErrorCode,
            QVError::SERVER_CONFIGS_UNAVAILABLE);
  EXPECT_EQ(host, Host());
  EXPECT_EQ(http.requestCount(), 0u);
  EXPECT_TRUE(log.contains("QVSessionManager::checkDNS(), dns is not enabled"));
}

TEST_F(QVDNSRetrievalTest, LocationKeysAreKeptButNeverLogged) {
  download(document("\"gcm_enabled\":\"true\",\"ext_config\":{\"gd_discover_key\":\"secret-dk\","
                    "\"gd_location_key\":\"secret-lk\"}"));
  EXPECT_EQ(dns->gaoDeDiscoverKey(), "secret-dk");
  EXPECT_EQ(dns->gaoDeLocationKey(), "secret-lk");
  EXPECT_TRUE(dns->isEnabledGCM());
  // Shows that the document really was logged; without this, the missing keys below would prove
  // nothing.
  EXPECT_TRUE(log.contains("QVDNSManager::parseDnsServer: {"));
  EXPECT_FALSE(log.contains("secret-dk"));
  EXPECT_FALSE(log.contains("secret-lk"));
  // The file keeps the document as it came.
  EXPECT_NE(TempDir::readFile(workPath() + "/server.json").find("secret-lk"), std::string::npos);
}

TEST_F(QVDNSRetrievalTest, TheSavedListIsBundledOnlyWhenThereIsOne) {
  // With no saved list the name comes back unchanged and no archive is created. Once there is one,
  // the result is the full path in the work directory.
  EXPECT_EQ(dns->compress2GZfile("dns.gz"), "dns.gz");
  EXPECT_FALSE(QVPathUtil::isFileExist(workPath() + "/dns.gz"));
  download(document());
  const std::string bundle = dns->compress2GZfile("dns.gz");
  EXPECT_EQ(bundle, workPath() + "/dns.gz");
  bool ok = false;
  const std::string content = gunzipFile(bundle, ok);
  ASSERT_TRUE(ok);
  // The archive holds a banner with the path of the packed file, followed by the unchanged
  // document.
  EXPECT_EQ(content, "\n\n<<<<<<<<<<File: " + workPath() + "/server.json >>>>>>>>>>\n\n" +
                         document());
}

}  // namespace
}  // namespace test
}  // namespace quorvex
