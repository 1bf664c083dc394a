// Building and reading the textual user identifier "appKey_user@domain[/resource]" and
// turning such a text into a protocol::JID.
//
// Part of the protocol layer because it returns protocol types. All members are static and
// safe from any thread. Nothing here validates the parts: they are joined and cut at the
// separators as they are.
#ifndef QUORVEX_QVJIDUTIL_H
#define QUORVEX_QVJIDUTIL_H

#include <string>

#include "JID.h"

namespace quorvex {

class QVJidUtil {
 public:
  // appKey + "_" + userId + "@" + domain
  static std::string jidFromUserId(const std::string& userId, const std::string& appKey,
                                   const std::string& domain);
  // The same + "/" + resource
  static std::string jidFromUserId(const std::string& userId, const std::string& appKey,
                                   const std::string& domain, const std::string& resource);

  // The user name inside a textual identifier: what follows the first occurrence of the
  // application key and one separator character (or the start, when the key does not
  // occur), up to the next "@". An empty key gives the identifier unchanged.
  static std::string userIdFromjid(const std::string& jid, const std::string& appKey);

  // Parses "[appKey_]user[@domain][/resource]". The resource follows the first "/"; the
  // domain is the `domain` argument when it is not empty, else what follows the first "@";
  // the application key is taken (with one separator after it) only when `appKey` is not
  // empty and occurs in the text, and the JID then carries it. An empty text or an empty
  // user name gives an empty JID (no wire field set).
  static protocol::JID jidFromFullString(const std::string& text, const std::string& appKey,
                                         const std::string& domain);
};

}  // namespace quorvex

#endif  // QUORVEX_QVJIDUTIL_H
