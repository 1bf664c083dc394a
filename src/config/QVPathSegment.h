// One segment of a REST path made of a text from outside (a caller's argument, the login
// user, an id the service or a peer sent): "/" and the text percent-encoded as a URI
// component (QVDNSManager::url_encode), so that "/", "?", "#", "%", "," and the rest stay
// inside the segment, and "%2e" goes as "%252e", never as a dot.
//
// Some texts name no single resource whatever their encoding, and are refused: "" (".../
// users/" is the collection, not one of its members) and the dot segments "." and "..",
// which keep their dots when encoded and which the transfer library removes on the way out
// (".../g/users/.." goes to ".../g"). A caller refuses the whole request then and sends
// nothing: no part of a path may be changed by a name.
//
// Every builder of a REST path goes through here (QVMucRequestPath, QVRestExchange::Request,
// the device calls of QVConfigManager); none writes an outside text into a path itself.
//
//   std::string path = "/users";
//   if (!QVPathSegment::append(path, user)) ... refuse, send nothing ...
//
// Stateless: safe from any thread.
#ifndef QUORVEX_QVPATHSEGMENT_H
#define QUORVEX_QVPATHSEGMENT_H

#include <string>

namespace quorvex {

class QVPathSegment {
 public:
  // A dot segment, "." or "..".
  static bool isDotSegment(const std::string& text);
  // The text encoded, for a segment written from several texts (the names of a list, joined
  // with ","); the caller refuses the dot segments among them.
  static std::string encoded(const std::string& text);
  // "/" and the encoded text appended to `path`; false, with `path` unchanged, for a text
  // that cannot stand as one segment.
  static bool append(std::string& path, const std::string& text);
};

}  // namespace quorvex

#endif  // QUORVEX_QVPATHSEGMENT_H
