/*
 * Translates a command body to and from its JSON members, going through the body's public getters
 * and setters.
 */
#include "QVCmdMessageBodyPrivate.h"

#include "QVCmdMessageBody.h"
#include "QVMessageJsonKeys.h"

namespace quorvex {

QVCmdMessageBodyPrivate::QVCmdMessageBodyPrivate(QVCmdMessageBody* body)
    : QVMessageBodyPrivate(body), mCommand(body) {}

void QVCmdMessageBodyPrivate::writeMembers(QVJsonMemberWriter::Writer& writer, bool) {
  QVJsonMemberWriter::string(writer, MSG_KEY_TYPE, MSG_KIND_COMMAND);
  QVJsonMemberWriter::string(writer, MSG_KEY_ACTION, mCommand->action());
  QVJsonMemberWriter::pairs(writer, MSG_KEY_PARAM, mCommand->params());
}

// Each value is read into a local first and set only when the reader reports success, so a failed
// read leaves the body's earlier value in place.
void QVCmdMessageBodyPrivate::readMembers(const rapidjson::Value& object) {
  std::string action;
  if (QVJsonMemberReader::readString(object, MSG_KEY_ACTION, action)) mCommand->setAction(action);
  QVCmdMessageBody::Params params;
  if (QVJsonMemberReader::readPairs(object, MSG_KEY_PARAM, params)) mCommand->setParams(params);
}

}  // namespace quorvex
