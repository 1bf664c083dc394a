/*
 * Turns a message body into one line of text and resets its local fields. Both functions switch on
 * body.type() to choose the cast, so the type must agree with the body's real class. The file
 * kinds share describeFile and then append what is their own. After forgetLocalFields, two bodies
 * that differ only in local paths and download statuses give the same line.
 */
#include "BodyDescription.h"

#include <sstream>

#include "QVCmdMessageBody.h"
#include "QVCustomMessageBody.h"
#include "QVImageMessageBody.h"
#include "QVLocationMessageBody.h"
#include "QVTextMessageBody.h"
#include "QVVideoMessageBody.h"
#include "QVVoiceMessageBody.h"

namespace quorvex {
namespace test {

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Keeps the list's order and closes each pair with a semicolon: (a, 1) and (b, 2) give [a=1;b=2;],
// an empty list gives []. Two lists with the same pairs in another order therefore compare as
// different.
void describePairs(std::ostream& out, const Pairs& pairs) {
  out << "[";
  for (const auto& pair : pairs) out << pair.first << "=" << pair.second << ";";
  out << "]";
}

void describeFile(std::ostream& out, const QVFileMessageBody& file) {
  out << " name=" << file.displayName() << " local=" << file.localPath()
      << " remote=" << file.remotePath() << " secret=" << file.secretKey()
      << " length=" << file.fileLength() << " status=" << file.downloadStatus();
}

// Holds only what an image adds to the file fields; describe writes those first through
// describeFile.
void describeImage(std::ostream& out, const QVImageMessageBody& image) {
  out << " size=" << image.size().width << "x" << image.size().height
      << " thumbName=" << image.thumbnailDisplayName()
      << " thumbLocal=" << image.thumbnailLocalPath()
      << " thumbRemote=" << image.thumbnailRemotePath()
      << " thumbSecret=" << image.thumbnailSecretKey()
      << " thumbSize=" << image.thumbnailSize().width << "x" << image.thumbnailSize().height
      << " thumbLength=" << image.thumbnailFileLength()
      << " thumbStatus=" << image.thumbnailDownloadStatus();
}

void describeVideo(std::ostream& out, const QVVideoMessageBody& video) {
  out << " size=" << video.size().width << "x" << video.size().height
      << " duration=" << video.duration() << " thumbLocal=" << video.thumbnailLocalPath()
      << " thumbRemote=" << video.thumbnailRemotePath()
      << " thumbSecret=" << video.thumbnailSecretKey()
      << " thumbStatus=" << video.thumbnailDownloadStatus();
}

}  // namespace

std::string describe(const QVMessageBody& body) {
  std::ostringstream out;
  out << "type=" << body.type();
  // A type without a case here leaves a line with nothing but its type entry.
  switch (body.type()) {
    case QVMessageBody::TEXT:
      out << " text=" << body.cast<QVTextMessageBody>()->text();
      break;
    case QVMessageBody::LOCATION: {
      const auto* location = body.cast<QVLocationMessageBody>();
      out << " lat=" << location->latitude() << " lng=" << location->longitude()
          << " addr=" << location->address();
      break;
    }
    case QVMessageBody::COMMAND: {
      const auto* command = body.cast<QVCmdMessageBody>();
      out << " action=" << command->action() << " onlineOnly=" << command->isDeliverOnlineOnly()
          << " params=";
      describePairs(out, command->params());
      break;
    }
    case QVMessageBody::CUSTOM: {
      const auto* custom = body.cast<QVCustomMessageBody>();
      out << " event=" << custom->event() << " exts=";
      describePairs(out, custom->exts());
      break;
    }
    case QVMessageBody::FILE:
      describeFile(out, *body.cast<QVFileMessageBody>());
      break;
    case QVMessageBody::VOICE:
      // The body is read twice, as a file for the shared fields and then as a voice body for the
      // duration.
      describeFile(out, *body.cast<QVFileMessageBody>());
      out << " duration=" << body.cast<QVVoiceMessageBody>()->duration();
      break;
    case QVMessageBody::IMAGE:
      describeFile(out, *body.cast<QVFileMessageBody>());
      describeImage(out, *body.cast<QVImageMessageBody>());
      break;
    case QVMessageBody::VIDEO:
      describeFile(out, *body.cast<QVFileMessageBody>());
      describeVideo(out, *body.cast<QVVideoMessageBody>());
      break;
  }
  return out.str();
}

void forgetLocalFields(QVMessageBody& body) {
  switch (body.type()) {
    case QVMessageBody::IMAGE: {
      auto* image = body.cast<QVImageMessageBody>();
      image->setThumbnailLocalPath("");
      image->setThumbnailDownloadStatus(QVFileMessageBody::PENDING);
      break;
    }
    case QVMessageBody::VIDEO: {
      auto* video = body.cast<QVVideoMessageBody>();
      video->setThumbnailLocalPath("");
      video->setThumbnailDownloadStatus(QVFileMessageBody::PENDING);
      break;
    }
    // These have no thumbnail, but break still leads to the file fields after the switch. The
    // default returns instead, because text, location, command and custom bodies must not reach
    // the cast to QVFileMessageBody.
    case QVMessageBody::FILE:
    case QVMessageBody::VOICE:
      break;
    default:
      return;
  }
  auto* file = body.cast<QVFileMessageBody>();
  file->setLocalPath("");
  file->setDownloadStatus(QVFileMessageBody::PENDING);
}

}  // namespace test
}  // namespace quorvex
