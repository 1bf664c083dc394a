// The per-user store: one SQLite file per user below the work folder's database folder,
// opened at login and closed at logout, that keeps messages, conversations, contacts, the
// block list, groups, chat rooms and the user's profile row (token, contact-list version,
// encryption settings).
//
//   auto database = std::make_shared<QVDatabase>(pathUtil);
//   database->setConfigManager(configManager);
//   if (!database->open(user, deviceId, false)) ... fail the login ...
//   database->saveToken(user, token, QVTimeUtil::intTimestamp());
//   database->close();
//
// Results are plain: bool for writes (true when the write reached the file), values or
// lists for reads. While no file is open every operation does
// nothing and gives false, 0, "" or an empty list. Nothing here produces a QVError.
//
// Files: a new file gets the schema of QVDatabaseSchema::kVersion; an older file is brought
// to it step by step when it is opened, each step in one transaction that also records the
// version it reached. A file of a newer version, one whose version cannot be read, and one
// that SQLite finds damaged are refused and left untouched. Writes made of several statements happen in one transaction:
// either all of them reach the file or none does.
//
// The token is kept in the profile row in protected form (QVTokenCipher); its key lives in
// the work folder's password folder, outside every database file.
//
// Ownership: the client creates the store and shares it (std::shared_ptr) with every
// manager, the configuration manager among them; the store owns its Connection and shares
// the path utility. It only knows the configuration manager it is given (a weak pointer):
// holding it would make the two keep each other alive.
//
// Thread safety: every member may be called from any thread. One recursive mutex is held
// for the whole of each operation, so operations nest and never interleave on the file.
// Lock order: a conversation's own lock, then this lock, then a group or chat-room cache
// lock.
#ifndef QUORVEX_QVDATABASE_H
#define QUORVEX_QVDATABASE_H

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Connection.h"
#include "QVCallback.h"
#include "QVCallbackObserverHandle.h"
#include "qvstl.h"

namespace quorvex {

class QVConfigManager;
class QVMessage;
class QVPathUtil;

class QVDatabase {
 public:
  explicit QVDatabase(std::shared_ptr<QVPathUtil> pathUtil);
  virtual ~QVDatabase();
  QVDatabase(const QVDatabase&) = delete;
  QVDatabase& operator=(const QVDatabase&) = delete;

  // --- Lifecycle ---

  // Opens the file of `user` (creating it when missing), closing another user's file first,
  // and brings it to the current version. Opening the user whose file is open keeps it
  // and checks its version again. False, with the store closed, for a user name that
  // cannot be a file name ("", ".", "..", names with "/" or "\"), a file that cannot be
  // opened, created or read, a damaged file (QVDatabaseProbe), and a file of a newer
  // version than this store knows; a refused file is left as it was.
  // `deviceIdentifier` is not used. No mode is defined for `reserved` true: such a call is
  // refused at once and changes nothing.
  bool open(const std::string& user, const std::string& deviceIdentifier, bool reserved);
  // Closes the file and empties the live-message cache; harmless when closed.
  void close();
  bool isOpen();

  // The next open() uses this path utility; an open file stays as it is.
  void updatePath(std::shared_ptr<QVPathUtil> pathUtil);
  // Kept without ownership: getConfigManager() is empty once the manager is gone.
  void setConfigManager(std::shared_ptr<QVConfigManager> configManager);
  std::shared_ptr<QVConfigManager> getConfigManager();

  void clearMessageCache();

  // Empties the messages, conversations, contacts, block list, groups and chat rooms; the
  // profile row and the group read-acknowledgement counts stay. All or nothing.
  void resetDB();

  // --- Profile row (the token, the contact-list version, the encryption settings) ---

  // Writes the user's row with the token (protected) and its save time, keeping the
  // contact-list version and the encryption settings the table holds. False when closed,
  // when the token cannot be protected (it is then not stored at all), or when the write
  // fails.
  bool saveToken(const std::string& user, const std::string& token, long long savedTime);
  // The user's token and save time. False, outputs untouched, when closed, for an empty
  // user, when there is no row, and when the stored token cannot be read back.
  bool getToken(const std::string& user, std::string& token, long long& savedTime);
  // Stores the version in the open user's row, making the row when there is none yet (its
  // other columns then stay empty until saveToken fills them). False when closed or when
  // nothing could be stored.
  bool saveRosterVersion(const std::string& version);
  std::string getRosterVersion();
  // Stores key and type as saveRosterVersion stores the version.
  bool saveEncryptionInfo(const std::string& publicKey, int encryptType);
  // From the first row: encryptType is always set from it; true when it holds a key.
  bool getEncryptionInfo(std::string& publicKey, int& encryptType);

  // --- Contacts ---

  // A name already stored, and an empty name, change nothing.
  void saveContact(const std::string& userName);
  // Adds every non-empty name of the list in one transaction; rows already there stay.
  void saveContactList(const QVVector<std::string>& userNames);
  void deleteContact(const std::string& userName);
  std::vector<std::string> loadContacts();
  bool clearAllContacts();

  // --- Block list ---

  std::vector<std::string> getBlackList();
  // Replaces the whole list in one transaction; a failure leaves the old list.
  void saveBlackList(const QVVector<std::string>& userNames);
  void addToBlackList(const std::string& userName);
  void removeFromBlackList(const std::string& userName);
  bool clearBlackList();

 private:
  // Runs `work` on the open connection under the lock; `closedResult` when no file is open.
  template <class Result, class Work>
  Result withConnection(Result closedResult, Work&& work) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (!mConnection) return closedResult;
    return work(*mConnection);
  }

  // --- Schema and migrations ---

  // The file's version; 0 when closed or unreadable.
  int getDBVersion();
  bool setDBVersion(int version);
  // Runs every step from the file's version up to the current one, each in a transaction
  // that records the version it reached; stops at the first step that fails.
  void performMigrationIfNecessary();
  bool performMigrationFromVersion1();
  bool performMigrationFromVersion2();
  bool performMigrationFromVersion3();
  bool performMigrationFromVersion4();
  bool performMigrationFromVersion5();
  // The step of the version.
  bool runMigrationStep(int fromVersion);
  // `step` and the version it reaches, all or nothing; with `logged` its result is written
  // to the log. Closed: false (true for a step that is not logged).
  bool migrate(int fromVersion, const std::function<bool(Connection&)>& step, bool logged);
  // The tables of a new file and its version, all or nothing.
  bool createTableIfNotExist(Connection& connection);
  bool createPasswordTableIfNotExist(Connection& connection);
  // Refuses a file this store must not change; false with the reason logged.
  bool checkOpenedFile();
  void failOpen(const std::string& reason);

  // Where the token's key is kept; "" when the folder cannot be made.
  std::string tokenKeyPath();

  std::shared_ptr<QVPathUtil> mPathUtil;
  std::string mUserName;
  std::recursive_mutex mMutex;
  std::unique_ptr<Connection> mConnection;
  std::weak_ptr<QVConfigManager> mConfigManager;
  // Message id to the one live message object of that id.
  QVMap<std::string, std::weak_ptr<QVMessage>> mMessageCache;
  QVCallbackObserverHandle mCallbackHandle;
  // Succeeds and fails silently: given to a message that leaves the live-message cache,
  // so later reports about it go nowhere.
  std::shared_ptr<QVCallback> mCallback;
};

}  // namespace quorvex

#endif  // QUORVEX_QVDATABASE_H
