/*
 * Chooses which stored text stands for a server and builds the URL from it: toUrl() joins
 * getProtocol() and getAddress(), then appends the port.
 */
#include "QVDNSHost.h"

#include "QVStringUtil.h"

namespace quorvex {

QVDNSHost::QVDNSHost(const std::string& domain, const std::string& ip, int port,
                     const std::string& protocol)
    : domain(domain), ip(ip), port(port), protocol(protocol) {}

std::string QVDNSHost::getAddress() const { return ip.empty() ? domain : ip; }

std::string QVDNSHost::getProtocol() const {
  if (QVStringUtil::lowercaseString(protocol).find("http") != std::string::npos) {
    return protocol;
  }
  return "http";
}

std::string QVDNSHost::toUrl() const {
  std::string url = getProtocol() + "://" + getAddress();
  if (port != -1) url += ":" + std::to_string(port);
  return url;
}

// Compares the stored fields, so an empty protocol and "http" differ although both give the same
// URL.
bool QVDNSHost::operator==(const QVDNSHost& other) const {
  return domain == other.domain && ip == other.ip && port == other.port &&
         protocol == other.protocol;
}

}  // namespace quorvex
