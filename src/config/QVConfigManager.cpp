/*
 * Keeps an option map that is loaded from and saved to a JSON file, the login data, and shared
 * pointers to the application's configuration, the folder layout and the server-list manager.
 * init() stores the configuration before anything else, because the path of the file comes from
 * it; without one, the option getters give built-in defaults, empty text or a fixed switch value.
 * The shared pointers, user name, password and device resource are guarded by locks and handed out
 * as copies. Changes to the map reach the file when saveConfigs() runs, which onDestroy() also
 * calls.
 */
#include "QVConfigManager.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>


#include "QVChatConfigs.h"
#include "QVConstants.h"
#include "QVDNSManager.h"
#include "QVLog.h"
#include "QVPathUtil.h"
#include "QVStringUtil.h"

namespace quorvex {

namespace {

QVLog* mainLog() { return QVLog::getInstance(0); }

// Serves the getters that return a reference: the static text outlives the call, where a temporary
// empty string would be gone before the caller read it.
const std::string& emptyText() {
  static const std::string empty;
  return empty;
}

// Empty text counts as not set. The result is a copy because callers pass temporaries, which die
// at the end of their statement.
std::string orDefault(const std::string& value, const std::string& fallback) {
  return value.empty() ? fallback : value;
}

// Stores one member of the file by the JSON type of its value. 32-bit integers come back as
// int and other integers of the signed 64-bit range as long long, so a 64-bit value that
// saveConfigs() wrote survives the next init(). False for a kind the map does not hold.
bool storeMember(QVConfigManager& manager, const std::string& key,
                 const rapidjson::Value& value) {
  // IsInt() has to be asked before IsInt64(), which is also true for small numbers: 5 is stored as
  // int, 3000000000 as long long. 9223372036854775808 fits neither and is not a double to the
  // parser, so it is refused, as are null, arrays and nested objects.
  if (value.IsString()) {
    manager.setConfig(key, std::string(value.GetString(), value.GetStringLength()));
  } else if (value.IsBool()) {
    manager.setConfig(key, value.GetBool());
  } else if (value.IsInt()) {
    manager.setConfig(key, value.GetInt());
  } else if (value.IsInt64()) {
    manager.setConfig(key, static_cast<long long>(value.GetInt64()));
  } else if (value.IsDouble()) {
    manager.setConfig(key, value.GetDouble());
  } else {
    return false;
  }
  return true;
}

// The text DumpConfig() shows for an entry; false for a kind it does not show.
bool dumpText(const QVAttributeValue& value, std::string& text) {
  switch (value.type()) {
    case QVAttributeValue::INT:
      text = QVStringUtil::convert2String(value.value<int>());
      return true;
    case QVAttributeValue::INT64:
      text = QVStringUtil::convert2String(value.value<long long>());
      return true;
    // A bool shows as 1 or 0, so the dump alone does not tell it from an integer.
    case QVAttributeValue::BOOL:
      text = value.value<bool>() ? "1" : "0";
      return true;
    case QVAttributeValue::DOUBLE:
      text = QVStringUtil::convert2String(value.value<double>());
      return true;
    case QVAttributeValue::STRING:
      text = value.value<std::string>();
      return true;
    default:
      return false;
  }
}

}  // namespace

// The login info gets this manager as its owner, so that its copy methods can go through the
// getters that lock. The configuration and the server-list manager are set later, by init().
QVConfigManager::QVConfigManager(std::shared_ptr<QVDatabase> database,
                                 std::shared_ptr<QVPathUtil> pathUtil)
    : mLoginInfo(*this), mDatabase(std::move(database)), mPathUtil(std::move(pathUtil)) {}

QVConfigManager::~QVConfigManager() = default;

// A null configuration changes nothing. Otherwise the file's members are added to the map, which
// is not cleared first, so a second init() keeps keys that the file does not name. A missing or
// unreadable file does not stop the server-list manager from being made.
void QVConfigManager::init(std::shared_ptr<QVChatConfigs> configs) {
  if (!configs) {
    mainLog()->getErrorLogStream() << "QVConfigManager::init(): no configuration";
    return;
  }
  mainLog()->getLogStream() << "dns config mode is " << configs->privateConfigs()->enableDns();
  updateChatConfigs(std::move(configs));
  mainLog()->getDebugLogStream() << "QVConfigManager::init() ";

  const std::string text = readConfigText();
  if (text.empty()) {
    mainLog()->getLogStream() << "No config file, do nothing";
  } else if (loadConfigText(text)) {
    DumpConfig();
  }
  // Built outside the pointer lock: the new manager reads the work folder through this one.
  auto dnsManager = std::make_shared<QVDNSManager>(this);
  // Declared outside the locked block so that the old manager's last reference, if this is it,
  // goes after mPointerLock is released. That mutex is not recursive: a destructor calling back
  // into a getter here would otherwise block for good.
  std::shared_ptr<QVDNSManager> replaced;
  {
    std::lock_guard<std::mutex> lock(mPointerLock);
    // The earlier manager is let go outside the lock; callers still holding it keep it.
    replaced = std::move(mDnsManager);
    mDnsManager = std::move(dnsManager);
  }
}

void QVConfigManager::updateChatConfigs(std::shared_ptr<QVChatConfigs> configs) {
  std::lock_guard<std::mutex> lock(mPointerLock);
  mChatConfigs = std::move(configs);
}

std::shared_ptr<QVChatConfigs> QVConfigManager::getChatConfigs() const {
  std::lock_guard<std::mutex> lock(mPointerLock);
  return mChatConfigs;
}

bool QVConfigManager::getSortMessageByServerTime() const {
  const auto configs = getChatConfigs();
  // With no configuration the answer is true, the same as the configuration's own default.
  return !configs || configs->getSortMessageByServerTime();
}

// Rebuilds the folder layout from the current configuration and points both logs at it. The log
// and download folders are read as copies, so a later setLogPath() or setDownloadPath() shows in
// getPathUtil() only after another call. init() does not call this.
void QVConfigManager::updatePaths() {
  const auto configs = getChatConfigs();
  if (!configs) {
    mainLog()->getErrorLogStream() << "QVConfigManager::updatePaths(): no configuration";
    return;
  }
  auto pathUtil = std::make_shared<QVPathUtil>(configs->getWorkPath(), configs->getLogPath(),
                                               configs->getDownloadPath());
  const std::string logPath = pathUtil->logPath();
  for (const int type : {0, 1}) {
    QVLog::getInstance(type)->setOutputToConsole(configs->getEnableConsoleLog());
    QVLog::getInstance(type)->setLogPath(logPath);
  }
  mainLog()->getLogStream() << "QVConfigManager::onInit(): logPath: " << logPath;
  // Taken only now, because getChatConfigs() above locks the same non-recursive mutex.
  std::lock_guard<std::mutex> lock(mPointerLock);
  mPathUtil = std::move(pathUtil);
}

std::shared_ptr<QVPathUtil> QVConfigManager::getPathUtil() const {
  std::lock_guard<std::mutex> lock(mPointerLock);
  return mPathUtil;
}

std::shared_ptr<QVDNSManager> QVConfigManager::getDnsManager() const {
  std::lock_guard<std::mutex> lock(mPointerLock);
  return mDnsManager;
}

// The destructor does not save, so this call is what writes the map at shutdown.
void QVConfigManager::onDestroy() { saveConfigs(); }

void QVConfigManager::removeConfig(const std::string& key) { mConfigs.erase(key); }

// Empties the map in memory only. A save after it writes an empty object to the work folder, and
// the next init() then reads that file instead of the shipped one.
void QVConfigManager::clearConfigs() { mConfigs.clear(); }

void QVConfigManager::saveConfigs() {
  mainLog()->getDebugLogStream() << "saveConfigs()";
  // Held over both the snapshot and the write. Otherwise a thread with an older snapshot could
  // write last and undo a newer save.
  std::lock_guard<std::mutex> saving(mSaveLock);
  const std::string text = configsToJson();
  mainLog()->getDebugLogStream() << "write to config file: " << text;
  // Without a configuration the work folder reads as empty, and the file would land in the current
  // folder.
  if (!getChatConfigs()) return;
  QVPathUtil::writeFileAtomically(configFilePath(), text);
}

void QVConfigManager::DumpConfig() {
  mainLog()->getDebugLogStream() << "----------------------begin of config----------------------";
  synchronize(mConfigs, [&] {
    for (const auto& entry : mConfigs) {
      std::string text;
      if (dumpText(*entry.second, text)) {
        mainLog()->getDebugLogStream() << "key: " << entry.first << " value: " << text;
      } else {
        mainLog()->getErrorLogStream() << "Error: unkown type";
      }
    }
  });
  mainLog()->getDebugLogStream() << "----------------------end of config----------------------";
}

std::string QVConfigManager::userName() const {
  std::lock_guard<std::mutex> lock(mUserLock);
  // loginUser() gives access to the field itself, so the lock must be held around it; the returned
  // copy is made before the lock is released. The password works the same way under its own lock.
  return mLoginInfo.loginUser();
}

void QVConfigManager::setUserName(const std::string& user) {
  std::lock_guard<std::mutex> lock(mUserLock);
  mLoginInfo.loginUser() = user;
}

std::string QVConfigManager::password() const {
  std::lock_guard<std::mutex> lock(mPasswordLock);
  return mLoginInfo.loginPassword();
}

void QVConfigManager::setPassword(const std::string& password) {
  std::lock_guard<std::mutex> lock(mPasswordLock);
  mLoginInfo.loginPassword() = password;
}

// Replaces the token text only; mTokenSaveTime keeps its value.
void QVConfigManager::setLoginToken(const std::string& token) {
  std::lock_guard<std::mutex> lock(mTokenLock);
  mLoginInfo.loginToken() = token;
}

std::string QVConfigManager::LoginInfo::loginUserCopy() const { return mOwner.userName(); }

std::string QVConfigManager::LoginInfo::loginPasswordCopy() const { return mOwner.password(); }

std::string QVConfigManager::LoginInfo::loginTokenCopy() const { return mOwner.cachedToken(); }

// Clears the three parts one after another, not as one step: a reader in between can find the user
// name empty and the token still there. The token and its save time do change together, under one
// lock.
void QVConfigManager::clearLoginInfo() {
  setUserName("");
  setPassword("");
  std::lock_guard<std::mutex> lock(mTokenLock);
  mLoginInfo.loginToken().clear();
  mTokenSaveTime = 0;
}

const std::string& QVConfigManager::resourcePath() const {
  const auto configs = getChatConfigs();
  return configs ? configs->getResourcePath() : emptyText();
}

const std::string& QVConfigManager::workPath() const {
  const auto configs = getChatConfigs();
  return configs ? configs->getWorkPath() : emptyText();
}

std::string QVConfigManager::appKey() const {
  const auto configs = getChatConfigs();
  return configs ? configs->getAppKey() : emptyText();
}

bool QVConfigManager::sandbox() const {
  const auto configs = getChatConfigs();
  return configs && configs->getIsSandboxMode();
}

std::string QVConfigManager::sdkVersion() const {
  const auto configs = getChatConfigs();
  // A missing configuration and an empty version both end in the default. The OS version, client
  // resource and the two domain getters below follow the same pattern.
  return orDefault(configs ? configs->getSdkVersion() : emptyText(), DEFAULT_SDK_VERSION);
}

std::string QVConfigManager::OSVersion() const {
  const auto configs = getChatConfigs();
  return orDefault(configs ? configs->getOsVersion() : emptyText(), DEFAULT_OS_VERSION);
}

std::string QVConfigManager::clientResource() const {
  const auto configs = getChatConfigs();
  return orDefault(configs ? configs->clientResource() : emptyText(), DEFAULT_CLIENT_RESOURCE);
}

std::string QVConfigManager::chatDomain() const {
  const auto configs = getChatConfigs();
  return orDefault(configs ? configs->privateConfigs()->chatDomain() : emptyText(),
                   DEFAULT_CHAT_DOMAIN);
}

std::string QVConfigManager::groupDomain() const {
  const auto configs = getChatConfigs();
  return orDefault(configs ? configs->privateConfigs()->groupDomain() : emptyText(),
                   DEFAULT_GROUP_DOMAIN);
}

std::string QVConfigManager::rtcUrlDomain() const {
  const auto configs = getChatConfigs();
  // Has no built-in default, so callers must expect empty text.
  return configs ? configs->privateConfigs()->rtcUrlDomain() : std::string();
}

// Keeps the resource in lower case and copies it to the configuration, so clientResource() returns
// it from then on: "Mobile_A1" becomes "mobile_a1". An empty resource makes clientResource() fall
// back to its default. mPointerLock is taken while mDeviceResourceLock is held; code that needs
// both must keep that order.
void QVConfigManager::setDeviceResource(const std::string& resource) {
  std::lock_guard<std::recursive_mutex> lock(mDeviceResourceLock);
  mDeviceResource = QVStringUtil::lowercaseString(resource);
  if (const auto configs = getChatConfigs()) configs->setClientResource(mDeviceResource);
}

std::string QVConfigManager::deviceResource() const {
  std::lock_guard<std::recursive_mutex> lock(mDeviceResourceLock);
  return mDeviceResource;
}

std::string QVConfigManager::configFilePath() const {
  // An empty work folder is the current folder, as in the folder layout, never the root.
  const std::string& folder = workPath();
  return (folder.empty() ? std::string(".") : folder) + "/" + CONFIG_FILE_NAME;
}

// The copy in the work folder wins whenever it can be read, even if it is empty. Otherwise the
// shipped file is read and copied there, so later starts find it and saves do not touch the
// original.
std::string QVConfigManager::readConfigText() const {
  std::string text;
  if (QVPathUtil::readFile(configFilePath(), text)) return text;
  const std::string& resourceFolder = resourcePath();
  // Without this check an empty folder would turn into a path at the root.
  if (resourceFolder.empty()) return std::string();
  if (!QVPathUtil::readFile(resourceFolder + "/" + CONFIG_FILE_NAME, text)) return std::string();
  // The result is not checked: if the copy fails, the text still serves this run and the next
  // start tries again.
  QVPathUtil::writeFileAtomically(configFilePath(), text);
  return text;
}

// False, with the map untouched, when the text does not parse or its top level is not an object,
// such as "[1, 2]". A member of an unsupported kind is logged and skipped while the rest still
// load, so true does not mean that every member was stored.
bool QVConfigManager::loadConfigText(const std::string& text) {
  rapidjson::Document document;
  // Iterative: a deeply nested file cannot exhaust the stack.
  document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
  if (document.HasParseError() || !document.IsObject()) return false;
  for (const auto& member : document.GetObject()) {
    const std::string key(member.name.GetString(), member.name.GetStringLength());
    if (!storeMember(*this, key, member.value)) {
      mainLog()->getErrorLogStream() << "Error: not supported type: " << member.value.GetType();
    }
  }
  return true;
}

std::string QVConfigManager::configsToJson() const {
  using PlainWriter = rapidjson::Writer<rapidjson::StringBuffer>;
  rapidjson::StringBuffer buffer(nullptr, 256);
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
  writer.SetIndent(' ', 4);
  writer.StartObject();
  synchronize(mConfigs, [&] {
    for (const auto& entry : mConfigs) {
      // The key goes through the pretty writer (line break and indent before it); the value
      // through its plain base, which puts the colon with no blank after it.
      writer.Key(entry.first.c_str(), static_cast<rapidjson::SizeType>(entry.first.size()));
      // Both writers share one count of keys and values, which decides between colon and comma:
      // after the first key it is 1 and a colon follows, after its value 2 and a comma precedes
      // the next key. Each entry must therefore write exactly one value.
      entry.second->write(static_cast<PlainWriter*>(&writer));
    }
  });
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace quorvex
