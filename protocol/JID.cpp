/*
 * Keeps the parts of an address directly in one protobuf message, which the getters, setters and
 * text forms all work on. Copies are deep, and assignment overwrites the message in place, so a
 * pointer from pb() stays valid across it. full() builds on bare(), and toString() on full().
 */
#include "JID.h"

namespace quorvex {
namespace protocol {

JID::JID(const std::string& userName) : mJid(new pb::JID) {
  if (!userName.empty()) mJid->set_name(userName);
}

JID::JID(const std::string& userName, const std::string& appKey, const std::string& domain,
         const std::string& clientResource)
    : mJid(new pb::JID) {
  if (!userName.empty()) mJid->set_name(userName);
  if (!appKey.empty()) mJid->set_app_key(appKey);
  if (!domain.empty()) mJid->set_domain(domain);
  if (!clientResource.empty()) mJid->set_client_resource(clientResource);
}

JID::JID(const pb::JID& jid) : mJid(new pb::JID(jid)) {}

// The base starts fresh instead of being copied from other; only the wire message is duplicated.
JID::JID(const JID& other) : BaseNode(), mJid(new pb::JID(*other.mJid)) {}

JID& JID::operator=(const JID& other) {
  if (this != &other) mJid->CopyFrom(*other.mJid);
  return *this;
}

JID::~JID() = default;

const std::string& JID::appkey() const { return mJid->app_key(); }
const std::string& JID::userName() const { return mJid->name(); }
const std::string& JID::domain() const { return mJid->domain(); }
const std::string& JID::clientResource() const { return mJid->client_resource(); }

void JID::setAppkey(const std::string& appKey) { mJid->set_app_key(appKey); }
void JID::setUserName(const std::string& userName) { mJid->set_name(userName); }
void JID::setDomain(const std::string& domain) { mJid->set_domain(domain); }
void JID::setClientResource(const std::string& clientResource) {
  mJid->set_client_resource(clientResource);
}

std::string JID::bare() const {
  std::string text = appkey();
  // At this point text holds the key alone, so with key "k", no name and domain "d" the underscore
  // is skipped and the result is "k@d".
  if (!text.empty() && !userName().empty()) text += "_";
  text += userName();
  if (!domain().empty()) text += "@";
  text += domain();
  return text;
}

std::string JID::full() const {
  std::string text = bare();
  if (!text.empty() && !clientResource().empty()) text += "/";
  text += clientResource();
  return text;
}

std::string JID::toString() { return full(); }

pb::JID* JID::clone() const { return new pb::JID(*mJid); }

// Changes made through this pointer show up in the getters and text forms at once.
pb::JID* JID::pb() const { return mJid.get(); }

}  // namespace protocol
}  // namespace quorvex
