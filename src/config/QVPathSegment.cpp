/*
 * Refuses a text before touching the path, so the caller's string never holds half a segment, and
 * appends an accepted text percent-encoded behind a slash.
 */
#include "QVPathSegment.h"

#include "QVDNSManager.h"

namespace quorvex {

bool QVPathSegment::isDotSegment(const std::string& text) { return text == "." || text == ".."; }

std::string QVPathSegment::encoded(const std::string& text) {
  return QVDNSManager::url_encode(text);
}

bool QVPathSegment::append(std::string& path, const std::string& text) {
  if (text.empty() || isDotSegment(text)) return false;
  path += "/" + encoded(text);
  return true;
}

}  // namespace quorvex
