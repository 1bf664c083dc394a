// QVMucManager: the specification of one group or chat room, with its owner and admins.
#include <mutex>

#include "QVConstants.h"
#include "QVMucJson.h"
#include "QVMucManager.h"
#include "QVMucPrivate.h"

namespace quorvex {

void QVMucManager::fetchMucSpecification(QVMucPrivate* muc, QVError& error) {
  Request request;
  request.operation = "fetchMucSpecification";
  if (!startMucPath(muc, request, error)) return;
  performRequest(request,
                 {"processFetchOwnerAndAdminResponse",
                  [&](const std::string& answer) {
                    return processFetchOwnerAndAdminResponse(muc, answer);
                  }},
                 error);
}

int QVMucManager::processFetchOwnerAndAdminResponse(QVMucPrivate* muc,
                                                    const std::string& answer) {
  rapidjson::Document document;
  const rapidjson::Value* data = QVMucJson::answerData(document, answer);
  if (!data || !data->IsArray() || data->Empty()) return QVError::SERVER_UNKNOWN_ERROR;
  const rapidjson::Value& record = (*data)[0];
  if (!updateFromJsonObject(muc, record)) return QVError::SERVER_UNKNOWN_ERROR;
  const rapidjson::Value* roles = QVMucJson::array(record, KEY_ROLES);
  muc->setAdmins(roles ? adminsFromRoles(*roles) : std::vector<std::string>());
  // The other fields stay refreshed; an answer without roles is still not a whole one.
  return roles ? QVError::NO_ERROR : QVError::SERVER_UNKNOWN_ERROR;
}

}  // namespace quorvex
