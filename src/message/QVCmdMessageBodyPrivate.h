// Codec of the command body: {"type":"cmd","action":action,"param":[{key:value},...]};
// "param" only when there are parameters. Reading a "param" array with at least one element
// replaces the parameters with the string-valued members of its object elements, in order.
#ifndef QUORVEX_QVCMDMESSAGEBODYPRIVATE_H
#define QUORVEX_QVCMDMESSAGEBODYPRIVATE_H

#include "QVMessageBodyPrivate.h"

namespace quorvex {

class QVCmdMessageBody;

class QVCmdMessageBodyPrivate : public QVMessageBodyPrivate {
 public:
  explicit QVCmdMessageBodyPrivate(QVCmdMessageBody* body);

 private:
  void writeMembers(QVJsonMemberWriter::Writer& writer, bool includeLocalFields) override;
  void readMembers(const rapidjson::Value& object) override;

  QVCmdMessageBody* const mCommand;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCMDMESSAGEBODYPRIVATE_H
