/*
 * Turns server-list texts into plain values and builds the request for them, without touching the
 * network. parseDocument() reads the JSON into a fresh Document through small member readers,
 * which leave their output alone when a member is missing, so that defaults set beforehand
 * survive. unwrapTcpReply() takes the document text out of a TCP resolver's envelope, ready for
 * parseDocument(). maskLocationKeys() works on raw characters instead of parsed JSON, because it
 * must also handle text that does not parse.
 */
#include "QVDNSListFormat.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <string_view>

#include "QVConstants.h"
#include "QVError.h"
#include "QVStringUtil.h"

namespace quorvex {

namespace {

using Value = rapidjson::Value;

// Documents come from the network: the iterative parser accepts exactly what the recursive
// one does, but deep nesting cannot exhaust the stack.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag;

const char* const kMsyncIm = "msync-im";
const char* const kResolver = "resolver";
const char* const kTcpResolver = "tcp_resolver";
const char* const kRest = "rest";
const char* const kMserverIm = "mserver-im";
const char* const kHosts = "hosts";
const char* const kDeployName = "deploy_name";
const char* const kFileVersion = "file_version";
const char* const kGcmEnabled = "gcm_enabled";
const char* const kServingConfig = "serving_config";
const char* const kHeartbeatTime = "heartbeat_time";
const char* const kMobileHeartbeat = "mobile_heartbeat";
const char* const kWifiHeartbeat = "wifi_heartbeat";
const char* const kExtConfig = "ext_config";
const char* const kDiscoverKey = "gd_discover_key";
const char* const kLocationKey = "gd_location_key";

const char* const kMask = "******";

// The pointer refers into the parsed document and is valid only while that document lives. The
// type check comes first because FindMember() may be called only on an object.
const Value* member(const Value& object, const char* name) {
  if (!object.IsObject()) return nullptr;
  const auto found = object.FindMember(name);
  return found == object.MemberEnd() ? nullptr : &found->value;
}

const Value* objectMember(const Value& object, const char* name) {
  const Value* value = member(object, name);
  return value != nullptr && value->IsObject() ? value : nullptr;
}

// Leaves `text` untouched when the member is absent or no string, so callers can preset a default.
// Copying by length keeps a NUL character inside the JSON string from cutting it short.
bool stringMember(const Value& object, const char* name, std::string& text) {
  const Value* value = member(object, name);
  if (value == nullptr || !value->IsString()) return false;
  text.assign(value->GetString(), value->GetStringLength());
  return true;
}

// Numbers are expected as JSON strings: "30" is converted, while a bare 30 counts as absent and
// `number` keeps its value.
bool intMember(const Value& object, const char* name, int& number) {
  std::string text;
  if (!stringMember(object, name, text)) return false;
  number = QVStringUtil::convertFromString<int>(text);
  return true;
}

// A port the document gives must be a whole number from 1 to 65535: read like any other
// number, "99999999999" would become 2147483647 and "abc" 0.
bool readPort(const Value& object, int& port) {
  std::string text;
  // No port is acceptable: the host keeps its preset port, -1 for a new QVDNSHost.
  if (!stringMember(object, "port", text)) return true;
  if (text.empty()) return false;
  long number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
    // Testing after each digit stops long inputs before `number` can overflow: for "65536" it goes
    // 6, 65, 655, 6553, 65536 and fails at the last digit, while "00443" passes as 443.
    if (number > 65535) return false;
  }
  if (number < 1) return false;
  port = static_cast<int>(number);
  return true;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether every character of `text` is an ASCII letter, a digit or one of `others`.
bool isMadeOf(const std::string& text, std::string_view others) {
  return std::all_of(text.begin(), text.end(), [others](char c) {
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || others.find(c) != others.npos;
  });
}

// An address is a host name or an address text: letters, digits and ".-_:[]". Anything
// else could not be connected to, or would change the URL it is put into.
bool isUsableAddress(const std::string& address) {
  return !address.empty() && isMadeOf(address, ".-_:[]");
}

// A protocol goes into the URL before "://" as it stands, so it must be a scheme: a letter,
// then letters, digits and "+-.". Anything else could move the request to another host:
// "https://other.example/#" makes "https://other.example/#://rest.example:443". An empty
// text gives no scheme, and the host the default one.
bool isUsableScheme(const std::string& protocol) {
  return protocol.empty() || (isAsciiLetter(protocol[0]) && isMadeOf(protocol, "+-."));
}

// False when the host cannot be used: its port is given but no port, its protocol is given
// but no scheme, or it has no address.
bool readHost(const Value& object, bool readProtocol, QVDNSHost& host) {
  stringMember(object, "domain", host.domain);
  stringMember(object, "ip", host.ip);
  if (!readPort(object, host.port)) return false;
  if (readProtocol) {
    stringMember(object, "protocol", host.protocol);
    if (!isUsableScheme(host.protocol)) return false;
  }
  // getAddress() prefers the ip, so an unusable ip rejects the host even when its domain is fine.
  return isUsableAddress(host.getAddress());
}

// The usable host objects of section["hosts"]; nothing when either is missing or of another
// type.
std::vector<QVDNSHost> readHosts(const Value& document, const char* section, bool readProtocol) {
  std::vector<QVDNSHost> hosts;
  const Value* object = objectMember(document, section);
  const Value* array = object == nullptr ? nullptr : member(*object, kHosts);
  if (array == nullptr || !array->IsArray()) return hosts;
  for (const Value& entry : array->GetArray()) {
    QVDNSHost host;
    if (entry.IsObject() && readHost(entry, readProtocol, host)) hosts.push_back(host);
  }
  return hosts;
}

// The comparisons are exact: "HTTPS" passes both filters.
bool passesProtocolFilter(const QVDNSHost& host, const QVDNSListFormat::Options& options) {
  // Looks at the stored protocol and not at getProtocol(), so a host without one passes both tests
  // although its URL will start with "http".
  if (options.httpsOnly && host.protocol == "http") return false;
  if (!options.useHttps && host.protocol == "https") return false;
  return true;
}

std::vector<QVDNSHost> filtered(std::vector<QVDNSHost> hosts,
                                const QVDNSListFormat::Options& options) {
  std::vector<QVDNSHost> kept;
  for (QVDNSHost& host : hosts) {
    if (passesProtocolFilter(host, options)) kept.push_back(std::move(host));
  }
  return kept;
}

// The resolver list must be filled and filtered before it is copied, as the TCP resolver list
// borrows its hosts. That list ends up as the document's own TCP resolvers, then the resolver
// copies, then the built-in ones: with 1, 2 and 2 of them it holds 5 entries. With a custom URL it
// stays empty.
void readHostLists(const Value& json, const QVDNSListFormat::Options& options,
                   QVDNSListFormat::Document& document) {
  auto& lists = document.hosts;
  std::vector<QVDNSHost>& tcpResolvers = lists[QVDNSManager::TCP_RESOLVER];
  if (!options.customDns) tcpResolvers = readHosts(json, kTcpResolver, false);
  lists[QVDNSManager::RESOLVER] = filtered(readHosts(json, kResolver, true), options);
  if (!options.customDns) {
    // Taken by value, so that changing the port does not alter the entry in the resolver list.
    for (QVDNSHost copy : lists[QVDNSManager::RESOLVER]) {
      copy.port = options.tcpResolverPort;
      tcpResolvers.push_back(copy);
    }
    tcpResolvers.insert(tcpResolvers.end(), options.builtInTcpResolvers.begin(),
                        options.builtInTcpResolvers.end());
  }
  lists[QVDNSManager::REST] = filtered(readHosts(json, kRest, true), options);
  // Message servers skip the protocol filter, so the https options do not shorten this list.
  lists[QVDNSManager::MSYNC_IM] = readHosts(json, kMsyncIm, true);
  lists[QVDNSManager::MSERVER_IM] = filtered(readHosts(json, kMserverIm, true), options);
}

void readServing(const Value& json, QVDNSListFormat::Document& document) {
  const Value* serving = objectMember(json, kServingConfig);
  if (serving == nullptr) return;
  // Members missing from the object fall back to these defaults, not to values from an earlier
  // list.
  int type = 0;
  int delay = QVDNSManager::QVServingConfig::kDefaultDelaySeconds;
  int idle = QVDNSManager::QVServingConfig::kDefaultIdleSeconds;
  intMember(*serving, KEY_SERVING_TYPE.c_str(), type);
  intMember(*serving, KEY_DELAY_SECONDS.c_str(), delay);
  intMember(*serving, KEY_IDLE_SECONDS.c_str(), idle);
  document.servingType = type;
  document.delaySeconds = delay;
  document.idleSeconds = idle;
}

void readIntervals(const Value& object, QVDNSManager::QVHeartbeatConfig::Intervals& intervals) {
  intMember(object, "default_interval", intervals.defaultInterval);
  intMember(object, "min_interval", intervals.minInterval);
  intMember(object, "max_interval", intervals.maxInterval);
}

void readHeartbeat(const Value& json, QVDNSListFormat::Document& document) {
  const Value* heartbeat = objectMember(json, kHeartbeatTime);
  if (heartbeat == nullptr) return;
  document.hasHeartbeat = true;
  document.heartbeat = QVDNSManager::QVHeartbeatConfig::Values();
  const Value* mobile = objectMember(*heartbeat, kMobileHeartbeat);
  const Value* wifi = objectMember(*heartbeat, kWifiHeartbeat);
  if (mobile != nullptr) readIntervals(*mobile, document.heartbeat.mobile);
  if (wifi != nullptr) readIntervals(*wifi, document.heartbeat.wifi);
  // Needs both objects: with only "mobile_heartbeat" present its intervals are still read, but
  // `enabled` is false.
  document.heartbeat.enabled = mobile != nullptr && wifi != nullptr;
}

void readExtConfig(const Value& json, QVDNSListFormat::Document& document) {
  const Value* ext = objectMember(json, kExtConfig);
  if (ext == nullptr) return;
  // The flags tell a key given as an empty string from a missing one; the manager replaces its
  // stored key in the first case only.
  document.hasDiscoverKey = stringMember(*ext, kDiscoverKey, document.discoverKey);
  document.hasLocationKey = stringMember(*ext, kLocationKey, document.locationKey);
}

bool beginsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The position after the JSON string token that opens at `start`, or the text's end when
// the string is not closed.
size_t stringTokenEnd(const std::string& text, size_t start) {
  for (size_t i = start + 1; i < text.size(); ++i) {
    // Skipping the character after a backslash keeps an escaped quote from ending the token:
    // "a\"b" is read to its last quote.
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return text.size();
}

// Whether a string token names one of the two keys, escapes ("\u005f") included.
bool isMaskedKey(const std::string& token) {
  const std::string discover = std::string("\"") + kDiscoverKey + "\"";
  const std::string location = std::string("\"") + kLocationKey + "\"";
  if (token == discover || token == location) return true;
  // Tokens without a backslash are settled by plain comparison; the JSON decoder runs just for
  // those with escapes.
  if (token.find('\\') == std::string::npos) return false;
  rapidjson::Document decoded;
  decoded.Parse(token.data(), token.size());
  if (decoded.HasParseError() || !decoded.IsString()) return false;
  const std::string name(decoded.GetString(), decoded.GetStringLength());
  return name == kDiscoverKey || name == kLocationKey;
}

size_t skipWhiteSpace(const std::string& text, size_t position) {
  while (position < text.size() &&
         (text[position] == ' ' || text[position] == '\t' || text[position] == '\n' ||
          text[position] == '\r')) {
    ++position;
  }
  return position;
}

}  // namespace

int QVDNSListFormat::parseDocument(const std::string& text, const Options& options,
                                   Document& document) {
  rapidjson::Document json;
  json.Parse<kParseFlags>(text.data(), text.size());
  // Only the presence of "msync-im" is tested, not its type; if it holds no usable host, its list
  // is simply empty and the caller must decide on that.
  if (json.HasParseError() || !json.IsObject() || member(json, kMsyncIm) == nullptr) {
    return QVError::SERVER_UNKNOWN_ERROR;
  }
  Document result;
  stringMember(json, kDeployName, result.deployName);
  std::string gcm;
  if (stringMember(json, kGcmEnabled, gcm)) {
    result.hasGcmEnabled = true;
    // Anything but the exact text "true" counts as false, "True" and "1" included.
    result.gcmEnabled = gcm == "true";
  }
  stringMember(json, kFileVersion, result.fileVersion);
  readHostLists(json, options, result);
  readServing(json, result);
  readHeartbeat(json, result);
  readExtConfig(json, result);
  document = std::move(result);
  return QVError::NO_ERROR;
}

int QVDNSListFormat::unwrapTcpReply(std::string& reply) {
  rapidjson::Document json;
  json.Parse<kParseFlags>(reply.data(), reply.size());
  if (json.HasParseError()) return QVError::SERVER_UNKNOWN_ERROR;
  std::string command;
  const Value* status = member(json, "status");
  const Value* payload = objectMember(json, "payload");
  // member() gives null for a reply that is no object, so JSON such as [] ends here too. IsInt()
  // is checked before GetInt(), and a status of "200" as a string is refused.
  if (!stringMember(json, "cmd", command) || !beginsWith(command, "dns") ||
      status == nullptr || !status->IsInt() || status->GetInt() != 200 || payload == nullptr) {
    return QVError::FILE_INVALID;
  }
  std::string type;
  std::string body;
  if (!stringMember(*payload, "type", type) || !beginsWith(type, "json") ||
      !stringMember(*payload, "body", body)) {
    return QVError::FILE_INVALID;
  }
  reply = std::move(body);
  return QVError::NO_ERROR;
}

std::string QVDNSListFormat::tcpRequest(const std::string& appKey,
                                        const std::string& fileVersion) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  writer.Key("cmd");
  writer.String("dns");
  writer.Key("payload");
  writer.StartObject();
  writer.Key("app_key");
  writer.String(appKey.data(), static_cast<rapidjson::SizeType>(appKey.size()));
  writer.Key(kFileVersion);
  writer.String(fileVersion.data(), static_cast<rapidjson::SizeType>(fileVersion.size()));
  writer.Key("type");
  writer.String("json");
  writer.EndObject();
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize()) + "\r\n";
}

// Copies the text through, token by token. Strings are skipped as units, so a key name inside a
// longer string is not mistaken for a key. For {"gd_location_key" : "abc"} the key and the gap are
// copied, the value becomes six asterisks in quotes, and scanning resumes at the closing brace.
std::string QVDNSListFormat::maskLocationKeys(const std::string& text) {
  std::string masked;
  masked.reserve(text.size());
  size_t position = 0;
  while (position < text.size()) {
    if (text[position] != '"') {
      masked += text[position++];
      continue;
    }
    const size_t end = stringTokenEnd(text, position);
    const std::string token = text.substr(position, end - position);
    masked += token;
    position = end;
    if (!isMaskedKey(token)) continue;
    size_t value = skipWhiteSpace(text, position);
    // A key name used as a value has no colon after it and stays as it is.
    if (value >= text.size() || text[value] != ':') continue;
    value = skipWhiteSpace(text, value + 1);
    // `position` still stands right after the key, so whatever follows, a number for instance, is
    // copied by the main loop.
    if (value >= text.size() || text[value] != '"') continue;
    masked.append(text, position, value - position);
    const size_t valueEnd = stringTokenEnd(text, value);
    // The length test keeps a lone opening quote at the end of the text from being taken for its
    // own closing quote.
    const bool closed = valueEnd - value >= 2 && text[valueEnd - 1] == '"';
    masked += std::string("\"") + kMask + (closed ? "\"" : "");
    position = valueEnd;
  }
  return masked;
}

}  // namespace quorvex
