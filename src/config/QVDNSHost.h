// One server address of the server list: a host name and/or an address text, a port and the
// URL scheme the list gives for it. The server-list manager hands hosts out by value
// (QVDNSManager::Host is this class); callers turn them into an address with toUrl() or use
// getAddress() and getPort().
//
// A plain value: copyable and movable, no lock, no shared state.
#ifndef QUORVEX_QVDNSHOST_H
#define QUORVEX_QVDNSHOST_H

#include <string>

namespace quorvex {

class QVDNSHost {
 public:
  QVDNSHost() = default;
  QVDNSHost(const std::string& domain, const std::string& ip, int port,
            const std::string& protocol);

  // The ip when there is one, otherwise the domain.
  std::string getAddress() const;
  int getPort() const { return port; }
  // The stored scheme when its lower-case form contains "http" (so "HTTPS" comes back as
  // stored), otherwise "http".
  std::string getProtocol() const;
  // getProtocol() + "://" + getAddress(), then ":" and the port unless the port is -1:
  // "https://rest.example:443", "http://10.0.0.1".
  std::string toUrl() const;

  bool operator==(const QVDNSHost& other) const;
  bool operator!=(const QVDNSHost& other) const { return !(*this == other); }

  std::string domain;    // host name; empty when the list gives none
  std::string ip;        // address text; empty when the list gives none
  int port = -1;         // -1 when the list gives none
  std::string protocol;  // URL scheme as the list gives it; may be empty
};

}  // namespace quorvex

#endif  // QUORVEX_QVDNSHOST_H
