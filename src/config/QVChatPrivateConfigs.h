// The server settings of a private deployment, owned by the client configuration
// (QVChatConfigs::privateConfigs()).
//
// A plain holder: nothing is validated. Getters hand out copies, so a reader on a manager's
// thread never sees a text half-way through a change that script makes at the same time.
//
// Thread safety: every member may be called from any thread. The switch and the port are
// atomic; each text has a lock of its own, held only while it is copied in or out.
#ifndef QUORVEX_QVCHATPRIVATECONFIGS_H
#define QUORVEX_QVCHATPRIVATECONFIGS_H

#include <atomic>
#include <string>

#include "QVLockedString.h"

namespace quorvex {

class QVChatPrivateConfigs {
 public:
  QVChatPrivateConfigs() = default;
  virtual ~QVChatPrivateConfigs() = default;
  QVChatPrivateConfigs(const QVChatPrivateConfigs&) = delete;
  QVChatPrivateConfigs& operator=(const QVChatPrivateConfigs&) = delete;

  // True: the server list comes from the service's resolvers. False: a private deployment;
  // the hosts below are used and no server list is downloaded.
  bool enableDns() const { return mEnableDns; }
  void setEnableDns(bool enabled) { mEnableDns = enabled; }
  // Port of the private message server; -1 when none is set.
  int chatPort() const { return mChatPort; }
  void setChatPort(int port) { mChatPort = port; }
  // Address of the private message server.
  std::string chatServer() const { return mChatServer.get(); }
  void setChatServer(const std::string& host) { mChatServer.set(host); }
  // Address of the private REST server, optionally with a leading "http://" or "https://"
  // and a trailing ":port".
  std::string restServer() const { return mRestServer.get(); }
  void setRestServer(const std::string& address) { mRestServer.set(address); }
  // Address of the private server-list resolver.
  std::string resolverServer() const { return mResolverServer.get(); }
  void setResolverServer(const std::string& host) { mResolverServer.set(host); }
  // Domains of user and group identities; empty means the built-in defaults
  // (QVConfigManager::chatDomain() and groupDomain()).
  std::string chatDomain() const { return mChatDomain.get(); }
  void setChatDomain(const std::string& domain) { mChatDomain.set(domain); }
  std::string groupDomain() const { return mGroupDomain.get(); }
  void setGroupDomain(const std::string& domain) { mGroupDomain.set(domain); }
  // Domain for real-time communication (QVConfigManager::rtcUrlDomain()).
  std::string rtcUrlDomain() const { return mRtcUrlDomain.get(); }
  void setRtcUrlDomain(const std::string& domain) { mRtcUrlDomain.set(domain); }

 private:
  std::atomic<bool> mEnableDns{true};
  std::atomic<int> mChatPort{-1};
  QVLockedString mChatServer;
  QVLockedString mRestServer;
  QVLockedString mResolverServer;
  QVLockedString mChatDomain;
  QVLockedString mGroupDomain;
  QVLockedString mRtcUrlDomain;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCHATPRIVATECONFIGS_H
