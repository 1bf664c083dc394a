// The server-list manager: keeps the service's server list and hands out one server address
// of a requested kind (HTTP and TCP server-list resolvers, message servers, REST servers,
// monitoring servers).
//
//   QVDNSManager::Host host;
//   auto error = configManager->getDnsManager()->getCurrentHost(QVDNSManager::REST, host, true);
//   if (error->mErrorCode == QVError::NO_ERROR) url = host.toUrl();
//
// The list is downloaded (HTTP(S) from a resolver, a TCP resolver as fallback; with the
// https-only option only over HTTPS, and no TCP resolver is asked), saved as
// "server.json" in the work folder and valid for 72 hours, a time kept as "dns_time" in the
// configuration. While that time has not passed a new manager reloads the saved file instead
// of downloading. Every list but the monitoring servers' is put in a random order once it is
// loaded; a caller that found its host unusable asks for the next one, and once every entry
// of a list has been tried the list is downloaded again. In a private deployment (the private
// configuration's enableDns() is false) nothing is downloaded and the fixed addresses of the
// private configuration answer.
//
// Ownership: the configuration manager creates one manager in every init() and holds it by
// shared pointer; the manager keeps a plain pointer back to it, which must outlive it.
//
// Threads: every operation may be called from any thread, and runs on its caller's thread.
// The ones that may download (getCurrentHost and getNextAvailableHost with checkDns,
// getNextAvailableHost past the last entry, checkDNS, getDnsListFromServer) block for as
// long as the network takes - minutes in the worst case - so callers run them on their own
// task queues, never on the script's thread. Whole downloads run one at a time per manager;
// a rotation that passes the end of a list while a download runs on the same thread starts
// over with the first entry instead of starting another download.
//
// Locks, in the order they may be taken: the manager's state lock (indexes, validity, flags,
// the list record's texts, the settings), then a host list's own lock; the serving and
// heartbeat records' locks are taken alone or last. g_mutex guards the list file and is never
// held together with the others. No lock is held during network input and output.
#ifndef QUORVEX_QVDNSMANAGER_H
#define QUORVEX_QVDNSMANAGER_H

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "QVDNSHost.h"
#include "QVError.h"
#include "qvstl.h"

namespace quorvex {

class QVChatConfigs;
class QVConfigManager;
class QVSemaphoreTracker;
class QVTaskQueue;

class QVDNSManager {
 public:
  using Host = QVDNSHost;

  // The kinds of server; each selects one list and one current index.
  enum QVHostType : int {
    RESOLVER = 0,      // HTTP server-list resolvers
    TCP_RESOLVER = 1,  // TCP server-list resolvers
    MSYNC_IM = 2,      // message servers
    REST = 3,          // REST servers
    MSERVER_IM = 4,    // monitoring servers (usage reports)
  };
  static constexpr int kHostTypeCount = 5;

  // A downloaded list is valid this long after its download.
  static constexpr long long kListValidityMs = 259200000;
  static constexpr int kHttpAttempts = 2;
  static constexpr int kTcpAttempts = 3;
  // The file version sent to TCP resolvers.
  static constexpr const char* kTcpFileVersion = "1";
  static constexpr const char* kListFileName = "server.json";
  // Where the list lies on a resolver.
  static constexpr const char* kResolverListPath = "/quorvex/server.json";

  // The parsed list.
  struct DNSConfig {
    // Empties the texts and the lists; the validity stays.
    void reset();

    std::string deployName;
    // Sent back as "file_version" with the next HTTP download.
    std::string fileVersion = "1";
    // -1: no list is loaded; otherwise when the loaded list expires (ms since the epoch).
    long long validBefore = -1;
    // One list per QVHostType, in value order.
    std::array<QVVector<Host>, kHostTypeCount> hosts;
  };

  // The serving configuration of the last document; each value is read under its own lock.
  class QVServingConfig {
   public:
    enum ServingType : int {
      NORMAL = 0,
      // The session manager may hold back connecting while the connection has been idle.
      DELAYED = 1,
      // Every host request of a non-private deployment fails with 305.
      DISABLED = 2,
    };
    static constexpr int kDefaultIdleSeconds = 180;
    static constexpr int kDefaultDelaySeconds = 180;

    int servingType() const;
    int idleSeconds() const;
    int delaySeconds() const;
    // 0, 180, 180.
    void reset();
    // All three in one step.
    void set(int servingType, int delaySeconds, int idleSeconds);

   private:
    mutable std::recursive_mutex mMutex;
    int mServingType = NORMAL;
    int mIdleSeconds = kDefaultIdleSeconds;
    int mDelaySeconds = kDefaultDelaySeconds;
  };

  // The heartbeat intervals of the last document (milliseconds). Kept for the record; nothing
  // else in the system reads them.
  class QVHeartbeatConfig {
   public:
    struct Intervals {
      int defaultInterval;
      int minInterval;
      int maxInterval;
    };
    struct Values {
      bool enabled = false;
      Intervals mobile{180000, 30000, 270000};
      Intervals wifi{120000, 30000, 270000};
    };

    Values values() const;
    void set(const Values& values);
    void reset();

   private:
    mutable std::recursive_mutex mMutex;
    Values mValues;
  };

  // The built-in endpoints of a deployment, the waits, and the clock. Every manager starts
  // with defaultSettings(); a deployment or a test replaces them with setSettings() before
  // the first host request.
  struct Settings {
    // First attempt without a usable resolver and without a custom URL.
    std::string defaultUrl;
    // The same with HTTPS, used instead when the https-only option is on; then also for the
    // later attempts, unless the fallback address is an https one itself.
    std::string secureDefaultUrl;
    // Later attempts without a usable next resolver. Never asked with the https-only option
    // while it is a plain-http address.
    std::string fallbackUrl;
    // Appended to the TCP resolvers of every accepted document without a custom URL; the
    // first one is also the TCP resolver asked when the list gives none.
    std::vector<Host> builtInTcpResolvers;
    // The port given to the copies of the HTTP resolvers in the TCP resolver list.
    int tcpResolverPort = 2020;
    // Time-out of one HTTP attempt, in seconds.
    long httpTimeoutSeconds = 32;
    // Connect time-out and reply wait of one TCP resolver attempt.
    int tcpConnectTimeoutSeconds = 40;
    int tcpReplyWaitMicroseconds = 20000000;
    // Now, in milliseconds since the Unix epoch; empty means the system clock.
    std::function<long long()> clock;
  };
  static Settings defaultSettings();

  // Serialises every read and write of the list file, process-wide.
  static std::recursive_mutex g_mutex;

  // Builds the empty state; reads no file and downloads nothing. `configManager` is not
  // owned and must outlive the manager.
  explicit QVDNSManager(QVConfigManager* configManager);
  virtual ~QVDNSManager();
  QVDNSManager(const QVDNSManager&) = delete;
  QVDNSManager& operator=(const QVDNSManager&) = delete;

  void setSettings(const Settings& settings);
  Settings settings() const;

  // --- Handing out hosts ---
  // Each fills `host` (callers pass an empty one) and returns code 0, or: 304 when no list is
  // loaded or the chosen entry has no address, 305 when serving is disabled, or the code of
  // a download that failed. In a private deployment the private configuration answers.

  // The current entry of the type's list; with checkDns, first makes sure a valid list is
  // loaded (checkDNS).
  std::shared_ptr<QVError> getCurrentHost(QVHostType type, Host& host, bool checkDns);
  // Moves the type's index on and hands out the new current entry; past the last entry the
  // list is downloaded again first.
  std::shared_ptr<QVError> getNextAvailableHost(QVHostType type, Host& host, bool checkDns);
  // Entry `index` of the type's list, checked against that list.
  std::shared_ptr<QVError> getHost(QVHostType type, Host& host, int index);
  // The private configuration's address for the type (none for TCP resolvers and monitoring
  // servers: 304).
  std::shared_ptr<QVError> getPrivateHost(QVHostType type, Host& host);
  // A REST server whose protocol is "https", from the current one on (`next`: from the one
  // after it); 304 when there is none, 1 in a private deployment without a usable REST
  // server.
  std::shared_ptr<QVError> getHttpsRestHost(Host& host, bool next, bool checkDns);

  // --- Keeping the list ---

  // Keeps a valid list, reloads the saved file while "dns_time" says it is valid, or
  // downloads. Does nothing in sandbox mode and in a private deployment. Failures show in
  // the host request that follows.
  void checkDNS();
  // Loads the saved file: 400 when there is none, 303 when it does not parse, 304 when it
  // has no usable message server. A file that cannot be used resets the validity and
  // "dns_time", so that the next check downloads.
  std::shared_ptr<QVError> getDnsListFromLocal();
  // A whole download: HTTP attempts, the TCP fallback, then saving and stamping. 300 or 304
  // for HTTP failures, 303 or 304 for a refused document, 304, 300, 301 or 401 for TCP failures.
  std::shared_ptr<QVError> getDnsListFromServer();
  // Resets the indexes of every list but the monitoring servers' and shuffles those lists.
  void randomOffer();
  // Puts one list in a random order, in one step under its lock.
  void randomServers(QVVector<Host>& servers);
  // Forgets the list's validity ("dns_time" becomes "-1", saved later with the
  // configuration), the indexes and the serving and heartbeat settings; the lists and the
  // file stay.
  void clearDnsConfig();

  // --- Reading the list's settings ---

  // True when the client configuration names its own server-list URL.
  bool isCustomDns();
  // The "gcm_enabled" flag of the list, after checkDNS().
  bool isEnabledGCM();
  // True when the last download succeeded only through a TCP resolver.
  bool isDnsHijacked();
  QVServingConfig& getServingConfig() { return mServingConfig; }
  QVHeartbeatConfig& getHeartbeatConfig() { return mHeartbeatConfig; }
  void setGaoDeDiscoverKey(const std::string& key);
  void setGaoDeLocationKey(const std::string& key);

  // --- Retrieval steps ---

  // The URL of the next HTTP attempt, query included (a custom URL exactly as configured).
  std::string buildUrl(bool next);
  // Letters, digits and "-_.~" as they are, every other byte as "%XX" (upper case).
  static std::string url_encode(const std::string& text);
  // The TCP fallback; on success `body` holds the document text.
  std::shared_ptr<QVError> getDnsListFromTCPServer(std::string& body);
  // The TCP request text: one JSON object and CR LF.
  std::string buildReq();
  std::string getFileVersion();
  // One exchange with one TCP resolver; on success `reply` holds the reply text. A resolver
  // that cannot be reached gives 304, a failed exchange 300, no reply in time 301.
  std::shared_ptr<QVError> DownloadDNSFile(std::string host, int port, std::string& reply);
  // Checks a TCP reply (303 not JSON, 401 wrong shape) and replaces it by the document.
  std::shared_ptr<QVError> parseBodyFromTCPDnsServer(std::string& reply);
  // Parses a document (the list file when `fromFile`) into the lists and settings; 303 when
  // it is refused, 304 when it leaves no usable message server; both empty the lists.
  // Neither shuffles nor touches the validity.
  std::shared_ptr<QVError> parseDnsServer(const std::string& text, bool fromFile);
  // parseDnsServer of the list file.
  std::shared_ptr<QVError> LoadDNSConfig();
  // Bundles the list file into the gzip file work folder + "/" + name and returns its path;
  // without a list file creates nothing and returns `name`.
  std::string compress2GZfile(const std::string& name);

  // --- For tests and diagnostics ---

  // The list file: work folder + "/server.json".
  const std::string& listFilePath() const { return mListFilePath; }
  // Copies of one list and of its current index, and the validity.
  std::vector<Host> hosts(QVHostType type) const;
  int currentIndex(QVHostType type) const;
  long long validBefore() const;
  std::string fileVersion() const;
  std::string deployName() const;
  std::string gaoDeDiscoverKey() const;
  std::string gaoDeLocationKey() const;

 private:
  class DownloadScope;
  // Reads documents with this manager's options and applies them to it.
  class DocumentReader;

  std::shared_ptr<QVChatConfigs> chatConfigs() const;
  bool isPrivateDeployment() const;
  // The client configuration's https-only option.
  bool isHttpsOnly() const;
  long long now() const;
  bool isListValid(long long current) const;
  static bool isValidType(int type);

  // checkDNS's download: skipped when another thread has meanwhile loaded a valid list.
  void downloadUnlessValid();
  std::shared_ptr<QVError> runDownload();
  void saveDownloadedList(const std::string& body);
  // Forgets the validity after the saved list proved unusable.
  void resetValidity();
  // The URL of buildUrl's step 1, or empty.
  std::string resolverUrl(bool next, bool httpsOnly);
  Host parsePrivateRest(const std::string& text) const;
  bool downloadRunsOnThisThread() const;
  void notifyUsageReporter();

  QVConfigManager* mConfigManager;
  std::string mWorkFolder;
  std::string mListFilePath;

  // Guards the fields below it up to the serving configuration; the lists in mDnsConfig
  // are read and replaced under it too (and under their own locks).
  mutable std::recursive_mutex mLock;
  DNSConfig mDnsConfig;
  bool mGcmEnabled = false;
  std::array<int, kHostTypeCount> mIndexes{};
  std::string mGaoDeDiscoverKey;
  std::string mGaoDeLocationKey;
  // The private REST server, parsed once from the text beside it and reused.
  Host mPrivateRestHost;
  std::string mPrivateRestText;
  Settings mSettings;

  std::atomic<bool> mDnsHijacked{false};
  QVServingConfig mServingConfig;
  QVHeartbeatConfig mHeartbeatConfig;

  // One download at a time; the owner is the thread running it.
  std::mutex mDownloadLock;
  std::atomic<std::thread::id> mDownloadOwner{};

  std::shared_ptr<QVTaskQueue> mTaskQueue;
  std::shared_ptr<QVSemaphoreTracker> mSemaphoreTracker;
};

}  // namespace quorvex

#endif  // QUORVEX_QVDNSMANAGER_H
