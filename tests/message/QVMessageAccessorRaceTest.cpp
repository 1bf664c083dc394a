// Script changes a body or the progress of a message while a queue thread reads it (the send
// queue encodes the bodies, the transfer reports progress): each accessor, one table row,
// with a writer and a reader thread. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "QVCmdMessageBody.h"
#include "QVCustomMessageBody.h"
#include "QVFileMessageBody.h"
#include "QVImageMessageBody.h"
#include "QVLocationMessageBody.h"
#include "QVMessage.h"
#include "QVTextMessageBody.h"
#include "QVVideoMessageBody.h"
#include "QVVoiceMessageBody.h"
#include "WriterReaderRace.h"

namespace quorvex {
namespace {

// Long enough that a copy is never a single store.
const std::string kFirst = "first/" + std::string(100, 'a');
// At 307 characters against the 106 of kFirst, this differs in length as well as in letters, so a
// copy that joins the size of one text with the characters of the other equals neither.
const std::string kSecond = "second/" + std::string(300, 'b');

const std::string& textOf(bool second) { return second ? kSecond : kFirst; }
bool isEitherText(const std::string& text) { return text == kFirst || text == kSecond; }

// One row of the race: write stores the first or the second of two known states, and read returns
// true when what it got is one of these two. A value made from parts of both has to fail read, so
// the two states differ in every part.
struct AccessorCase {
  const char* name;
  std::function<void(bool second)> write;
  std::function<bool()> read;
};

// The bodies are captured as shared_ptr copies, so they outlive this function, and the write and
// read of a row work on the same object. The start values need not match a state: the command
// begins without params, which equals neither params[0] nor params[1], so its read holds only once
// write has run.
std::vector<AccessorCase> accessorCases() {
  auto message = QVMessage::createSendMessage("a", "b", std::make_shared<QVTextMessageBody>("t"),
                                              QVMessage::CHAT);
  auto file = std::make_shared<QVFileMessageBody>("", QVMessageBody::FILE);
  auto image = std::make_shared<QVImageMessageBody>();
  auto video = std::make_shared<QVVideoMessageBody>();
  auto voice = std::make_shared<QVVoiceMessageBody>();
  auto location = std::make_shared<QVLocationMessageBody>(1, 2, "");
  auto command = std::make_shared<QVCmdMessageBody>("act");
  auto custom = std::make_shared<QVCustomMessageBody>("ev");
  // The lambdas copy these arrays, since the originals end with this function. A bool picks the
  // element, false 0 and true 1, and the two states differ in their number of entries too.
  const QVCmdMessageBody::Params params[] = {{{"k", kFirst}}, {{"k", kSecond}, {"j", "v"}}};
  const QVCustomMessageBody::Exts exts[] = {{{"k", kFirst}}, {{"k", kSecond}, {"j", "v"}}};
  return {
      {"progress", [=](bool s) { message->setProgress(s ? 75.5f : 25.25f); },
       [=] {
         // Read once into a local: with two calls, a write between them could give 75.5 to the
         // first comparison and 25.25 to the second, and fail although both values were whole.
         // Both numbers are exact in binary, so == is enough.
         const float progress = message->getProgress();
         return progress == 25.25f || progress == 75.5f;
       }},
      {"file display name", [=](bool s) { file->setDisplayName(textOf(s)); },
       [=] { return isEitherText(file->displayName()); }},
      {"file remote path and length",
       [=](bool s) {
         // The two setters are separate calls, so read checks path and length each on its own and
         // accepts the new path beside the old length.
         file->setRemotePath(textOf(s));
         file->setFileLength(s ? (1LL << 40) : 7);
       },
       [=] {
         // The two lengths differ in both 32-bit halves: 2^40 has 256 above and 0 below, 7 has 0
         // above and 7 below. A half-written length would be 0 or 2^40 + 7, and neither passes.
         const long long length = file->fileLength();
         return isEitherText(file->remotePath()) && (length == 7 || length == (1LL << 40));
       }},
      {"image size",
       [=](bool s) {
         image->setSize(s ? QVImageMessageBody::Size(3, 4) : QVImageMessageBody::Size(1, 2));
       },
       [=] {
         // Width and height come from one copy and are checked as a pair, so a mix such as 1x4 or
         // 3x2 fails.
         const QVImageMessageBody::Size size = image->size();
         return (size.width == 1 && size.height == 2) || (size.width == 3 && size.height == 4);
       }},
      {"image thumbnail secret", [=](bool s) { image->setThumbnailSecretKey(textOf(s)); },
       [=] { return isEitherText(image->thumbnailSecretKey()); }},
      {"video thumbnail path", [=](bool s) { video->setThumbnailLocalPath(textOf(s)); },
       [=] { return isEitherText(video->thumbnailLocalPath()); }},
      {"voice duration", [=](bool s) { voice->setDuration(s ? 12 : 3); },
       [=] {
         const int duration = voice->duration();
         return duration == 3 || duration == 12;
       }},
      {"location address", [=](bool s) { location->setAddress(textOf(s)); },
       [=] { return isEitherText(location->address()); }},
      {"command parameters", [=](bool s) { command->setParams(params[s]); },
       [=] {
         const QVCmdMessageBody::Params now = command->params();
         return now == params[0] || now == params[1];
       }},
      {"custom extensions", [=](bool s) { custom->setExts(exts[s]); },
       [=] {
         const QVCustomMessageBody::Exts now = custom->exts();
         return now == exts[0] || now == exts[1];
       }},
  };
}

TEST(QVMessageAccessorRaceTest, AReaderSeesEachValueWholeWhileAWriterChangesIt) {
  for (const AccessorCase& accessor : accessorCases()) {
    EXPECT_TRUE(test::readerSawOnlyWholeStates(accessor.write, accessor.read)) << accessor.name;
  }
}

}  // namespace
}  // namespace quorvex
