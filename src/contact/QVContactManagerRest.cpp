// The two REST reads of the contact manager: the contact list, sent with the stored roster
// version, and the block list.
#include <algorithm>
#include <utility>

#include "QVCollector.h"
#include "QVConfigManager.h"
#include "QVContactManager.h"
#include "QVDNSManager.h"
#include "QVDatabase.h"
#include "QVLog.h"
#include "QVMucJson.h"
#include "QVTimeTag.h"

namespace quorvex {

namespace {

const std::string kUsersPath = "/users";
const std::string kRosterKey = "roster";
const std::string kVersionKey = "version";

QVLog* mainLog() { return QVLog::getInstance(0); }

// The non-empty strings of the array, in order, each once: a list holds a name once, as
// its table does.
std::vector<std::string> namesOf(const rapidjson::Value& array) {
  // The kept names are searched for each new one, so the work grows with the square of the list's
  // length. An answer of "bob", "", "amy", "bob" gives "bob", "amy".
  std::vector<std::string> strings;
  QVMucJson::appendStrings(array, strings);
  std::vector<std::string> names;
  for (std::string& name : strings) {
    if (name.empty() || std::find(names.begin(), names.end(), name) != names.end()) continue;
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace

// Turns a failed attempt into the code the caller would get and the step the exchange takes next.
// The description is cleared first, so text from an earlier attempt cannot stay beside a 404 or
// 401, which set none and leave the code's table text to speak.
QVRestExchange::Outcome QVContactManager::outcomeOfFailure(const QVRestExchange::Attempt& attempt,
                                                           ListRead& read) {
  read.description.clear();
  switch (attempt.status) {
    case 404:
      return {QVError::USER_DOES_NOT_EXIST, QVRestExchange::STOP};
    case 401:
      // Asked on the second attempt too, where the exchange stops: then it is the answer.
      return {QVError::USERNAME_OR_PASSWORD_WRONG, QVRestExchange::AGAIN_NEW_TOKEN};
    // The three negative statuses all give 300 with the transfer's own error text and differ only
    // in the next step: -3 ends the read, -6 asks the same URL again, -5 moves to the next host.
    case -3:
      read.description = attempt.transferError;
      return {QVError::SERVER_NOT_REACHABLE, QVRestExchange::STOP};
    case -6:
      read.description = attempt.transferError;
      return {QVError::SERVER_NOT_REACHABLE, QVRestExchange::AGAIN_SAME_URL};
    case -5:
      read.description = attempt.transferError;
      return {QVError::SERVER_NOT_REACHABLE, QVRestExchange::AGAIN_NEXT_HOST};
    default:
      read.description = attempt.transferError;
      return {QVError::SERVER_UNKNOWN_ERROR, QVRestExchange::STOP};
  }
}

QVContactManager::ListRead QVContactManager::fetchList(const std::string& operation,
                                                       const std::string& path, bool guardUser,
                                                       const SuccessReader& readSuccess) {
  ListRead read;
  // Read once: the path is built from this copy and the guard below compares against it, so both
  // speak of the same user. For "bob" and "/blocks/users" the path is "/users/bob/blocks/users".
  const std::string user = mConfigManager->userName();
  QVRestExchange::Request request;
  request.operation = operation;
  request.method = "GET";
  request.path = kUsersPath;
  request.segment(user).path += path;
  request.codeWithoutServer = QVError::SERVER_UNKNOWN_ERROR;
  const auto reader = [&](const QVRestExchange::Attempt& attempt) -> QVRestExchange::Outcome {
    // Checked before the status, so that even a 2xx answer is dropped unread when it belongs to a
    // user who is no longer the login user.
    if (guardUser && mConfigManager->userName() != user) {
      read.userChanged = true;
      return {QVError::ILLEGAL_ARGUMENT, QVRestExchange::STOP};
    }
    if (QVConfigManager::isSuccessStatus(attempt.status)) {
      mainLog()->getDebugLogStream() << operation << " response: " << attempt.answer;
      // A first attempt may have failed and left its error text here; a second one that succeeds
      // must not report it.
      read.description.clear();
      read.names.clear();
      // A 2xx answer ends the exchange whatever the reader makes of it: one that cannot be read
      // gives 303 and is not asked for again.
      return {readSuccess(attempt.answer, read), QVRestExchange::STOP};
    }
    mainLog()->getErrorLogStream() << operation << " ret: " << attempt.status
                                   << " response: " << attempt.answer;
    return outcomeOfFailure(attempt, read);
  };
  std::string answer;
  read.code = QVRestExchange::perform(*mConfigManager, request, reader, answer);
  if (read.userChanged) {
    mainLog()->getErrorLogStream() << operation << " but user changed: " << user;
    read.code = QVError::ILLEGAL_ARGUMENT;
  }
  // Names go out only with code 0, so a caller never sees part of a list beside an error.
  if (read.code != QVError::NO_ERROR) read.names.clear();
  return read;
}

int QVContactManager::readContactsAnswer(const std::string& answer,
                                         const std::string& storedVersion,
                                         ContactsAnswer& read) {
  rapidjson::Document document;
  const rapidjson::Value* data = QVMucJson::answerData(document, answer);
  std::string version;
  // The roster's presence is checked here but its type only further down. With "7" stored, an
  // answer of version "7" whose roster is no array still gives 0, while version "8" with the same
  // roster gives 303.
  if (!data || !data->IsObject() || !QVMucJson::member(*data, kRosterKey) ||
      !QVMucJson::takeString(*data, kVersionKey, version)) {
    return QVError::SERVER_UNKNOWN_ERROR;
  }
  // The same version again: the list has not changed since the one stored.
  if (!version.empty() && version == storedVersion) {
    read.version = std::move(version);
    return QVError::NO_ERROR;
  }
  const rapidjson::Value* roster = QVMucJson::array(*data, kRosterKey);
  if (!roster) return QVError::SERVER_UNKNOWN_ERROR;
  read.version = std::move(version);
  // Counted before empty and repeated names are dropped, so it can exceed the number of names; it
  // serves the timing report only.
  read.rosterSize = static_cast<int>(roster->Size());
  read.names = namesOf(*roster);
  return QVError::NO_ERROR;
}

// On 303 the caller's names are left as they were; an empty array is a valid answer and gives an
// empty list.
int QVContactManager::readBlockListAnswer(const std::string& answer,
                                          std::vector<std::string>& names) {
  rapidjson::Document document;
  const rapidjson::Value* data = QVMucJson::answerData(document, answer);
  if (!data || !data->IsArray()) return QVError::SERVER_UNKNOWN_ERROR;
  names = namesOf(*data);
  return QVError::NO_ERROR;
}

std::vector<std::string> QVContactManager::getContactsFromServer(QVError& error) {
  mainLog()->getDebugLogStream() << "getContactsFromServer()";
  error.setErrorCode(QVError::NO_ERROR, "");
  if (!handleError(error)) return {};
  // Taken before the request and kept, because the version sent and the version the answer is
  // compared with must be the same one.
  const std::string oldVersion = mDatabase->getRosterVersion();
  ContactsAnswer contacts;
  QVTimeTag timeTag;
  timeTag.start();
  const ListRead read = fetchList(
      "getContactsFromServer", "/rosters/?version=" + QVDNSManager::url_encode(oldVersion), true,
      [&](const std::string& answer, ListRead& result) {
        const int code = readContactsAnswer(answer, oldVersion, contacts);
        // The names move into the result; the version and roster size stay in contacts for the
        // steps after the read.
        if (code == QVError::NO_ERROR) result.names = std::move(contacts.names);
        return code;
      });
  // A read cut short by a change of user returns before the timing report and before anything is
  // stored, so the new user's database and memory stay untouched.
  if (read.userChanged) {
    error.setErrorCode(read.code, read.description);
    return {};
  }
  timeTag.stop();
  // Failed reads are reported too, with a size of 0 since no roster was read.
  QVCollector::collectRetrieveContactsFromServerTime(timeTag, contacts.rosterSize);
  error.setErrorCode(read.code, read.description);
  if (read.code != QVError::NO_ERROR) return {};
  // With "7" stored and "7" answered no names were read, so the list already held is returned and
  // nothing is written. Version "8" with an empty roster goes on instead and empties the stored
  // list.
  if (read.names.empty() && contacts.version == oldVersion) return allContacts(error);
  // Memory keeps what the file keeps, and the version is stored only with the list it
  // belongs to, so that a list that could not be stored is read again next time.
  if (!storedList("getContactsFromServer", mDatabase->replaceContacts(read.names), error)) {
    return {};
  }
  if (contacts.version != oldVersion) mDatabase->saveRosterVersion(contacts.version);
  // Comes after the database write, so a failed write leaves memory alone. The list then counts as
  // loaded, and allContacts answers from it.
  return loadList(mContacts, mContactsLoaded, read.names);
}

bool QVContactManager::storedList(const std::string& operation, bool stored, QVError& error) {
  if (stored) return true;
  mainLog()->getErrorLogStream() << operation << ": the list could not be stored";
  error.setErrorCode(QVError::DATABASE_OPERATION_FAILED, "");
  return false;
}

// No version is sent, so each successful read replaces the whole block list; an empty array clears
// both the table and memory.
std::vector<std::string> QVContactManager::getBlackListFromServer(QVError& error) {
  mainLog()->getDebugLogStream() << "getBlackListFromServer()";
  error.setErrorCode(QVError::NO_ERROR, "");
  if (!handleError(error)) return {};
  const ListRead read = fetchList("getBlackListFromServer", "/blocks/users", false,
                                  [](const std::string& answer, ListRead& result) {
                                    return readBlockListAnswer(answer, result.names);
                                  });
  error.setErrorCode(read.code, read.description);
  if (read.code != QVError::NO_ERROR) return {};
  // One replacement: the table never holds an empty or a partial list in between.
  if (!storedList("getBlackListFromServer",
                  mDatabase->saveBlackList(QVVector<std::string>(read.names)), error)) {
    return {};
  }
  return loadList(mBlackList, mBlackListLoaded, read.names);
}

}  // namespace quorvex
