// An error value: a code from one fixed vocabulary and a human-readable description.
//
// Operations return a shared pointer to a QVError or fill one passed by reference; code 0
// means success. A QVError carries no lock: one thread fills it, then hands it on.
// The code table behind it is built during static initialisation and only read afterwards.
#ifndef QUORVEX_QVERROR_H
#define QUORVEX_QVERROR_H

#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "QVBaseObject.h"

namespace quorvex {

class QVError : private QVBaseObject {
 public:
  enum QVErrorCode {
    NO_ERROR = 0,
    GENERAL_ERROR = 1,
    NETWORK_NOT_AVAILABLE = 2,
    DATABASE_OPERATION_FAILED = 3,
    SERVICE_LIMIT_EXCEEDED = 4,
    SERVICE_NEEDS_CHARGE = 5,
    APPKEY_INVALID = 100,
    USERNAME_ILLEGAL = 101,
    PASSWORD_ILLEGAL = 102,
    URL_INVALID = 103,
    TOKEN_ILLEGAL = 104,
    USERNAME_TOO_LONG = 105,  // no table message: always given a description of its own
    CHANNEL_ID_MISSING = 107,  // no table message: a conversation channel without its id
    SAME_USER_ALREADY_LOGGED_IN = 200,
    USER_NOT_LOGGED_IN = 201,
    USERNAME_OR_PASSWORD_WRONG = 202,
    USER_ALREADY_EXISTS = 203,
    USER_DOES_NOT_EXIST = 204,
    ILLEGAL_ARGUMENT = 205,
    USER_LOGGED_INTO_ANOTHER_DEVICE = 206,
    USER_REMOVED_FROM_SERVER = 207,
    REGISTRATION_FAILED = 208,
    PUSH_CONFIGURATION_UPDATE_FAILED = 209,
    USER_NO_PERMISSION = 210,
    BIND_DEVICE_TOKEN_FAILED = 211,
    UNBIND_DEVICE_TOKEN_FAILED = 212,
    USER_LOGIN_ANOTHER_DEVICE = 213,
    USER_LOGIN_TOO_MANY_DEVICES = 214,
    USER_MUTED = 215,
    USER_PASSWORD_CHANGED = 216,
    USER_KICKED_BY_OTHER_DEVICE = 217,
    ANOTHER_USER_ALREADY_LOGGED_IN = 218,
    SERVER_NOT_REACHABLE = 300,
    SERVER_RESPONSE_TIMEOUT = 301,
    SERVER_BUSY = 302,
    SERVER_UNKNOWN_ERROR = 303,
    SERVER_CONFIGS_UNAVAILABLE = 304,
    SERVING_DISABLED = 305,
    SERVER_DECRYPTION_FAILED = 306,
    FILE_NOT_FOUND = 400,
    FILE_INVALID = 401,
    FILE_UPLOAD_FAILED = 402,
    FILE_DOWNLOAD_FAILED = 403,
    FILE_DELETE_FAILED = 404,
    FILE_TOO_LARGE = 405,
    FILE_CONTENT_IMPROPER = 406,  // no table message: the file server's answer describes it
    MESSAGE_INVALID = 500,
    MESSAGE_ILLEGAL_CONTENT = 501,
    MESSAGE_RECALL_TIME_LIMIT = 504,
    SERVICE_NOT_ENABLED = 505,
    MESSAGE_EXPIRED = 506,  // no table message
    NOT_IN_WHITE_LIST = 507,
    MESSAGE_BLOCKED_BY_EXTERNAL_LOGIC = 508,
    GROUP_ID_INVALID = 600,
    GROUP_ALREADY_JOINED = 601,
    GROUP_NOT_JOINED = 602,
    GROUP_NO_PERMISSION = 603,
    GROUP_CAPACITY_REACHED = 604,
    OBJECT_DOES_NOT_EXIST = 605,
    CHATROOM_ID_INVALID = 700,
    CHATROOM_ALREADY_JOINED = 701,
    CHATROOM_NOT_JOINED = 702,
    CHATROOM_NO_PERMISSION = 703,
    CHATROOM_CAPACITY_REACHED = 704,
    CHATROOM_DOES_NOT_EXIST = 705,
    CALL_ID_INVALID = 800,
    CALL_IN_PROGRESS = 801,
    CALL_REMOTE_OFFLINE = 802,
    CALL_CONNECTION_FAILED = 803,
    CALL_CAMERA_INDEX_INVALID = 804,
    CALL_CANCELLED = 805,
    CALL_PERMISSION_DENIED = 806,
    CALL_NOT_JOINED = 807,
    CALL_JOIN_FAILED = 808,
    CALL_CREATE_FAILED = 809,
    CALL_UNSUBSCRIBE_FAILED = 810,
    CALL_CONFERENCE_ROOM_NOT_EXIST = 816,
    CALL_SPEAKERS_FULL = 823,
    USERINFO_USERS_EXCEEDED = 900,
    USERINFO_DATA_LENGTH_EXCEEDED = 901,
  };

  // An empty description takes the code's message from the table (empty for a code the
  // table lacks). Negative codes are stored unchanged.
  explicit QVError(int code = NO_ERROR, const std::string& description = "");

  // A negative code changes nothing; otherwise as the constructor.
  void setErrorCode(int code, const std::string& description = "");

  // True only for a non-null error whose code is 0.
  static bool isNoError(const std::shared_ptr<QVError>& error);

  // The read-only code table.
  static const std::map<int, std::string>& codeTable();

  int mErrorCode;
  std::string mDescription;

 private:
  static std::string messageForCode(int code);
};

// Log lines write an error code as its number.
inline std::ostream& operator<<(std::ostream& out, QVError::QVErrorCode code) {
  return out << static_cast<int>(code);
}

}  // namespace quorvex

#endif  // QUORVEX_QVERROR_H
