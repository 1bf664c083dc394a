// How the chat manager reads the JSON that comes from outside: the counts a peer puts into a
// group read acknowledgement ("group_ack_count"), the server's group read-acknowledgement
// notice and the file server's answer to an upload. Each text goes through the depth-bounded
// parse the message readers use (QVJsonMemberReader), so no text, however deeply nested,
// can exhaust the stack: one that nests deeper is refused like any text that does not parse.
//
// Static, no state; safe from any thread.
#ifndef QUORVEX_QVCHATJSONREADER_H
#define QUORVEX_QVCHATJSONREADER_H

#include <string>
#include <utility>
#include <vector>

namespace quorvex {

class QVChatJsonReader {
 public:
  enum class CountEntry {
    NotJson,  // the text does not parse: the acknowledgement ends there
    NoCount,  // no integer under the message's id (the text may be no object)
    Count,    // `count` holds it
  };
  // One "group_ack_count" entry: a JSON object whose member named with the message id holds
  // the count, an integer in the range of an int. `count` is written only with Count.
  static CountEntry readGroupAckCount(const std::string& text, const std::string& msgId,
                                      int& count);

  using Counts = std::vector<std::pair<std::string, int>>;
  // A group read-acknowledgement notice: the object around its "group_ack" member, from two
  // characters before that name to the end of the first "]}" of the text. Every string member
  // of every object element of the array gives (message id, count), in order, the count read
  // the way atoi reads decimal text and held to the range of an int; other elements and
  // members are skipped. False, with `counts` untouched, when the text holds no such part,
  // the part does not parse or its "group_ack" is no array.
  static bool readGroupAckNotice(const std::string& text, Counts& counts);

  // The answer to a successful upload: remote path := "uri" + "/" + the first entity's
  // "uuid", secret := its "share-secret", all strings. False, both untouched, when the answer
  // does not parse or lacks any of them.
  static bool readUploadAnswer(const std::string& answer, std::string& remotePath,
                               std::string& secret);
};

}  // namespace quorvex

#endif  // QUORVEX_QVCHATJSONREADER_H
