/*
 * Converts single content items between the wire form and the message body classes, in both
 * directions. toBody picks a builder by the content's type, and fromBody picks a writer by the
 * body's kind and class; kinds that carry a file share readAttachment and writeAttachment. The
 * online-only mark has no place in a content item, so it passes beside it: in as a plain argument,
 * out through a reference that a command body may raise. Either direction gives null for a kind it
 * cannot convert.
 */
#include "QVWireContent.h"

#include <string>
#include <utility>
#include <vector>

#include "KeyValue.h"
#include "QVCmdMessageBody.h"
#include "QVCustomMessageBody.h"
#include "QVFileMessageBody.h"
#include "QVImageMessageBody.h"
#include "QVLocationMessageBody.h"
#include "QVTextMessageBody.h"
#include "QVVideoMessageBody.h"
#include "QVVoiceMessageBody.h"

namespace quorvex {

namespace {

using Content = protocol::MessageBodyContent;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Command parameters and custom extensions carry text pairs only: entries of other types
// are dropped.
Pairs stringPairs(const std::vector<protocol::KeyValue*>& entries) {
  // Order and repeated keys are kept, since the pairs go into a vector and not a map.
  Pairs pairs;
  for (const protocol::KeyValue* entry : entries) {
    if (entry->valueType() != protocol::KeyValue::STRING) continue;
    pairs.emplace_back(entry->key(), entry->value<std::string>());
  }
  return pairs;
}

// The part common to image, video, voice and file bodies. The local path is not among these
// fields, as it means something only on the device that holds the file.
void readAttachment(const Content& content, QVFileMessageBody& body) {
  body.setDisplayName(content.displayName());
  body.setRemotePath(content.remotePath());
  body.setSecretKey(content.secretKey());
  body.setFileLength(content.fileLength());
}

void writeAttachment(const QVFileMessageBody& body, Content& content) {
  content.setDisplayName(body.displayName());
  content.setRemotePath(body.remotePath());
  content.setSecretKey(body.secretKey());
  const long long length = body.fileLength();
  // A length the field cannot hold is left off rather than the file refused: the file
  // server takes it whole, and the receiver learns its size from the download.
  if (length >= 0 && length <= QVWireContent::kMaxWireLength) {
    // The range check above must stay in front of this cast, which would otherwise wrap a negative
    // or oversized length into a wrong one.
    content.setFileLength(static_cast<unsigned int>(length));
  }
}

std::shared_ptr<QVMessageBody> imageFrom(const Content& content) {
  auto image = std::make_shared<QVImageMessageBody>();
  readAttachment(content, *image);
  image->setSize({content.size().width, content.size().height});
  // A picture sent without a thumbnail of its own is its own thumbnail.
  const std::string& thumbnailPath = content.thumbnailRemotePath();
  // For a picture with remote path P and no thumbnail path, the thumbnail path becomes P too, so a
  // receiver finds something to fetch in either field.
  image->setThumbnailRemotePath(thumbnailPath.empty() ? content.remotePath() : thumbnailPath);
  const std::string& thumbnailSecret = content.thumbnailSecretKey();
  image->setThumbnailSecretKey(thumbnailSecret.empty() ? content.secretKey() : thumbnailSecret);
  image->setThumbnailSize({content.thumbnailSize().width, content.thumbnailSize().height});
  image->setThumbnailFileLength(content.thumbnailFileLength());
  image->setThumbnailDisplayName(content.thumbnailDisplayName());
  return image;
}

std::shared_ptr<QVMessageBody> videoFrom(const Content& content) {
  auto video = std::make_shared<QVVideoMessageBody>();
  readAttachment(content, *video);
  // A video cannot stand in for its own thumbnail, so unlike in imageFrom an empty path stays
  // empty here.
  video->setThumbnailRemotePath(content.thumbnailRemotePath());
  video->setThumbnailSecretKey(content.thumbnailSecretKey());
  video->setDuration(static_cast<int>(content.duration()));
  video->setSize({content.size().width, content.size().height});
  return video;
}

std::shared_ptr<QVMessageBody> voiceFrom(const Content& content) {
  auto voice = std::make_shared<QVVoiceMessageBody>();
  readAttachment(content, *voice);
  voice->setDuration(static_cast<int>(content.duration()));
  return voice;
}

std::shared_ptr<QVMessageBody> fileFrom(const Content& content) {
  // The kind is passed in because this class is also the base of the image, video and voice
  // bodies.
  auto file = std::make_shared<QVFileMessageBody>(QVMessageBody::FILE);
  readAttachment(content, *file);
  return file;
}

std::shared_ptr<QVMessageBody> commandFrom(const Content& content, bool onlineOnly) {
  auto command = std::make_shared<QVCmdMessageBody>(content.action());
  command->setParams(stringPairs(content.commandParams()));
  // The flag comes from the route of the whole message, as the content item does not hold it.
  command->deliverOnlineOnly(onlineOnly);
  return command;
}

std::shared_ptr<QVMessageBody> customFrom(const Content& content) {
  auto custom = std::make_shared<QVCustomMessageBody>(content.event());
  custom->setExts(stringPairs(content.customExts()));
  return custom;
}

// The thumbnail's remote path and secret are not written; imageFrom on the receiving side then
// falls back to those of the picture.
void writeImage(const QVImageMessageBody& image, Content& content) {
  writeAttachment(image, content);
  content.setSize({image.size().width, image.size().height});
  content.setThumbnailSize({image.thumbnailSize().width, image.thumbnailSize().height});
  content.setThumbnailDisplayName(image.thumbnailDisplayName());
}

void writeVideo(const QVVideoMessageBody& video, Content& content) {
  writeAttachment(video, content);
  // The thumbnail was uploaded as a file of its own, so its path and secret must travel beside the
  // video's.
  content.setThumbnailRemotePath(video.thumbnailRemotePath());
  content.setThumbnailSecretKey(video.thumbnailSecretKey());
  content.setDuration(static_cast<unsigned int>(video.duration()));
  content.setSize({video.size().width, video.size().height});
}

void writeVoice(const QVVoiceMessageBody& voice, Content& content) {
  writeAttachment(voice, content);
  content.setDuration(static_cast<unsigned int>(voice.duration()));
}

void writeLocation(const QVLocationMessageBody& location, Content& content) {
  content.setLatitude(location.latitude());
  content.setLongitude(location.longitude());
  content.setAddress(location.address());
}

void writeCommand(const QVCmdMessageBody& command, Content& content, bool& onlineOnly) {
  content.setAction(command.action());
  for (const auto& param : command.params()) {
    // The new entry is handed over to the content. Built from two strings it has a text value, the
    // one type stringPairs lets through on the other side.
    content.addCommandParam(new protocol::KeyValue(param.first, param.second));
  }
  // Raised but never cleared, so that a later command without the mark does not undo an earlier
  // one in the same message.
  if (command.isDeliverOnlineOnly()) onlineOnly = true;
}

void writeCustom(const QVCustomMessageBody& custom, Content& content) {
  content.setEvent(custom.event());
  for (const auto& ext : custom.exts()) {
    content.addCustomExt(new protocol::KeyValue(ext.first, ext.second));
  }
}

// The body as the class of `kind`, when it is of that kind and that class.
template <class Body>
const Body* as(const QVMessageBody& body, QVMessageBody::QVMessageBodyType kind) {
  // Both tests are needed. The cast alone would take an image for a plain file, since its class
  // derives from QVFileMessageBody, and the kind alone says nothing sure about the class.
  return body.type() == kind ? dynamic_cast<const Body*>(&body) : nullptr;
}

}  // namespace

// Gives a new body for a content item, or null for a type not listed. Only a command looks at
// onlineOnly.
std::shared_ptr<QVMessageBody> QVWireContent::toBody(const Content& content, bool onlineOnly) {
  switch (content.type()) {
    case Content::TEXT:
      return std::make_shared<QVTextMessageBody>(content.text());
    case Content::IMAGE:
      return imageFrom(content);
    case Content::VIDEO:
      return videoFrom(content);
    case Content::LOCATION:
      return std::make_shared<QVLocationMessageBody>(content.latitude(), content.longitude(),
                                                     content.address());
    case Content::VOICE:
      return voiceFrom(content);
    case Content::FILE:
      return fileFrom(content);
    case Content::COMMAND:
      return commandFrom(content, onlineOnly);
    case Content::CUSTOM:
      return customFrom(content);
    default:
      return nullptr;
  }
}

// Gives a new content item that the caller owns, or null when the kind is out of range or does not
// match the body's class. onlineOnly is set to true by an online-only command and otherwise left
// as it was, so the caller must start it at false.
Content* QVWireContent::fromBody(const QVMessageBody& body, bool& onlineOnly) {
  const int type = body.type();
  if (type < QVMessageBody::TEXT || type > QVMessageBody::CUSTOM) return nullptr;
  // The cast relies on the body kinds and the wire content types having the same numbers; the
  // range check before it keeps out values beyond them. The unique_ptr frees the item when no
  // branch below matches.
  auto content = std::make_unique<Content>(static_cast<Content::ContentType>(type));
  // A body whose class is not the one its kind names (only an embedder can make one)
  // carries nothing.
  if (const auto* text = as<QVTextMessageBody>(body, QVMessageBody::TEXT)) {
    content->setText(text->text());
  } else if (const auto* image = as<QVImageMessageBody>(body, QVMessageBody::IMAGE)) {
    writeImage(*image, *content);
  } else if (const auto* video = as<QVVideoMessageBody>(body, QVMessageBody::VIDEO)) {
    writeVideo(*video, *content);
  } else if (const auto* location = as<QVLocationMessageBody>(body, QVMessageBody::LOCATION)) {
    writeLocation(*location, *content);
  } else if (const auto* voice = as<QVVoiceMessageBody>(body, QVMessageBody::VOICE)) {
    writeVoice(*voice, *content);
  } else if (const auto* file = as<QVFileMessageBody>(body, QVMessageBody::FILE)) {
    writeAttachment(*file, *content);
  } else if (const auto* command = as<QVCmdMessageBody>(body, QVMessageBody::COMMAND)) {
    writeCommand(*command, *content, onlineOnly);
  } else if (const auto* custom = as<QVCustomMessageBody>(body, QVMessageBody::CUSTOM)) {
    writeCustom(*custom, *content);
  } else {
    return nullptr;
  }
  return content.release();
}

}  // namespace quorvex
