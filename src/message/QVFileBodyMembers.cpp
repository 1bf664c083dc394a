/*
 * Moves the attachment fields between a file body and its JSON members, on behalf of the codecs.
 * Both directions go through the body's getters and setters, so no field is touched directly.
 * Writing emits members in call order, while reading looks each one up by key and leaves the
 * body's field as it was when the read fails.
 */
#include "QVFileBodyMembers.h"

#include "QVMessageJsonKeys.h"

namespace quorvex {

using MemberReader = QVJsonMemberReader;
using MemberWriter = QVJsonMemberWriter;

void QVFileBodyMembers::writeRemote(MemberWriter::Writer& writer, const QVFileMessageBody& body) {
  MemberWriter::string(writer, MSG_KEY_URL, body.remotePath());
  MemberWriter::string(writer, MSG_KEY_FILENAME, body.displayName());
  // Fetched once, so the value tested for emptiness is the value written.
  const std::string secret = body.secretKey();
  if (!secret.empty()) MemberWriter::string(writer, MSG_KEY_SECRET, secret);
}

void QVFileBodyMembers::writeLengthAndLocal(MemberWriter::Writer& writer,
                                            const QVFileMessageBody& body,
                                            bool includeLocalFields) {
  MemberWriter::int64(writer, MSG_KEY_FILE_LENGTH, body.fileLength());
  writeLocal(writer, includeLocalFields, MSG_KEY_LOCAL_PATH, body.localPath(),
             MSG_KEY_ATTACHMENT_DOWNLOAD_STATUS, body.downloadStatus());
}

void QVFileBodyMembers::writeLocal(MemberWriter::Writer& writer, bool includeLocalFields,
                                   const std::string& pathKey, const std::string& path,
                                   const std::string& statusKey, Status status) {
  // Path and status go out together or not at all, so stored JSON holds no status without its
  // path.
  if (!includeLocalFields) return;
  MemberWriter::string(writer, pathKey, path);
  MemberWriter::int32(writer, statusKey, static_cast<int>(status));
}

void QVFileBodyMembers::read(const rapidjson::Value& object, QVFileMessageBody& body) {
  // Shared by the string reads below; its content counts only right after a read that returned
  // true.
  std::string text;
  if (MemberReader::readString(object, MSG_KEY_FILENAME, text)) body.setDisplayName(text);
  if (MemberReader::readString(object, MSG_KEY_URL, text)) body.setRemotePath(text);
  long long length = 0;
  if (MemberReader::readInt64(object, MSG_KEY_FILE_LENGTH, length)) body.setFileLength(length);
  if (MemberReader::readString(object, MSG_KEY_SECRET, text)) body.setSecretKey(text);
  if (MemberReader::readString(object, MSG_KEY_LOCAL_PATH, text)) body.setLocalPath(text);
  Status status = QVFileMessageBody::PENDING;
  if (readStatus(object, MSG_KEY_ATTACHMENT_DOWNLOAD_STATUS, status)) {
    body.setDownloadStatus(status);
  }
}

bool QVFileBodyMembers::readStatus(const rapidjson::Value& object, const std::string& key,
                                   Status& out) {
  int status = 0;
  if (!MemberReader::readInt32(object, key, status)) return false;
  // No range check: the enum's underlying type is int32_t, so 7 is kept as 7 although no
  // enumerator has that value.
  out = static_cast<Status>(status);
  return true;
}

}  // namespace quorvex
