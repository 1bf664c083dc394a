// A deployment that downloads its server list from a test::FakeHttpServer: the settings that
// point the server-list manager there, and the host objects of a list document. For the
// session fixture and for the tests of whole clients.
//
//   configManager->getDnsManager()->setSettings(serverListSettings(rest, refusing.port()));
//   rest.answer("GET", kServerListPath, FakeHttpAnswer::ok(document));
#ifndef QUORVEX_TESTS_SESSION_SERVERLISTDOWNLOAD_H
#define QUORVEX_TESTS_SESSION_SERVERLISTDOWNLOAD_H

#include <string>

#include "FakeHttpServer.h"
#include "QVDNSManager.h"

namespace quorvex {
namespace test {

// Where the list lies on the REST fake.
constexpr const char* kServerListPath = "/quorvex/server.json";

// Every resolver address is `rest`'s kServerListPath, the built-in TCP resolver is
// `refusingPort` on 127.0.0.1, and the waits are short.
QVDNSManager::Settings serverListSettings(const FakeHttpServer& rest, int refusingPort);
// A host object of a list document; the protocol member only when `protocol` is not empty.
std::string serverListHostJson(const std::string& ip, int port, const std::string& protocol);

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_SESSION_SERVERLISTDOWNLOAD_H
