// The small enumerations that travel through the whole protocol layer and out of it to the
// session manager and the contact manager. Their numbers are fixed: the session manager maps
// ConnectionError values to error codes, and RosterOperation and EncryptType mirror the wire
// enumerations number for number.
#ifndef QUORVEX_PROTOCOL_PROTOCOLENUMS_H
#define QUORVEX_PROTOCOL_PROTOCOLENUMS_H

namespace quorvex {
namespace protocol {

// Why a connect, one receive step or the connection itself ended.
enum ConnectionError : int {
  ConnOk = 0,                         // a connect or one receive step succeeded
  ConnNetworkIssue = 1,               // a socket read or write failed; an unusable frame
  ConnReserved2 = 2,                  // never produced
  ConnStreamClosed = 3,               // the server closed the stream
  ConnRefused = 4,                    // refused, or failed for a reason not listed here
  ConnHostNotFound = 5,               // the server name resolved to no usable address
  ConnTimeout = 6,                    // the connect did not complete in time
  ConnReserved7 = 7,                  // never produced
  ConnReserved8 = 8,                  // never produced
  ConnReserved9 = 9,                  // never produced
  ConnReserved10 = 10,                // never produced
  ConnAuthenticationFailed = 11,      // user name with password or token refused
  ConnUserRemoved = 12,               // the user was removed
  ConnUserLoginAnotherDevice = 13,    // the user logged in on another device
  ConnClosedByClient = 14,            // this system closed the connection itself
  ConnNoConnection = 15,              // asked of a connection that is not open
  ConnUserBindAnotherDevice = 16,     // provision status 11
  ConnUserForbidden = 17,             // provision status 12
  ConnUserLoginTooManyDevices = 18,   // provision status 13
  ConnUserPasswordChanged = 19,       // the password was changed
  ConnUserKickedByOtherDevice = 20,   // another device of the user removed this one
  ConnTransferEncryptionFailure = 21  // payload encryption could not be agreed or undone
};

// Severity of a protocol log line. A handler registered at level L receives L and above.
enum LogLevel : int {
  LogLevelDebug = 0,
  LogLevelWarning = 1,
  LogLevelError = 2
};

// The component that wrote a log line; used as a bit mask when registering a handler.
enum LogArea : int {
  LogAreaClient = 1,      // the chat client and the frame parser
  LogAreaConnection = 2   // the TCP connection
};

// Contact operations, numbered as the wire roster operation. A received body without an
// operation is passed on as -1.
enum RosterOperation : int {
  GET_ROSTER = 0,
  GET_BLACKLIST = 1,
  ADD = 2,
  REMOVE = 3,
  ACCEPT = 4,
  DECLINE = 5,
  BAN = 6,
  ALLOW = 7,
  REMOTE_ACCEPT = 8,
  REMOTE_DECLINE = 9
};

// Payload encryption of the connection, numbered as the wire EncryptType. No other value is
// valid anywhere in the protocol layer.
enum EncryptType : int {
  ENCRYPT_NONE = 0,     // payloads travel in clear
  ENCRYPT_AES_128 = 1,  // under a 16-byte session key
  ENCRYPT_AES_256 = 2   // under a 32-byte session key
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_PROTOCOLENUMS_H
