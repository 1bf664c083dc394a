// Handing out hosts: current and next entries, rotation, the https-only REST server, serving
// types, private deployments, and lists refilled while other threads choose.
#include "QVDNSManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DnsManagerFixture.h"
#include "QVChatPrivateConfigs.h"

namespace quorvex {
namespace test {
namespace {

// Asks the fixture's `dns` for hosts and checks both the returned error code and the Host it fills
// in, with a fake HTTP server counting the downloads. Most tests first load a list through
// download, loadInDocumentOrder or parseDnsServer, then call getCurrentHost, getNextAvailableHost
// or getHttpsRestHost. The last argument of these calls permits fetching a missing or expired list
// beforehand. An index kept per server type is shared by successive calls, so the order of calls
// inside a test matters.
class QVDNSManagerTest : public DnsManagerFixture {
 protected:
  // Puts a message server in front of the given REST hosts, because parseDnsServer rejects a list
  // that has no usable "msync-im" entry.
  std::string restDocument(const std::string& hosts) {
    return "{" + section("msync-im", hostJson("10.0.0.1", 6717, "")) + "," +
           section("rest", hosts) + "}";
  }
  std::string threeRestServers() {
    return restDocument(hostJson("10.0.1.1", 80, "") + "," + hostJson("10.0.1.2", 80, "") + "," +
                        hostJson("10.0.1.3", 80, ""));
  }
};

// With the check argument false a missing list is reported instead of fetched, hence the request
// count of 0. A validity of -1 means that no list is held, and file version "1" is what the first
// download query sends.
TEST_F(QVDNSManagerTest, ANewManagerHasNoListAndHandsOutNothing) {
  Host host;
  EXPECT_EQ(dns->getCurrentHost(QVDNSManager::REST, host, false)->mErrorCode,
            QVError::SERVER_CONFIGS_UNAVAILABLE);
  EXPECT_EQ(dns->getNextAvailableHost(QVDNSManager::REST, host, false)->mErrorCode,
            QVError::SERVER_CONFIGS_UNAVAILABLE);
  EXPECT_EQ(dns->getHttpsRestHost(host, false, false)->mErrorCode,
            QVError::SERVER_CONFIGS_UNAVAILABLE);
  EXPECT_EQ(host, Host());
  EXPECT_EQ(dns->currentIndex(QVDNSManager::REST), 0);
  EXPECT_EQ(dns->validBefore(), -1);
  EXPECT_EQ(dns->fileVersion(), "1");
  EXPECT_EQ(http.requestCount(), 0u);
}

TEST_F(QVDNSManagerTest, ACurrentHostRequestWithCheckDownloadsFirst) {
  http.answer("GET", kDefaultPath, FakeHttpAnswer::ok(document()));
  Host host;
  EXPECT_EQ(dns->getCurrentHost(QVDNSManager::REST, host, true)->mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(host.toUrl(), "https://10.0.0.2:443");
  EXPECT_TRUE(log.contains("current host: domain: 10.0.0.2 port: 443"));
}

// Loading costs one request and leaves the index at 0. Two rotations move it to 1 and 2 without
// traffic; the third finds no entry after 2, downloads again and returns to index 0.
TEST_F(QVDNSManagerTest, RotationPastTheLastEntryDownloadsAndStartsAtTheFirst) {
  loadInDocumentOrder(threeRestServers());
  Host host;
  for (const char* expected : {"10.0.1.2", "10.0.1.3"}) {
    host = Host();
    EXPECT_EQ(dns->getNextAvailableHost(QVDNSManager::REST, host, true)->mErrorCode,
              QVError::NO_ERROR);
    EXPECT_EQ(host.getAddress(), expected);
  }
  EXPECT_EQ(dns->currentIndex(QVDNSManager::REST), 2);
  EXPECT_EQ(http.requestCount(), 1u);
  host = Host();
  EXPECT_EQ(dns->getNextAvailableHost(QVDNSManager::REST, host, true)->mErrorCode,
            QVError::NO_ERROR);
  EXPECT_TRUE(log.contains("tried all candidates, download again"));
  EXPECT_EQ(http.requestCount(), 2u);
  EXPECT_EQ(dns->currentIndex(QVDNSManager::REST), 0);
  // Compared with the manager's own first entry rather than a fixed address, so the test holds in
  // whatever order the fresh list was stored.
  EXPECT_EQ(host, dns->hosts(QVDNSManager::REST).at(0));
}

// Index 0 is already the last entry of a one-entry list, so rounds 1, 2 and 3 bring the request
// count to 2, 3 and 4. The false argument does not prevent this: a rotation past the end downloads
// regardless of it.
TEST_F(QVDNSManagerTest, WithOneEntryEveryRotationDownloads) {
  download(document());
  for (size_t round = 1; round <= 3; ++round) {
    Host host;
    EXPECT_EQ(dns->getNextAvailableHost(QVDNSManager::MSYNC_IM, host, false)->mErrorCode,
              QVError::NO_ERROR);
    EXPECT_EQ(host.getAddress(), "10.0.0.1");
    EXPECT_EQ(http.requestCount(), round + 1);
  }
}

TEST_F(QVDNSManagerTest, AFailedDownloadAfterTheLastEntryIsPassedOn) {
  configs->setDnsURL(http.url("/custom/list.json"));
  // The answers are served in turn: the first fills the list, the second makes the download
  // triggered by the rotation fail.
  http.answer("GET", "/custom/list.json", {FakeHttpAnswer::ok(document()),
                                           FakeHttpAnswer::withStatus(404)});
  ASSERT_EQ(dns->getDnsListFromServer()->mErrorCode, QVError::NO_ERROR);
  Host host;
  EXPECT_EQ(dns->getNextAvailableHost(QVDNSManager::REST, host, false)->mErrorCode,
            QVError::SERVER_NOT_REACHABLE);
  EXPECT_EQ(host, Host());
  // The list of the last download stays in force.
  EXPECT_EQ(dns->getCurrentHost(QVDNSManager::REST, host, false)->mErrorCode,
            QVError::NO_ERROR);
}

// Parsing a new list does not reset the index. It stands at 2 from the three-entry list while the
// new one has a single REST entry, so the lookup has to check its range before reading.
TEST_F(QVDNSManagerTest, AnIndexPastAShorterNewListHandsOutNothingUntilTheNextRotation) {
  loadInDocumentOrder(threeRestServers());
  Host host;
  dns->getNextAvailableHost(QVDNSManager::REST, host, false);
  dns->getNextAvailableHost(QVDNSManager::REST, host, false);
  ASSERT_EQ(dns->currentIndex(QVDNSManager::REST), 2);
  ASSERT_EQ(dns->parseDnsServer(document(), false)->mErrorCode, QVError::NO_ERROR);
  host = Host();
  EXPECT_EQ(dns->getCurrentHost(QVDNSManager::REST, host, false)->mErrorCode,
            QVError::SERVER_CONFIGS_UNAVAILABLE);
  EXPECT_EQ(host, Host());
  // The line is logged even when no host was found; it shows the empty address and the port -1 of
  // a default Host.
  EXPECT_TRUE(log.contains("current host: domain:  port: -1"));
  // An index passed in explicitly is range-checked in the same way as the stored one.
  EXPECT_EQ(dns->getHost(QVDNSManager::REST, host, 7)->mErrorCode,
            QVError::SERVER_CONFIGS_UNAVAILABLE);
}

// The second argument of getHttpsRestHost is `next`. When it is false the search begins at the
// current index, so it passes over the http entry at 0, takes the https one at 1 and stores 1 as
// the new index.
TEST_F(QVDNSManagerTest, HttpsRestHostSkipsPlainServers) {
  loadInDocumentOrder(restDocument(hostJson("10.0.2.1", 80, "http") + "," +
                                   hostJson("10.0.2.2", 443, "https")));
  Host host;
  EXPECT_EQ(dns->getHttpsRestHost(host, false, true)->mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(host.getAddress(), "10.0.2.2");
  EXPECT_EQ(dns->currentIndex(QVDNSManager::REST), 1);
  // From index 1 with `next` only the entry after it, the plain one, is looked at.
  Host untouched;
  // A search that finds nothing must leave both the caller's host and the stored index as they
  // were.
  EXPECT_EQ(dns->getHttpsRestHost(untouched, true, true)->mErrorCode,
            QVError::SERVER_CONFIGS_UNAVAILABLE);
  EXPECT_EQ(untouched, Host());
  EXPECT_EQ(dns->currentIndex(QVDNSManager::REST), 1);
}

// Eight entries make a chance pass unlikely: a random order would match the document's in one case
// out of 40320 (8!).
TEST_F(QVDNSManagerTest, TheMonitoringListKeepsTheDocumentsOrder) {
  std::string hosts;
  for (int i = 1; i <= 8; ++i) hosts += (i > 1 ? "," : "") + hostJson("10.0.3." + std::to_string(i), 80, "");
  download(document(section("mserver-im", hosts)));
  const auto monitors = dns->hosts(QVDNSManager::MSERVER_IM);
  ASSERT_EQ(monitors.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(monitors[i].ip, "10.0.3." + std::to_string(i + 1));
  Host host;
  EXPECT_EQ(dns->getCurrentHost(QVDNSManager::MSERVER_IM, host, false)->mErrorCode,
            QVError::NO_ERROR);
  EXPECT_EQ(host.ip, "10.0.3.1");
}

TEST_F(QVDNSManagerTest, ShufflingGivesAPermutation) {
  std::vector<Host> hosts;
  // The port doubles as an identity: 0 to 19 are distinct and ascending, so sorting the shuffled
  // list by port must give back exactly the original if no entry was lost or doubled.
  for (int i = 0; i < 20; ++i) hosts.emplace_back("", "10.0.4." + std::to_string(i), i, "");
  QVVector<Host> list(hosts);
  dns->randomServers(list);
  std::vector<Host> shuffled = list.get();
  ASSERT_EQ(shuffled.size(), hosts.size());
  auto byPort = [](const Host& a, const Host& b) { return a.port < b.port; };
  std::sort(shuffled.begin(), shuffled.end(), byPort);
  EXPECT_EQ(shuffled, hosts);
  QVVector<Host> empty;
  dns->randomServers(empty);
  EXPECT_TRUE(empty.empty());
}

// Type 2 refuses requests although the loaded list has usable REST and message servers. The idle
// time is absent from the document and therefore keeps its default of 180.
TEST_F(QVDNSManagerTest, DisabledServingRefusesEveryHostRequest) {
  download(document("\"serving_config\":{\"serving_type\":\"2\",\"delay_seconds\":\"9\"}"));
  EXPECT_EQ(dns->getServingConfig().servingType(), 2);
  EXPECT_EQ(dns->getServingConfig().delaySeconds(), 9);
  EXPECT_EQ(dns->getServingConfig().idleSeconds(), 180);
  Host host;
  EXPECT_EQ(dns->getCurrentHost(QVDNSManager::REST, host, false)->mErrorCode,
            QVError::SERVING_DISABLED);
  EXPECT_EQ(dns->getNextAvailableHost(QVDNSManager::MSYNC_IM, host, false)->mErrorCode,
            QVError::SERVING_DISABLED);
  EXPECT_TRUE(log.contains("QVDNSManager::getCurrentHost: Serving is disabled"));
  EXPECT_EQ(host, Host());
  // Clearing drops the serving settings along with the list: the type returns to 0 and the delay
  // from 9 to its default of 180.
  dns->clearDnsConfig();
  EXPECT_EQ(dns->getServingConfig().servingType(), 0);
  EXPECT_EQ(dns->getServingConfig().delaySeconds(), 180);
}

// Turning DNS off in the private configuration makes the manager answer from the addresses set
// there. The check argument is true in these calls, yet no request may go out.
TEST_F(QVDNSManagerTest, PrivateDeploymentAnswersFromItsOwnAddresses) {
  QVChatPrivateConfigs& own = *configs->privateConfigs();
  own.setEnableDns(false);
  own.setChatServer("im.private");
  own.setChatPort(6000);
  own.setResolverServer("dns.private");
  own.setRestServer("https://rest.example:443");
  Host host;
  EXPECT_EQ(dns->getCurrentHost(QVDNSManager::MSYNC_IM, host, true)->mErrorCode,
            QVError::NO_ERROR);
  // A configured server name is stored in the ip field, whether or not it is numeric.
  EXPECT_EQ(host, Host("", "im.private", 6000, ""));
  host = Host();
  EXPECT_EQ(dns->getNextAvailableHost(QVDNSManager::RESOLVER, host, true)->mErrorCode,
            QVError::NO_ERROR);
  EXPECT_EQ(host.ip, "dns.private");
  host = Host();
  EXPECT_EQ(dns->getHttpsRestHost(host, false, true)->mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(host.toUrl(), "https://rest.example:443");
  // These two types have no private address, so they fail instead of falling back to a download.
  for (auto type : {QVDNSManager::TCP_RESOLVER, QVDNSManager::MSERVER_IM}) {
    host = Host();
    EXPECT_EQ(dns->getCurrentHost(type, host, true)->mErrorCode,
              QVError::SERVER_CONFIGS_UNAVAILABLE);
  }
  EXPECT_EQ(http.requestCount(), 0u);
}

TEST_F(QVDNSManagerTest, PrivateRestServerTexts) {
  configs->privateConfigs()->setEnableDns(false);
  // A missing port becomes -1 and is left out of the URL; a missing protocol stays empty in the
  // Host, though toUrl writes http for it. Text with two colons and no scheme, such as "a:b:c", is
  // rejected and leaves the host at its default.
  const struct {
    const char* text;
    int code;
    Host host;
    const char* url;
  } cases[] = {
      {"https://rest.example:443", QVError::NO_ERROR, {"", "rest.example", 443, "https"},
       "https://rest.example:443"},
      {"http://10.0.0.5", QVError::NO_ERROR, {"", "10.0.0.5", -1, "http"}, "http://10.0.0.5"},
      {"rest.example:8080", QVError::NO_ERROR, {"", "rest.example", 8080, ""},
       "http://rest.example:8080"},
      {"rest.example", QVError::NO_ERROR, {"", "rest.example", -1, ""}, "http://rest.example"},
      {"a:b:c", QVError::SERVER_CONFIGS_UNAVAILABLE, {}, "http://"},
      {"", QVError::SERVER_CONFIGS_UNAVAILABLE, {}, "http://"},
  };
  for (const auto& c : cases) {
    configs->privateConfigs()->setRestServer(c.text);
    Host host;
    EXPECT_EQ(dns->getPrivateHost(QVDNSManager::REST, host)->mErrorCode, c.code) << c.text;
    EXPECT_EQ(host, c.host) << c.text;
    EXPECT_EQ(host.toUrl(), c.url) << c.text;
  }
  Host host;
  // The last case's text is still set, so there is no usable REST server. getHttpsRestHost reports
  // this as GENERAL_ERROR, while getPrivateHost gave SERVER_CONFIGS_UNAVAILABLE.
  EXPECT_EQ(dns->getHttpsRestHost(host, false, false)->mErrorCode, QVError::GENERAL_ERROR);
  EXPECT_TRUE(log.contains("QVDNSManager::getHttpsRestHost error"));
}

TEST_F(QVDNSManagerTest, HostsStayInRangeWhileOtherThreadsRefillTheLists) {
  download(threeRestServers());
  // The union of the REST addresses in both lists the main thread alternates between; a host
  // outside it would mean a torn or out-of-range read.
  std::set<std::string> known = {"10.0.1.1", "10.0.1.2", "10.0.1.3", "10.0.0.2"};
  const std::string shorter = document();
  const std::string longer = threeRestServers();
  // Must equal the number of chooser threads, since the refill loop below ends when the count
  // reaches 0.
  std::atomic<int> running{4};
  std::atomic<int> unknown{0};
  std::vector<std::thread> choosers;
  for (int t = 0; t < 4; ++t) {
    // `t` is captured by value because the loop goes on changing it while the threads run.
    choosers.emplace_back([&, t] {
      for (int i = 0; i < 400; ++i) {
        Host host;
        const auto result =
            t % 2 == 0 ? dns->getCurrentHost(QVDNSManager::REST, host, false)
                       : dns->getHttpsRestHost(host, true, false);
        // Errors are tolerated: an index of 1 or 2 may meet the one-entry list. What counts as a
        // failure is success combined with an unknown address.
        if (result->mErrorCode == QVError::NO_ERROR && known.count(host.getAddress()) == 0) {
          ++unknown;
        }
        if (t == 3) dns->buildUrl(true);
      }
      --running;
    });
  }
  // Switches between one and three REST entries for as long as a chooser is running, so indexes
  // keep falling out of range and back into it.
  for (int round = 0; running > 0; ++round) {
    dns->parseDnsServer(round % 2 == 0 ? shorter : longer, false);
    dns->randomOffer();
  }
  for (std::thread& chooser : choosers) chooser.join();
  EXPECT_EQ(unknown, 0);
}

}  // namespace
}  // namespace test
}  // namespace quorvex
