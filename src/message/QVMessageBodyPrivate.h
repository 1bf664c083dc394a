// The codec of one body: writes the body's fields as members of a JSON object and reads
// them back. Each body kind has a codec class of its own, and every body owns exactly one,
// of its own kind; what each kind writes and reads, key by key, is in that codec's source.
//
// encode writes the members, "type" first, into the object the writer has open (the caller
// opens and closes it); includeLocalFields also asks for the local paths and download
// statuses of the file-bearing kinds. decode takes over the members it knows from the text
// of one body object; text that does not parse, or is not an object, changes nothing.
// Members of the wrong type are ignored as if absent.
//
// Ownership: created and deleted by the body it points back to; never outlives it.
// Thread safety: encode and decode hold the body's lock for their whole run, so a body is
// written as one consistent state and a read is seen whole; callable from any thread.
#ifndef QUORVEX_QVMESSAGEBODYPRIVATE_H
#define QUORVEX_QVMESSAGEBODYPRIVATE_H

#include <mutex>
#include <string>

#include "QVJsonMemberReader.h"
#include "QVJsonMemberWriter.h"

namespace quorvex {

class QVMessageBody;

class QVMessageBodyPrivate {
 public:
  explicit QVMessageBodyPrivate(QVMessageBody* body);
  virtual ~QVMessageBodyPrivate();
  QVMessageBodyPrivate(const QVMessageBodyPrivate&) = delete;
  QVMessageBodyPrivate& operator=(const QVMessageBodyPrivate&) = delete;

  void encode(QVJsonMemberWriter::Writer& writer, bool includeLocalFields);
  void decode(std::string jsonText);
  // decode for an object already parsed: the encoder hands over the elements of "bodies".
  void decodeMembers(const rapidjson::Value& object);

 private:
  virtual void writeMembers(QVJsonMemberWriter::Writer& writer, bool includeLocalFields) = 0;
  virtual void readMembers(const rapidjson::Value& object) = 0;

  QVMessageBody* const mBody;
};

}  // namespace quorvex

#endif  // QUORVEX_QVMESSAGEBODYPRIVATE_H
