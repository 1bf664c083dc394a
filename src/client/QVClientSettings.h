// The waits and seams of one client, handed to QVClient::create and on to the chat client,
// which gives each manager its part. The defaults are the product's; tests shorten the waits,
// hand the session a connection maker of their own and make the heartbeat fast.
//
//   QVClientSettings settings;
//   settings.heartbeatInterval = std::chrono::milliseconds(200);
//   std::unique_ptr<QVClient> client(QVClient::create(configs, settings));
//
// The hosts of a test deployment are not set here: they come from the configuration's
// private-deployment settings, or from QVDNSManager::setSettings on the configuration
// manager's server-list manager before the first login.
#ifndef QUORVEX_QVCLIENTSETTINGS_H
#define QUORVEX_QVCLIENTSETTINGS_H

#include <chrono>

#include "QVChatManager.h"
#include "QVContactManager.h"
#include "QVSessionManager.h"

namespace quorvex {

struct QVClientSettings {
  // How often the client pings the message server while the connection is up; the first
  // ping goes out one interval after the connection came up.
  std::chrono::milliseconds heartbeatInterval{120000};
  // The session's waits and seams (login wait, watchdog, receive step, connection maker).
  QVSessionManager::Settings session;
  // The chat manager's waits for the server's answers and for the connection.
  QVChatManager::Settings chat;
  // How long a contact operation waits for its confirmation, in milliseconds.
  int contactWaitMs = QVContactManager::kDefaultWaitTimeoutMs;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCLIENTSETTINGS_H
