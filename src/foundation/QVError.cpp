/*
 * Pairs an error code with a readable description, taking the text from a built-in table when the
 * caller gives none. The constructor and setErrorCode() both follow that rule through
 * messageForCode(), which is the one place here that searches the table. The table is shared by
 * all threads and only read after it is built, so lookups need no lock; the error objects
 * themselves have none either, so changing one that other threads can see needs outside
 * synchronisation.
 */
#include "QVError.h"

namespace quorvex {

// A new code needs an entry here, or its errors get an empty description unless the caller
// supplies one. Two entries with the same numeric value would not be reported: the map keeps a
// single one. The texts are not unique, though: the user, group and chat room permission codes
// share one sentence, so callers must tell errors apart by code, not by description.
const std::map<int, std::string>& QVError::codeTable() {
  // Built on first use (thread-safe), never changed and never destroyed: threads that live
  // until the process ends (the usage reporter's queue, the logs) may still make errors
  // while the static objects are destroyed at exit.
  static const std::map<int, std::string>* const table = new std::map<int, std::string>{
      {NO_ERROR, "No error"},
      {GENERAL_ERROR, "General error"},
      {NETWORK_NOT_AVAILABLE, "Network isn't avaliable"},
      {DATABASE_OPERATION_FAILED, "Database operation failed"},
      {SERVICE_LIMIT_EXCEEDED, "Exceed service limit"},
      {SERVICE_NEEDS_CHARGE, "Need charge for service"},
      {APPKEY_INVALID, "Appkey is invalid"},
      {USERNAME_ILLEGAL, "Username is illegal"},
      {PASSWORD_ILLEGAL, "Password is illegal"},
      {URL_INVALID, "URL is invalid"},
      {TOKEN_ILLEGAL, "Token is illegal"},
      {SAME_USER_ALREADY_LOGGED_IN, "Same User is already login"},
      {USER_NOT_LOGGED_IN, "User is not login"},
      {USERNAME_OR_PASSWORD_WRONG, "Username or password is wrong"},
      {USER_ALREADY_EXISTS, "User already exist"},
      {USER_DOES_NOT_EXIST, "User dosn't exist"},
      {ILLEGAL_ARGUMENT, "Illegal argument"},
      {USER_LOGGED_INTO_ANOTHER_DEVICE, "User logged into another device"},
      {USER_REMOVED_FROM_SERVER, "User was removed from server"},
      {REGISTRATION_FAILED, "Registration failed."},
      {PUSH_CONFIGURATION_UPDATE_FAILED, "Update push configuration failed"},
      {USER_NO_PERMISSION, "User has no permission for this operation"},
      {BIND_DEVICE_TOKEN_FAILED, "Bind device token failed"},
      {UNBIND_DEVICE_TOKEN_FAILED, "Unbind device token failed"},
      {USER_LOGIN_ANOTHER_DEVICE, "User login another device"},
      {USER_LOGIN_TOO_MANY_DEVICES, "User login on too many devices"},
      {USER_MUTED, "User muted"},
      {USER_PASSWORD_CHANGED, "User has changed the password"},
      {USER_KICKED_BY_OTHER_DEVICE, "User was kicked by other device"},
      {ANOTHER_USER_ALREADY_LOGGED_IN, "Another User is already login"},
      {SERVER_NOT_REACHABLE, "Server is not reachable"},
      {SERVER_RESPONSE_TIMEOUT, "Server response timeout"},
      {SERVER_BUSY, "Server is busy"},
      {SERVER_UNKNOWN_ERROR, "Unknown server error"},
      {SERVER_CONFIGS_UNAVAILABLE, "Can't get server configs"},
      {SERVING_DISABLED, "Serving is disabled"},
      {SERVER_DECRYPTION_FAILED, "Server transfer decryption failed"},
      {FILE_NOT_FOUND, "File is not found."},
      {FILE_INVALID, "File is invalid"},
      {FILE_UPLOAD_FAILED, "File uploading failure"},
      {FILE_DOWNLOAD_FAILED, "File downloading failure"},
      {FILE_DELETE_FAILED, "Delete File failure"},
      {FILE_TOO_LARGE, "File too large"},
      {MESSAGE_INVALID, "Message is invalid"},
      {MESSAGE_ILLEGAL_CONTENT, "Message includes illegal content"},
      {MESSAGE_RECALL_TIME_LIMIT, "Send recall for message over the time limit"},
      {SERVICE_NOT_ENABLED, "Service is not enabled"},
      {NOT_IN_WHITE_LIST, "Not in group or chatroom white list"},
      {MESSAGE_BLOCKED_BY_EXTERNAL_LOGIC, "Message blocked by external logic"},
      {GROUP_ID_INVALID, "Group id is invalid"},
      {GROUP_ALREADY_JOINED, "User already joined the group"},
      {GROUP_NOT_JOINED, "User has not joined the group"},
      {GROUP_NO_PERMISSION, "User has no permission for this operation"},
      {GROUP_CAPACITY_REACHED, "Reach the max group capacity"},
      {OBJECT_DOES_NOT_EXIST, "Object does not exist"},
      {CHATROOM_ID_INVALID, "Chat room id is invalid"},
      {CHATROOM_ALREADY_JOINED, "User already joined the chat room"},
      {CHATROOM_NOT_JOINED, "User has not joined the chat room"},
      {CHATROOM_NO_PERMISSION, "User has no permission for this operation"},
      {CHATROOM_CAPACITY_REACHED, "Reach the max chat room capacity"},
      {CHATROOM_DOES_NOT_EXIST, "Chat room does not exist"},
      {CALL_ID_INVALID, "Call id is invalid"},
      {CALL_IN_PROGRESS, "Calling in progress"},
      {CALL_REMOTE_OFFLINE, "Remote user is offline"},
      {CALL_CONNECTION_FAILED, "Establish connection failed"},
      {CALL_CAMERA_INDEX_INVALID, "Invalid camera index"},
      {CALL_CANCELLED, "Call cancel operation"},
      {CALL_PERMISSION_DENIED, "Call permission denied"},
      {CALL_NOT_JOINED, "Call not joined"},
      {CALL_JOIN_FAILED, "Call join failed"},
      {CALL_CREATE_FAILED, "Call create failed"},
      {CALL_UNSUBSCRIBE_FAILED, "Call unsub failed"},
      {CALL_CONFERENCE_ROOM_NOT_EXIST, "conference room not exist"},
      {CALL_SPEAKERS_FULL, "Call speakers is full"},
      {USERINFO_USERS_EXCEEDED, "Userinfo users exceed"},
      {USERINFO_DATA_LENGTH_EXCEEDED, "userinfo datalength exceed"},
  };
  return *table;
}

std::string QVError::messageForCode(int code) {
  const auto& table = codeTable();
  // find() leaves the table untouched when a code is missing, which both its constness and the
  // lock-free sharing between threads rely on. An unknown code gives an empty string, not a
  // general error text.
  auto it = table.find(code);
  return it == table.end() ? std::string() : it->second;
}

// Both members are computed from the parameters, not from each other, so the order in which the
// class declares them does not matter. With SERVER_BUSY and an empty description the text becomes
// "Server is busy"; with "try later" it stays "try later".
QVError::QVError(int code, const std::string& description)
    : mErrorCode(code), mDescription(description.empty() ? messageForCode(code) : description) {}

void QVError::setErrorCode(int code, const std::string& description) {
  // A negative code changes nothing: the earlier code and description both stay, and the caller
  // gets no sign of it. The constructor has no such check and stores the code it is given.
  if (code < 0) return;
  mErrorCode = code;
  // The description is replaced along with the code, even when the new text is empty, so a message
  // that belonged to the previous code cannot linger.
  mDescription = description.empty() ? messageForCode(code) : description;
}

// A null pointer counts as "not a success", so a false result does not prove that there is an
// error object to read; check the pointer before using it. Only the code decides: a NO_ERROR
// object with a custom description still gives true.
bool QVError::isNoError(const std::shared_ptr<QVError>& error) {
  return error && error->mErrorCode == NO_ERROR;
}

}  // namespace quorvex
