/*
 * Joins and splits user identifiers by plain searches for the application key, "@" and "/". Both
 * parsing routes share afterKey to step over the key, but userIdFromjid searches the whole text
 * for it, while jidFromFullString first cuts off resource and domain.
 */
#include "QVJidUtil.h"

namespace quorvex {

namespace {

// What follows the first occurrence of `key` and the one separator after it; `text` whole
// when the key does not occur. A key at the very end leaves nothing (rather than reading
// past the text).
std::string afterKey(const std::string& text, const std::string& key, bool& found) {
  const std::string::size_type at = text.find(key);
  found = at != std::string::npos;
  if (!found) return text;
  const std::string::size_type start = at + key.size() + 1;
  return start < text.size() ? text.substr(start) : std::string();
}

}  // namespace

std::string QVJidUtil::jidFromUserId(const std::string& userId, const std::string& appKey,
                                     const std::string& domain) {
  return appKey + "_" + userId + "@" + domain;
}

std::string QVJidUtil::jidFromUserId(const std::string& userId, const std::string& appKey,
                                     const std::string& domain, const std::string& resource) {
  return jidFromUserId(userId, appKey, domain) + "/" + resource;
}

std::string QVJidUtil::userIdFromjid(const std::string& jid, const std::string& appKey) {
  if (jid.empty()) return std::string();
  if (appKey.empty()) return jid;
  bool found = false;
  const std::string rest = afterKey(jid, appKey, found);
  // With key "app", "app_bob@dom" leaves "bob@dom" and gives "bob". Without an "@", find returns
  // npos and substr keeps the whole rest.
  return rest.substr(0, rest.find('@'));
}

protocol::JID QVJidUtil::jidFromFullString(const std::string& text, const std::string& appKey,
                                           const std::string& domain) {
  if (text.empty()) return protocol::JID("");

  std::string rest = text;
  std::string resource;
  // The resource is cut before the "@" search, so an "@" inside it is not taken for the start of
  // the domain: "app_bob@dom/ph@1" gives resource "ph@1" and domain "dom".
  const std::string::size_type slash = rest.find('/');
  if (slash != std::string::npos) {
    resource = rest.substr(slash + 1);
    rest.resize(slash);
  }

  std::string textDomain;
  const std::string::size_type at = rest.find('@');
  if (at != std::string::npos) {
    textDomain = rest.substr(at + 1);
    rest.resize(at);
  }

  bool keyFound = false;
  // Only the user part is left here, so a key that occurs just in the domain or resource does not
  // count as found.
  if (!appKey.empty()) rest = afterKey(rest, appKey, keyFound);

  if (rest.empty()) return protocol::JID("");
  return protocol::JID(rest, keyFound ? appKey : std::string(),
                       domain.empty() ? textDomain : domain, resource);
}

}  // namespace quorvex
