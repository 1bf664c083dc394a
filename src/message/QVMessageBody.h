// The common base of a message's contents. A message holds an ordered list of bodies, each
// of one of eight kinds: text, image, video, location, voice, file, command or custom.
//
//   auto body = std::make_shared<QVTextMessageBody>("hi");
//   if (body->type() == QVMessageBody::TEXT) body->cast<QVTextMessageBody>()->text();
//
// Every body owns exactly one codec (QVMessageBodyPrivate) of its own kind, which writes the
// body's members into the message's JSON form and reads them back (QVMessageEncoder). The
// kind never changes after construction.
//
// Ownership: bodies are shared (std::shared_ptr) by messages, wire translations and script
// wrappers, and are never copied.
//
// Thread safety: every accessor of every kind may be called from any thread. Each body has
// one recursive lock, held by every getter and setter of the body and by its codec for a
// whole write or read, so a reader never sees a field half-replaced and a written body is
// one consistent state of it. Getters return copies.
#ifndef QUORVEX_QVMESSAGEBODY_H
#define QUORVEX_QVMESSAGEBODY_H

#include <cstdint>
#include <memory>

#include "QVBaseObject.h"
#include "QVFieldLock.h"

namespace quorvex {

class QVMessageBodyPrivate;

class QVMessageBody : public QVBaseObject {
 public:
  // The numbers are stored in the database, sent on the wire and handed to script.
  enum QVMessageBodyType : int32_t {
    TEXT = 0,
    IMAGE = 1,
    VIDEO = 2,
    LOCATION = 3,
    VOICE = 4,
    FILE = 5,
    COMMAND = 6,
    CUSTOM = 7,
  };

  ~QVMessageBody() override;
  QVMessageBody(const QVMessageBody&) = delete;
  QVMessageBody& operator=(const QVMessageBody&) = delete;

  QVMessageBodyType type() const { return mType; }

  // The body's codec, owned by the body; null only while a constructor is replacing it.
  QVMessageBodyPrivate* codec() const { return mCodec.get(); }

 protected:
  // Only the concrete kinds make bodies; each installs its codec with setCodec.
  explicit QVMessageBody(QVMessageBodyType type);

  // Deletes the codec the body had (that of the kind it derives from) and keeps this one.
  void setCodec(std::unique_ptr<QVMessageBodyPrivate> codec);

  // Guards every field of the body, those of the derived kinds included.
  using Lock = QVFieldLock::Guard;
  QVFieldLock mLock;

 private:
  friend class QVMessageBodyPrivate;

  const QVMessageBodyType mType;
  std::unique_ptr<QVMessageBodyPrivate> mCodec;
};

}  // namespace quorvex

#endif  // QUORVEX_QVMESSAGEBODY_H
