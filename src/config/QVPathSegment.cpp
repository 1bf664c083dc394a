#include "QVPathSegment.h"

#include "QVDNSManager.h"

namespace quorvex {

bool QVPathSegment::isDotSegment(const std::string& text) { return text == "." || text == ".."; }

bool QVPathSegment::names(const std::string& text) {
  return !text.empty() && !isDotSegment(text);
}

std::string QVPathSegment::encoded(const std::string& text) {
  return QVDNSManager::url_encode(text);
}

bool QVPathSegment::append(std::string& path, const std::string& text) {
  if (!names(text)) return false;
  path += "/" + encoded(text);
  return true;
}

}  // namespace quorvex
