// The texts of server-list retrieval, without any I/O: the server-list document read into
// plain values, the request sent to a TCP resolver, the check of its reply, and the masking
// of secrets in document text bound for the log.
//
// Document members (all optional but "msync-im"; a member of another JSON type counts as
// absent): "msync-im", "resolver", "tcp_resolver", "rest", "mserver-im" (objects with a
// "hosts" array of host objects with the string members "domain", "ip", "port" and
// "protocol"), "deploy_name", "file_version", "gcm_enabled" (strings), "serving_config",
// "heartbeat_time", "ext_config" (objects). Other members are ignored.
//
// A host is left out of its list when it gives a "port" that is not a number from 1 to
// 65535, when it gives a "protocol" that is no URL scheme (a letter, then letters, digits and
// "+-."), or when its address ("ip", else "domain") is missing or holds characters that no
// host name or address text has (anything but letters, digits and ".-_:[]").
//
// All members are static and keep no state; safe from any thread.
#ifndef QUORVEX_QVDNSLISTFORMAT_H
#define QUORVEX_QVDNSLISTFORMAT_H

#include <array>
#include <string>
#include <vector>

#include "QVDNSManager.h"

namespace quorvex {

class QVDNSListFormat {
 public:
  using Host = QVDNSManager::Host;

  // What the reading depends on besides the text.
  struct Options {
    // A custom server-list URL is set: no TCP resolvers are read, copied or built in.
    bool customDns = false;
    // Leave out "resolver", "rest" and "mserver-im" hosts whose protocol is "http".
    bool httpsOnly = false;
    // When false, leave out those whose protocol is "https".
    bool useHttps = true;
    // Appended to the TCP resolvers (without a custom URL).
    std::vector<Host> builtInTcpResolvers;
    // The port of the resolver copies in the TCP resolver list.
    int tcpResolverPort = 2020;
  };

  // One accepted document.
  struct Document {
    std::string deployName;
    std::string fileVersion;  // empty without "file_version"
    bool hasGcmEnabled = false;
    bool gcmEnabled = false;
    std::array<std::vector<Host>, QVDNSManager::kHostTypeCount> hosts;
    // Always given: the reset values unless "serving_config" sets them.
    int servingType = 0;
    int delaySeconds = QVDNSManager::QVServingConfig::kDefaultDelaySeconds;
    int idleSeconds = QVDNSManager::QVServingConfig::kDefaultIdleSeconds;
    bool hasHeartbeat = false;
    QVDNSManager::QVHeartbeatConfig::Values heartbeat;
    bool hasDiscoverKey = false;
    std::string discoverKey;
    bool hasLocationKey = false;
    std::string locationKey;
  };

  // 0 with `document` filled, or 303 (QVError::SERVER_UNKNOWN_ERROR) when the text is not
  // one JSON object with "msync-im"; `document` is then left as it was.
  static int parseDocument(const std::string& text, const Options& options, Document& document);

  // 0 with `reply` replaced by the document it carries; 303 when the reply is not JSON, 401
  // (QVError::FILE_INVALID) when it is not an object with "cmd" beginning with "dns",
  // integer "status" 200 and a "payload" object whose "type" begins with "json" and whose
  // "body" is a string. `reply` is unchanged on failure.
  static int unwrapTcpReply(std::string& reply);

  // {"cmd":"dns","payload":{"app_key":...,"file_version":...,"type":"json"}} and CR LF, the
  // values written as JSON strings (quotes and backslashes escaped).
  static std::string tcpRequest(const std::string& appKey, const std::string& fileVersion);

  // The text with the string values of "gd_discover_key" and "gd_location_key" replaced by
  // asterisks, wherever they stand; also for text that is not valid JSON.
  static std::string maskLocationKeys(const std::string& text);
};

}  // namespace quorvex

#endif  // QUORVEX_QVDNSLISTFORMAT_H
