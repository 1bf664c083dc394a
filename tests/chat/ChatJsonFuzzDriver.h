// Runs the chat manager's readers of outside JSON over one text, for the libFuzzer program
// (fuzz/chat) and for the randomised test that runs in every build (tests/chat). It uses
// nothing but the core.
//
// The text is read as a peer's "group_ack_count" entry (for a few message ids), as the
// server's group read-acknowledgement notice and as the file server's upload answer. What
// must hold:
// - a reader that refuses the text leaves its outputs as they were;
// - the notice gives at most one count per two bytes of text;
// - an upload answer read gives a remote path of "uri", "/" and "uuid", none of them longer
//   than the text.
// The sanitizers of the build catch the rest (deep nesting included).
#ifndef QUORVEX_TESTS_CHAT_CHATJSONFUZZDRIVER_H
#define QUORVEX_TESTS_CHAT_CHATJSONFUZZDRIVER_H

#include <string>

#include "FuzzDriver.h"
#include "QVChatJsonReader.h"

namespace quorvex {
namespace fuzz {

inline std::string checkGroupAckCount(const std::string& text) {
  constexpr int kUntouched = -7;
  for (const char* id : {"7001", "1", ""}) {
    int count = kUntouched;
    const QVChatJsonReader::CountEntry read = QVChatJsonReader::readGroupAckCount(text, id, count);
    if (read != QVChatJsonReader::CountEntry::Count && count != kUntouched) {
      return std::string("wrote the count of id \"") + id + "\" without one";
    }
  }
  return std::string();
}

inline std::string checkGroupAckNotice(const std::string& text) {
  const QVChatJsonReader::Counts before = {{"kept", 1}};
  QVChatJsonReader::Counts counts = before;
  if (!QVChatJsonReader::readGroupAckNotice(text, counts)) {
    return counts == before ? std::string() : "changed the counts of a notice it refused";
  }
  if ((counts.size() - before.size()) * 2 > text.size()) return "more counts than the text holds";
  return std::string();
}

inline std::string checkUploadAnswer(const std::string& text) {
  const std::string untouched = "untouched";
  std::string remotePath = untouched;
  std::string secret = untouched;
  if (!QVChatJsonReader::readUploadAnswer(text, remotePath, secret)) {
    return remotePath == untouched && secret == untouched
               ? std::string()
               : "wrote the outputs of an answer it refused";
  }
  if (remotePath.find('/') == std::string::npos) return "a remote path without its \"/\"";
  if (remotePath.size() > text.size() + 1 || secret.size() > text.size()) {
    return "read more than the answer holds";
  }
  return std::string();
}

// The first broken rule in words; empty when every reader kept to them.
inline std::string readChatJson(const std::string& text) {
  return firstBroken({
      {"readGroupAckCount", checkGroupAckCount(text)},
      {"readGroupAckNotice", checkGroupAckNotice(text)},
      {"readUploadAnswer", checkUploadAnswer(text)},
  });
}

}  // namespace fuzz
}  // namespace quorvex

#endif  // QUORVEX_TESTS_CHAT_CHATJSONFUZZDRIVER_H
