/*
 * Ties an operation to the database session it began in, so that its late results can be
 * recognised and dropped.
 */
#include "QVMucLogin.h"

#include "QVDatabase.h"
#include "QVError.h"
#include "QVLog.h"
#include "QVSessionManager.h"

namespace quorvex {

QVMucLogin::Id QVMucLogin::now(const QVDatabase& database) { return database.session(); }

bool QVMucLogin::isCurrent(const QVSessionManager& session, const QVDatabase& database,
                           Id login) {
  // The logout test stands beside the comparison, so a session number that still matches during a
  // logout does not count.
  return !session.isLogout() && database.session() == login;
}

void QVMucLogin::reportEnded(const char* operation, const std::string& mucId, QVError& error) {
  QVLog::getInstance(0)->getWarningLogStream()
      << operation << ": " << mucId << " was asked for a login that has ended, nothing is kept";
  error.setErrorCode(QVError::USER_NOT_LOGGED_IN, "");
}

}  // namespace quorvex
