// The client object the script binding creates from a client configuration: it owns one
// QVChatClient (and with it every manager), forwards every public operation to it, and keeps
// a heartbeat: while the connection is up, a repeating timer asks the chat client to ping the
// server once per interval (120000 ms unless the settings say otherwise). The process counts
// its live clients; when the last one goes, both log instances are destroyed.
//
//   std::unique_ptr<QVClient> client = QVClient::create(configs);
//   auto error = client->login("alice", "secret");
//   client->getChatManager()->sendMessage(message);
//   client.reset();                          // logs out when still logged in
//
// Ownership: the client owns its chat client and its heartbeat timer. Listeners are
// borrowed. The managers handed out live as long as the client.
//
// Threads: the forwarding operations run on the caller's thread (the script's, or a host pool
// thread for a login). onConnect, onDisconnect and onPong arrive on the session's callback
// thread, one at a time, and alone create, start and cancel the timer; each tick runs on the
// timer's thread. The destructor leaves the connection listeners first, so no late onConnect
// makes a timer, and destroys the timer before the chat client, so no tick reaches it.
#ifndef QUORVEX_QVCLIENT_H
#define QUORVEX_QVCLIENT_H

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "QVChatConfigs.h"
#include "QVClientSettings.h"
#include "QVConnectionListener.h"
#include "QVDeviceInfo.h"
#include "QVError.h"
#include "QVLoginInfo.h"
#include "QVMultiDevicesListener.h"
#include "QVNetworkListener.h"

namespace quorvex {

class QVChatClient;
class QVChatManagerInterface;
class QVChatroomManagerInterface;
class QVContactManagerInterface;
class QVGroupManagerInterface;
class QVTimer;

class QVClient : public QVNetworkListener, public QVConnectionListener {
 public:
  // A started client (the whole start-up of the chat client has run), registered as a
  // listener of its connection.
  static std::unique_ptr<QVClient> create(std::shared_ptr<QVChatConfigs> configs);
  static std::unique_ptr<QVClient> create(std::shared_ptr<QVChatConfigs> configs,
                                          QVClientSettings settings);
  ~QVClient() override;
  QVClient(const QVClient&) = delete;
  QVClient& operator=(const QVClient&) = delete;

  // How many clients the process holds now.
  static int liveClientCount();

  // --- Forwarded to the chat client, results unchanged ---
  void onNetworkChanged(QVNetworkListener::QVNetworkType type, bool forceReconnect) override;
  std::shared_ptr<QVError> createAccount(const std::string& user, const std::string& password);
  std::shared_ptr<QVError> login(const std::string& user, const std::string& password);
  std::shared_ptr<QVError> loginWithToken(const std::string& user, const std::string& token);
  void logout();
  QVLoginInfo& getLoginInfo();
  std::shared_ptr<QVError> changeAppkey(const std::string& appKey);
  void addConnectionListener(QVConnectionListener* listener);
  void removeConnectionListener(QVConnectionListener* listener);
  std::shared_ptr<QVChatConfigs> getChatConfigs();
  QVChatManagerInterface* getChatManager();
  QVGroupManagerInterface* getGroupManager();
  QVChatroomManagerInterface* getChatroomManager();
  QVContactManagerInterface* getContactManager();
  void addMultiDevicesListener(QVMultiDevicesListener* listener);
  void removeMultiDevicesListener(QVMultiDevicesListener* listener);
  void clearAllMultiDevicesListeners();
  std::vector<std::shared_ptr<QVDeviceInfo>> getLoggedInDevicesFromServer(
      const std::string& user, const std::string& password, QVError& error);
  void kickDevice(const std::string& user, const std::string& password,
                  const std::string& resource, QVError& error);
  void kickAllDevices(const std::string& user, const std::string& password, QVError& error);
  void reconnect();
  void disconnect();

  // The chat client itself, for what the table above does not forward.
  QVChatClient* chatClient() const { return mChatClient.get(); }

  // --- QVConnectionListener, on the session's callback thread ---
  // Starts the heartbeat (restarts it on the same timer when it ran already).
  void onConnect() override;
  // Stops the heartbeat; the error is not looked at.
  void onDisconnect(std::shared_ptr<QVError> error) override;
  void onPong() override;

 private:
  explicit QVClient(std::chrono::milliseconds heartbeatInterval);

  void startHeartBeat();
  void stopHeartBeat();

  static std::atomic<int> sLiveClients;

  std::unique_ptr<QVChatClient> mChatClient;
  const std::chrono::milliseconds mHeartbeatInterval;
  // Null until the first onConnect; kept across disconnections.
  std::unique_ptr<QVTimer> mHeartbeatTimer;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCLIENT_H
