/*
 * Points the server-list manager at the REST fake and builds the JSON host objects that a test
 * puts into the list it serves.
 */
#include "ServerListDownload.h"

namespace quorvex {
namespace test {

QVDNSManager::Settings serverListSettings(const FakeHttpServer& rest, int refusingPort) {
  // Starting from the defaults leaves every setting not assigned below as it is.
  QVDNSManager::Settings list = QVDNSManager::defaultSettings();
  list.defaultUrl = rest.url(kServerListPath);
  list.secureDefaultUrl = rest.url(kServerListPath);
  list.fallbackUrl = rest.url(kServerListPath);
  list.builtInTcpResolvers = {QVDNSManager::Host("", "127.0.0.1", refusingPort, "")};
  list.httpTimeoutSeconds = 20;
  list.tcpConnectTimeoutSeconds = 20;
  return list;
}

std::string serverListHostJson(const std::string& ip, int port, const std::string& protocol) {
  // The port goes in as a JSON string: 80 gives "port":"80".
  std::string json = "{\"ip\":\"" + ip + "\",\"port\":\"" + std::to_string(port) + "\"";
  if (!protocol.empty()) json += ",\"protocol\":\"" + protocol + "\"";
  return json + "}";
}

}  // namespace test
}  // namespace quorvex
