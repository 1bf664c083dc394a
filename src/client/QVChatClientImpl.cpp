#include "QVChatClientImpl.h"

#include <string>
#include <utility>

#include "QVChatManager.h"
#include "QVChatroomManager.h"
#include "QVConfigManager.h"
#include "QVContactManager.h"
#include "QVConversationManager.h"
#include "QVCryptoAdapter.h"
#include "QVDataReport.h"
#include "QVDatabase.h"
#include "QVGroupManager.h"
#include "QVLog.h"
#include "QVPathUtil.h"
#include "QVPushManager.h"
#include "QVUserInfoManager.h"

namespace quorvex {

namespace {

QVLog* mainLog() { return QVLog::getInstance(0); }

}  // namespace

QVChatClientImpl::QVChatClientImpl() : QVChatClientImpl(QVClientSettings()) {}

QVChatClientImpl::QVChatClientImpl(QVClientSettings settings) : mSettings(std::move(settings)) {}

void QVChatClientImpl::init(std::shared_ptr<QVChatConfigs> configs) {
  // Both logs get their folder before anything logs (making the folders does), so that no
  // line goes to a log file in the process's working folder, which is not the
  // application's to write in.
  const std::string logFolder =
      QVPathUtil::logFolderFor(configs->getWorkPath(), configs->getLogPath());
  QVLog* const messageLog = QVLog::getInstance(1);
  mainLog()->setOutputToConsole(configs->getEnableConsoleLog());
  messageLog->setOutputToConsole(configs->getEnableConsoleLog());
  mainLog()->setLogPath(logFolder);
  messageLog->setLogPath(logFolder);
  // Held only for the start-up: the database and the configuration manager keep their own.
  auto pathUtil = std::make_shared<QVPathUtil>(configs->getWorkPath(), configs->getLogPath(),
                                               configs->getDownloadPath());
  mainLog()->getDebugLogStream() << "=============QVChatClientImpl::init()==================";
  mainLog()->getLogStream() << "[QVChatClientImpl] init with sdkVersion:"
                            << configs->getSdkVersion();

  mDatabase = std::make_shared<QVDatabase>(pathUtil);
  mConfigManager = std::make_shared<QVConfigManager>(mDatabase, pathUtil);
  mConfigManager->init(configs);
  mDatabase->setConfigManager(mConfigManager);
  mSessionManager = std::make_shared<QVSessionManager>(mConfigManager, mSettings.session);
  QVDataReport::get_instance()->setConfigManage(mConfigManager);
  createManagers();
}

void QVChatClientImpl::createManagers() {
  mChatManager = std::make_unique<QVChatManager>(mConfigManager, mSessionManager, mDatabase,
                                                 mSettings.chat);
  mSessionManager->addConnectionListener(mChatManager.get());

  mGroupManager = std::make_unique<QVGroupManager>(mConfigManager, mSessionManager, mDatabase,
                                                   mChatManager.get(), mRequestCancellation);
  mGroupManager->setMultiDevicesCallback(this);
  mSessionManager->addConnectionListener(mGroupManager.get());
  mGroupManager->addListener(mChatManager.get());
  mChatManager->setGroupManager(mGroupManager.get());

  mChatroomManager = std::make_unique<QVChatroomManager>(
      mConfigManager, mSessionManager, mDatabase, mChatManager.get(), mRequestCancellation);
  mChatroomManager->setChatroomListUpdateCallback(
      [this](const std::vector<std::shared_ptr<QVChatroom>>& rooms) {
        onChatroomListUpdated(rooms);
      });
  mSessionManager->addConnectionListener(mChatroomManager.get());

  mContactManager = std::make_unique<QVContactManager>(
      mSessionManager->getChatClient(), mConfigManager, mDatabase, mChatManager.get(),
      mSessionManager, mSettings.contactWaitMs);
  mContactManager->setMultiDevicesCallback(this);

  mPushManager = std::make_unique<QVPushManager>(mConfigManager, mSessionManager);

  mCryptoAdapter = std::make_shared<QVCryptoAdapter>();
  mSessionManager->getChatClient()->setCryptoHandler(mCryptoAdapter.get());

  mUserInfoManager = std::make_shared<QVUserInfoManager>(mConfigManager);
}

void QVChatClientImpl::onChatroomListUpdated(
    const std::vector<std::shared_ptr<QVChatroom>>& rooms) {
  if (mChatManager) mChatManager->onUpdateMyChatroomList(rooms);
}

QVChatClientImpl::~QVChatClientImpl() {
  mainLog()->getLogStream() << "QVChatClientImpl destructor";
  // Before anything waits: an event or a task of a manager may be waiting on a group or
  // chat-room request, for up to two of its time-outs.
  mRequestCancellation->cancel();
  // No multi-device delivery begins from here on; one under way ends first.
  mEventGuard.close();
  if (!mSessionManager) return;  // never started

  if (mSessionManager->loginState() != 0) endSessionBeforeDestroy();
  mDatabase->setConfigManager(nullptr);
  mSessionManager->clearTasksBeforeDestroy();

  mSessionManager->removeConnectionListener(mChatroomManager.get());
  mSessionManager->removeConnectionListener(mGroupManager.get());
  mSessionManager->removeConnectionListener(mChatManager.get());
  mGroupManager->removeListener(mChatManager.get());
  mChatroomManager->setChatroomListUpdateCallback(nullptr);
  // No chat event enters the group manager from here on, and one that did (waiting on a
  // group request, cancelled above) has returned before the group manager goes: the
  // callback thread runs the chat events one at a time.
  mChatManager->setGroupManager(nullptr);
  mSessionManager->awaitConnectionNotice();

  mContactManager.reset();
  mChatroomManager.reset();
  mGroupManager.reset();
  mChatManager.reset();
  mPushManager.reset();

  mSessionManager.reset();
  mConfigManager.reset();
  mUserInfoManager.reset();
  mMultiDevicesListeners.clear();
  // The cipher and the database go with the remaining members, after the session.
}

void QVChatClientImpl::endSessionBeforeDestroy() {
  mSessionManager->logout();
  // What an ordinary logout would keep: the configuration of the session, and the writes
  // already queued for the user's database, which then closes.
  mConfigManager->onDestroy();
  mChatManager->conversationManager()->clearCachedConversations();
  mDatabase->close();
}

std::shared_ptr<QVSessionManager> QVChatClientImpl::getSessionManager() {
  std::lock_guard<std::recursive_mutex> lock(mClientMutex);
  return mSessionManager;
}

std::shared_ptr<QVChatConfigs> QVChatClientImpl::getChatConfigs() {
  return mConfigManager ? mConfigManager->getChatConfigs() : nullptr;
}

void QVChatClientImpl::addConnectionListener(QVConnectionListener* listener) {
  if (mSessionManager) mSessionManager->addConnectionListener(listener);
}

void QVChatClientImpl::removeConnectionListener(QVConnectionListener* listener) {
  if (mSessionManager) mSessionManager->removeConnectionListener(listener);
}

}  // namespace quorvex
