// Remote debug commands: command messages with which the service steers a client for
// diagnosis (log level, log upload, a fresh server list, delayed or disabled connecting,
// usage reporting). Only the accounts the settings name are obeyed; every other command of
// the same form is consumed and logged.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "QVChatConfigs.h"
#include "QVChatManager.h"
#include "QVCmdMessageBody.h"
#include "QVConfigManager.h"
#include "QVConstants.h"
#include "QVDNSManager.h"
#include "QVDataReport.h"
#include "QVLog.h"
#include "QVSessionManager.h"
#include "QVStringUtil.h"

namespace quorvex {

namespace {

QVLog* mainLog() { return QVLog::getInstance(0); }

// The main log's level before the last "qv_start_debug" of the process; shared by every
// client in it. Errors only until a command says otherwise.
std::atomic<int> gSavedLogLevel{QVLog::LOG_ERROR};

// The action must be longer than the prefix: with a three-character prefix, an action of exactly
// those three characters is no debug command, and one of four is.
bool hasPrefix(const std::string& action, const std::string& prefix) {
  return action.size() > prefix.size() && action.compare(0, prefix.size(), prefix) == 0;
}

// The action of a message whose first body is a command of debug form.
bool debugActionOf(const QVMessage& message, std::string& action) {
  // Only the first body decides: a command body behind a text body does not make the message a
  // debug command. `action` is written on success alone, so a caller that gets false finds it as
  // it was.
  const QVMessage::Bodies bodies = message.bodies();
  if (bodies.empty() || !bodies.front() || bodies.front()->type() != QVMessageBody::COMMAND) {
    return false;
  }
  const std::string found = bodies.front()->cast<QVCmdMessageBody>()->action();
  if (!hasPrefix(found, ACTION_PREFIX_DEBUG) && !hasPrefix(found, ACTION_PREFIX_INTERNAL)) {
    return false;
  }
  action = found;
  return true;
}

// An integer attribute of the command; any other value, or none, keeps `fallback`.
int intParameter(const QVMessage& message, const std::string& key, int fallback) {
  const QVMessage::Attributes attributes = message.ext();
  const auto found = attributes.find(key);
  if (found == attributes.end() || !found->second) return fallback;
  // The listed types all fit in an int. Any other type, such as a number sent as text, falls to
  // the default branch and keeps `fallback` just as a missing key does.
  switch (found->second->type()) {
    case QVAttributeValue::CHAR:
    case QVAttributeValue::UCHAR:
    case QVAttributeValue::SHORT:
    case QVAttributeValue::USHORT:
    case QVAttributeValue::INT:
      return found->second->value<int>();
    default:
      return fallback;
  }
}

}  // namespace

int QVChatManager::savedDebugLogLevel() { return gSavedLogLevel.load(); }

// The result says whether the message was consumed, not whether it was obeyed. False leaves an
// ordinary message to the caller; true is also the answer for a refused sender, for `mayExecute`
// false, and for a command that is only queued and has not run yet.
bool QVChatManager::handleDebugCommand(std::shared_ptr<QVMessage> message, bool mayExecute) {
  std::string action;
  if (!message || !debugActionOf(*message, action)) return false;
  mainLog()->getErrorLogStream() << "QV DEBUG : " << action;
  const std::string sender = QVStringUtil::lowercaseString(message->from());
  if (!mayExecute || !obeysDebugCommandsOf(sender)) {
    mainLog()->getErrorLogStream() << "debug command not obeyed: " << action
                                   << " from: " << sender;
    return true;
  }
  // The record's reads are locked: the listeners may hold it meanwhile.
  mDebugCommandQueue->addTask([this, action, message] { executeDebugCommand(action, *message); });
  return true;
}

bool QVChatManager::waitForDebugCommands(std::chrono::milliseconds bound) {
  return mDebugCommandQueue->waitForQueuedTasks(bound);
}

// Expects `sender` in lower case already, since only the configured side is converted here: an
// account set as "Admin" matches "admin", but a sender passed as "Admin" would match nothing. An
// empty sender is turned away first, so that an empty entry in the settings cannot match it.
bool QVChatManager::obeysDebugCommandsOf(const std::string& sender) const {
  if (sender.empty()) return false;
  for (const std::string& account : mSettings.debugCommandSenders) {
    if (QVStringUtil::lowercaseString(account) == sender) return true;
  }
  return false;
}

void QVChatManager::executeDebugCommand(const std::string& action, const QVMessage& message) {
  using Step = std::function<void(QVChatManager&, const QVMessage&)>;
  // Built once and shared by every manager in the process, which is why each step takes the
  // manager as an argument: a captured `this` would tie the table to the first manager that ran a
  // command.
  static const std::map<std::string, Step> kSteps = {
      {DEBUG_RETRIEVE_DNS, [](QVChatManager& chat, const QVMessage&) {
         chat.retrieveServersForDebug();
       }},
      {DEBUG_UPLOAD_DNS, [](QVChatManager& chat, const QVMessage&) { chat.uploadDNS(); }},
      {DEBUG_CHANGE_APPKEY, [](QVChatManager&, const QVMessage&) {}},
      {DEBUG_CHANGE_SERVERS, [](QVChatManager&, const QVMessage&) {}},
      {DEBUG_START_DEBUG, [](QVChatManager& chat, const QVMessage&) {
         // Saved before the level is raised below; the other way round, the stop command would
         // bring back the debug level.
         gSavedLogLevel = mainLog()->getLogLevel();
         const std::shared_ptr<QVChatConfigs> configs = chat.mConfigManager->getChatConfigs();
         if (configs) {
           configs->setLogLevel(QVLog::LOG_DEBUG);
         } else {
           mainLog()->setLogLevel(QVLog::LOG_DEBUG);
         }
         chat.mSessionManager->updateLogLevel();
       }},
      {DEBUG_STOP_DEBUG, [](QVChatManager&, const QVMessage&) {
         // Without an earlier start command this sets LOG_ERROR, the value the saved level begins
         // with.
         mainLog()->setLogLevel(static_cast<QVLog::QVLogLevel>(gSavedLogLevel.load()));
       }},
      {DEBUG_UPLOAD_LOG, [](QVChatManager& chat, const QVMessage&) { chat.uploadLog(); }},
      {DEBUG_PRINT_USER, [](QVChatManager& chat, const QVMessage&) {
         mainLog()->getLogStream() << "print user: " << chat.loginUser()
                                   << " appkey: " << chat.mConfigManager->appKey();
       }},
      {DEBUG_DELAY_CONNECT, [](QVChatManager& chat, const QVMessage& command) {
         chat.delayConnectForDebug(command);
       }},
      {DEBUG_STOP_REPORTDATA, [](QVChatManager&, const QVMessage&) {
         QVDataReport::get_instance()->setEnableServer(false);
       }},
      {DEBUG_START_REPORTDATA, [](QVChatManager&, const QVMessage&) {
         QVDataReport::get_instance()->setEnableServer(true);
       }},
  };
  const auto step = kSteps.find(action);
  // An unknown action ends here silently. The steps use both managers without checking them, so
  // this test has to stay ahead of the call.
  if (step == kSteps.end() || !mConfigManager || !mSessionManager) return;
  step->second(*this, message);
}

void QVChatManager::retrieveServersForDebug() {
  const std::shared_ptr<QVDNSManager> dns = mConfigManager->getDnsManager();
  if (!dns) return;
  // The old configuration goes before the new one is asked for, and nothing here puts it back when
  // the fetch fails: that path only logs and leaves the session alone.
  dns->clearDnsConfig();
  const std::shared_ptr<QVError> result = dns->getDnsListFromServer();
  // A null result counts as success, like NO_ERROR.
  if (result && result->mErrorCode != QVError::NO_ERROR) {
    mainLog()->getLogStream() << "QV DEBUG : " << DEBUG_RETRIEVE_DNS << " failed";
    return;
  }
  QVDNSManager::QVServingConfig& serving = dns->getServingConfig();
  switch (serving.servingType()) {
    case QVDNSManager::QVServingConfig::NORMAL: {
      QVDNSManager::Host host;
      dns->getCurrentHost(QVDNSManager::MSYNC_IM, host, true);
      reconnectLater(host);
      return;
    }
    case QVDNSManager::QVServingConfig::DELAYED:
      mSessionManager->delayConnect(serving.idleSeconds(), serving.delaySeconds());
      return;
    default:
      mSessionManager->disableServing();
      return;
  }
}

void QVChatManager::reconnectLater(const QVDNSHost& host) {
  const std::shared_ptr<QVSessionManager> session = mSessionManager;
  // Session and host are captured by value because the callback runs after this method has
  // returned, when the caller's local host is gone. It does not touch the manager.
  QVTimer::Callback reconnect = [session, host](QVTimer::Result result) {
    if (result == QVTimer::CANCELLED) return;
    mainLog()->getDebugLogStream() << "delay to reconnect";
    session->reconnect(host);
  };
  const int delayMs = static_cast<int>(mSettings.debugReconnectDelay.count());
  // One timer serves all commands: the first creates it, later ones start it again with their own
  // host. Just one branch runs, so moving the callback in both is sound.
  if (!mDelayConnectTimer) {
    mDelayConnectTimer = std::make_unique<QVTimer>(delayMs, std::move(reconnect), false);
  } else {
    mDelayConnectTimer->start(delayMs, std::move(reconnect), false);
  }
}

void QVChatManager::delayConnectForDebug(const QVMessage& message) {
  const int servingType = intParameter(message, KEY_SERVING_TYPE, 0);
  // Disabling is tested first and so applies even when the server list already asks for delayed
  // connecting; a delay command gives way to such a list below. Any other type changes nothing.
  if (servingType == QVDNSManager::QVServingConfig::DISABLED) {
    mSessionManager->disableServing();
    return;
  }
  if (servingType != QVDNSManager::QVServingConfig::DELAYED) return;
  const std::shared_ptr<QVDNSManager> dns = mConfigManager->getDnsManager();
  // Without a DNS manager there is no list to give way to, and the command's delay is applied.
  if (dns && dns->getServingConfig().servingType() == QVDNSManager::QVServingConfig::DELAYED) {
    mainLog()->getDebugLogStream() << "already short connect, do nothing";
    return;
  }
  // Each time falls back on its own: a command with only an idle time of 30 gives 30 idle seconds
  // and the default delay.
  const int idleSeconds =
      intParameter(message, KEY_IDLE_SECONDS, QVDNSManager::QVServingConfig::kDefaultIdleSeconds);
  const int delaySeconds = intParameter(message, KEY_DELAY_SECONDS,
                                        QVDNSManager::QVServingConfig::kDefaultDelaySeconds);
  mainLog()->getLogStream() << "QV DEBUG : " << DEBUG_DELAY_CONNECT
                            << " idle_seconds: " << idleSeconds
                            << " delay_seconds: " << delaySeconds;
  mSessionManager->delayConnect(idleSeconds, delaySeconds);
}

}  // namespace quorvex
