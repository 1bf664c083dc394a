// The address of the message-server protocol: a user (and one of its devices), a group, a
// chat room or a queue, made of application key, user name, domain and client resource.
//
// A JID owns one wire pb::JID for its whole life. It never parses text (QVJidUtil does
// that); it is built from parts or from a wire JID, and gives the parts back along with two
// text forms:
//   bare(): key "_" name "@" domain ("_" only when both key and name are present, "@" only
//           when the domain is) -- "k_u@d", "u@d", "k@d", "@d";
//   full(): bare() "/" resource ("/" only when both are non-empty) -- "k_u@d/r", "r".
// Parts are not escaped or validated, so a part holding "_", "@" or "/" makes the text
// ambiguous; compare addresses through bare() or userName().
//
// A plain value: copy it freely. No lock; any number of threads may read an unchanging
// JID at once, toString() included.
#ifndef QUORVEX_PROTOCOL_JID_H
#define QUORVEX_PROTOCOL_JID_H

#include <memory>
#include <string>

#include "BaseNode.h"
#include "jid.pb.h"

namespace quorvex {
namespace protocol {

class JID : public BaseNode {
 public:
  // Only the user name; an empty name leaves every wire field absent.
  explicit JID(const std::string& userName);
  // Sets each part that is not empty.
  JID(const std::string& userName, const std::string& appKey, const std::string& domain,
      const std::string& clientResource);
  explicit JID(const pb::JID& jid);
  JID(const JID& other);
  JID& operator=(const JID& other);
  ~JID() override;

  // The empty text for an absent part; valid while the node lives and the part is not set
  // again.
  const std::string& appkey() const;
  const std::string& userName() const;
  const std::string& domain() const;
  const std::string& clientResource() const;

  // Always mark the part present on the wire, also for the empty text.
  void setAppkey(const std::string& appKey);
  void setUserName(const std::string& userName);
  void setDomain(const std::string& domain);
  void setClientResource(const std::string& clientResource);

  std::string bare() const;
  std::string full() const;
  // The same text as full(); the builder is not used.
  std::string toString() override;

  // A new copy of the wire JID, owned by the caller (for set_allocated_ of other nodes).
  pb::JID* clone() const;
  // The wire JID itself, borrowed for the life of this node.
  pb::JID* pb() const;

 private:
  std::unique_ptr<pb::JID> mJid;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_JID_H
