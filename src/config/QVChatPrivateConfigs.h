// The server settings of a private deployment, owned by the client configuration
// (QVChatConfigs::privateConfigs()).
//
// A plain holder: every accessor hands out the field itself, and the script binding and the
// application write through those references (there are no setters). Nothing is validated.
//
// Thread safety: none of its own. The fields are meant to be written before the client is
// created; afterwards the managers only read them.
#ifndef QUORVEX_QVCHATPRIVATECONFIGS_H
#define QUORVEX_QVCHATPRIVATECONFIGS_H

#include <string>

namespace quorvex {

class QVChatPrivateConfigs {
 public:
  QVChatPrivateConfigs() = default;
  virtual ~QVChatPrivateConfigs() = default;
  QVChatPrivateConfigs(const QVChatPrivateConfigs&) = delete;
  QVChatPrivateConfigs& operator=(const QVChatPrivateConfigs&) = delete;

  // True: the server list comes from the service's resolvers. False: a private deployment;
  // the hosts below are used and no server list is downloaded.
  bool& enableDns() { return mEnableDns; }
  // Port of the private message server; -1 when none is set.
  int& chatPort() { return mChatPort; }
  // Address of the private message server.
  std::string& chatServer() { return mChatServer; }
  // Address of the private REST server, optionally with a leading "http://" or "https://"
  // and a trailing ":port".
  std::string& restServer() { return mRestServer; }
  // Address of the private server-list resolver.
  std::string& resolverServer() { return mResolverServer; }
  // Domains of user and group identities; empty means the built-in defaults
  // (QVConfigManager::chatDomain() and groupDomain()).
  std::string& chatDomain() { return mChatDomain; }
  std::string& groupDomain() { return mGroupDomain; }
  // Domain for real-time communication (QVConfigManager::rtcUrlDomain()).
  std::string& rtcUrlDomain() { return mRtcUrlDomain; }

 private:
  bool mEnableDns = true;
  int mChatPort = -1;
  std::string mChatServer;
  std::string mRestServer;
  std::string mResolverServer;
  std::string mChatDomain;
  std::string mGroupDomain;
  std::string mRtcUrlDomain;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCHATPRIVATECONFIGS_H
