// Reads one text as the server list the way a download does, for the libFuzzer program
// (fuzz/config) and for the randomised test that runs in every build (tests/config). It
// uses nothing but the core.
//
// The text is taken as a TCP resolver's reply (and, when that carries a document, the
// document is read too), then as a document read with each reading option, through the
// server-list manager as a download does, and as text bound for the log. What must hold:
// - the readers give their documented codes; a refused reply is left as it was;
// - every host kept has a usable address, a port from 1 to 65535 or none, and turns into a
//   URL that names exactly that host (a scheme word, "://", the address and the port), so
//   that no request goes anywhere else;
// - the protocol filters and a custom list address are honoured;
// - masked text of a document that parses still parses, with both location keys masked.
// The sanitizers of the build catch the rest.
#ifndef QUORVEX_TESTS_CONFIG_SERVERLISTFUZZDRIVER_H
#define QUORVEX_TESTS_CONFIG_SERVERLISTFUZZDRIVER_H

#include <rapidjson/document.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QVDNSListFormat.h"
#include "QVDNSManager.h"
#include "QVError.h"

namespace quorvex {
namespace fuzz {

class ServerListReader {
 public:
  using Host = QVDNSManager::Host;

  ServerListReader() : mManager(nullptr) {}

  // The first broken rule in words; empty when every reader kept to them.
  std::string read(const std::string& text) {
    std::string document = text;
    std::string broken = readReply(document);
    if (broken.empty()) broken = readDocument(document);
    if (broken.empty() && document != text) broken = readDocument(text);
    if (broken.empty()) broken = checkMasked(text);
    return broken;
  }

 private:
  // A reply replaced by the document it carries.
  std::string readReply(std::string& reply) {
    const std::string before = reply;
    const int code = mManager.parseBodyFromTCPDnsServer(reply)->mErrorCode;
    if (code == QVError::NO_ERROR) return std::string();
    if (code != QVError::SERVER_UNKNOWN_ERROR && code != QVError::FILE_INVALID) {
      return "parseBodyFromTCPDnsServer gave code " + std::to_string(code);
    }
    return reply == before ? std::string() : "parseBodyFromTCPDnsServer changed a refused reply";
  }

  std::string readDocument(const std::string& text) {
    for (const QVDNSListFormat::Options& options : optionSets()) {
      QVDNSListFormat::Document document;
      const int code = QVDNSListFormat::parseDocument(text, options, document);
      if (code == QVError::SERVER_UNKNOWN_ERROR) continue;
      if (code != QVError::NO_ERROR) return "parseDocument gave code " + std::to_string(code);
      for (int type = 0; type < QVDNSManager::kHostTypeCount; ++type) {
        const std::string broken = checkHosts(document.hosts[type], type, options, text);
        if (!broken.empty()) return "parseDocument: " + broken;
      }
    }
    // Through the manager, as a download reads what it fetched.
    const int code = mManager.parseDnsServer(text, false)->mErrorCode;
    if (code != QVError::NO_ERROR && code != QVError::SERVER_UNKNOWN_ERROR &&
        code != QVError::SERVER_CONFIGS_UNAVAILABLE) {
      return "parseDnsServer gave code " + std::to_string(code);
    }
    mManager.randomOffer();
    const QVDNSListFormat::Options managerOptions;
    for (int type = 0; type < QVDNSManager::kHostTypeCount; ++type) {
      const std::vector<Host> hosts = mManager.hosts(static_cast<QVDNSManager::QVHostType>(type));
      const std::string broken = checkHosts(hosts, type, managerOptions, text);
      if (!broken.empty()) return "parseDnsServer: " + broken;
    }
    return std::string();
  }

  static std::vector<QVDNSListFormat::Options> optionSets() {
    std::vector<QVDNSListFormat::Options> sets(4);
    sets[0].builtInTcpResolvers = {Host("list.example", "10.0.0.1", 2020, "")};
    sets[1].customDns = true;
    sets[2].httpsOnly = true;
    sets[3].useHttps = false;
    return sets;
  }

  static bool isSchemeWord(const std::string& scheme) {
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
    for (const char c : scheme) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
        return false;
      }
    }
    return true;
  }

  static std::string checkHost(const Host& host) {
    const std::string address = host.getAddress();
    if (address.empty()) return "a host without address";
    for (const char c : address) {
      if (!std::isalnum(static_cast<unsigned char>(c)) &&
          std::string(".-_:[]").find(c) == std::string::npos) {
        return "the address " + address;
      }
    }
    if (host.port != -1 && (host.port < 1 || host.port > 65535)) {
      return "the port " + std::to_string(host.port);
    }
    const std::string url = host.toUrl();
    const size_t separator = url.find("://");
    const std::string authority =
        host.port == -1 ? address : address + ":" + std::to_string(host.port);
    if (separator == std::string::npos || !isSchemeWord(url.substr(0, separator)) ||
        url.substr(separator + 3) != authority) {
      return "the URL " + url + " of the host " + address;
    }
    return std::string();
  }

  static std::string checkHosts(const std::vector<Host>& hosts, int type,
                                const QVDNSListFormat::Options& options, const std::string& text) {
    const bool filtered = type == QVDNSManager::RESOLVER || type == QVDNSManager::REST ||
                          type == QVDNSManager::MSERVER_IM;
    if (type == QVDNSManager::TCP_RESOLVER && options.customDns && !hosts.empty()) {
      return "TCP resolvers with a custom list address";
    }
    // The TCP resolvers also hold copies of the resolvers and the built-in entries.
    if (type != QVDNSManager::TCP_RESOLVER && hosts.size() * 2 > text.size()) {
      return "more hosts than the text can hold";
    }
    for (const Host& host : hosts) {
      const std::string broken = checkHost(host);
      if (!broken.empty()) return broken;
      if (filtered && options.httpsOnly && host.protocol == "http") return "an http host";
      if (filtered && !options.useHttps && host.protocol == "https") return "an https host";
    }
    return std::string();
  }

  // The string member `key` of the object member "ext_config"; false without one.
  static bool locationKey(const rapidjson::Document& json, const char* key, std::string& value) {
    if (!json.IsObject()) return false;
    const auto ext = json.FindMember("ext_config");
    if (ext == json.MemberEnd() || !ext->value.IsObject()) return false;
    const auto found = ext->value.FindMember(key);
    if (found == ext->value.MemberEnd() || !found->value.IsString()) return false;
    value.assign(found->value.GetString(), found->value.GetStringLength());
    return true;
  }

  static std::string checkMasked(const std::string& text) {
    const std::string masked = QVDNSListFormat::maskLocationKeys(text);
    if (masked.size() > 4 * text.size() + 8) return "maskLocationKeys made the text grow";
    rapidjson::Document original;
    original.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (original.HasParseError()) return std::string();
    rapidjson::Document json;
    json.Parse<rapidjson::kParseIterativeFlag>(masked.data(), masked.size());
    if (json.HasParseError()) return "maskLocationKeys broke a text that parses";
    for (const char* key : {"gd_discover_key", "gd_location_key"}) {
      std::string value;
      if (locationKey(json, key, value) && value != "******") {
        return std::string("maskLocationKeys left ") + key + " unmasked";
      }
    }
    return std::string();
  }

  QVDNSManager mManager;
};

}  // namespace fuzz
}  // namespace quorvex

#endif  // QUORVEX_TESTS_CONFIG_SERVERLISTFUZZDRIVER_H
