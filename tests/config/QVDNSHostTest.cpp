/*
 * Checks how a host's fields turn into an address and a URL: a given ip wins over the domain, and
 * a protocol without "http" in it becomes plain http.
 */
#include "QVDNSHost.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

TEST(QVDNSHostTest, DefaultHostHasNothingButPortMinusOne) {
  const QVDNSHost host;
  EXPECT_EQ(host.domain, "");
  EXPECT_EQ(host.ip, "");
  EXPECT_EQ(host.port, -1);
  EXPECT_EQ(host.protocol, "");
  EXPECT_EQ(host.getAddress(), "");
}

TEST(QVDNSHostTest, UrlOfEachShape) {
  // Port -1 leaves the port out, while 0 is written like any other number.
  const struct {
    QVDNSHost host;
    const char* url;
  } cases[] = {
      {{"a.example", "", 8443, "HTTPS"}, "HTTPS://a.example:8443"},
      {{"a.example", "", 8443, "ftp"}, "http://a.example:8443"},
      {{"a.example", "", -1, "https"}, "https://a.example"},
      {{"a.example", "10.0.0.2", 80, "http"}, "http://10.0.0.2:80"},
      {{"", "10.0.0.1", -1, ""}, "http://10.0.0.1"},
      {{"rest.example", "", 443, "https"}, "https://rest.example:443"},
      {{"a.example", "", 0, "xhttpx"}, "xhttpx://a.example:0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.host.toUrl(), c.url) << c.host.protocol << " " << c.host.getAddress();
  }
}

// The text is kept as given, without lowering its case, so code that compares protocols has to
// allow for "HtTpS".
TEST(QVDNSHostTest, ProtocolKeepsAnyCaseOfHttp) {
  EXPECT_EQ(QVDNSHost("d", "", 1, "HtTpS").getProtocol(), "HtTpS");
  EXPECT_EQ(QVDNSHost("d", "", 1, "").getProtocol(), "http");
  EXPECT_EQ(QVDNSHost("d", "", 1, "tcp").getProtocol(), "http");
}

}  // namespace
}  // namespace quorvex
