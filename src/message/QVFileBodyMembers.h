// The members every file-bearing kind (file, image, voice, video) writes and reads, shared
// by their four codecs. Writing goes in two pieces because the kinds put their own members
// between them:
//   writeRemote      "url", "filename", then "secret" when the secret is not empty;
//   writeLengthAndLocal  "file_length", then, with local fields, "localPath" and
//                    "attachmentDownloadStatus".
// read takes "filename", "url", "file_length", "secret", "localPath" and
// "attachmentDownloadStatus" (a 32-bit integer stored unchanged), each when its type matches.
//
// Static, no state; called by a codec that holds its body's lock.
#ifndef QUORVEX_QVFILEBODYMEMBERS_H
#define QUORVEX_QVFILEBODYMEMBERS_H

#include <string>

#include "QVFileMessageBody.h"
#include "QVJsonMemberReader.h"
#include "QVJsonMemberWriter.h"

namespace quorvex {

class QVFileBodyMembers {
 public:
  using Status = QVFileMessageBody::QVDownloadStatus;

  static void writeRemote(QVJsonMemberWriter::Writer& writer, const QVFileMessageBody& body);
  static void writeLengthAndLocal(QVJsonMemberWriter::Writer& writer, const QVFileMessageBody& body,
                                  bool includeLocalFields);
  // A local path and its download status (the attachment's or a thumbnail's), only with
  // local fields.
  static void writeLocal(QVJsonMemberWriter::Writer& writer, bool includeLocalFields,
                         const std::string& pathKey, const std::string& path,
                         const std::string& statusKey, Status status);

  static void read(const rapidjson::Value& object, QVFileMessageBody& body);
  // A download status member: any 32-bit integer, kept as it stands.
  static bool readStatus(const rapidjson::Value& object, const std::string& key, Status& out);
};

}  // namespace quorvex

#endif  // QUORVEX_QVFILEBODYMEMBERS_H
