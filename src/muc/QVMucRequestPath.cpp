#include "QVMucRequestPath.h"

#include "QVDNSManager.h"
#include "QVPathSegment.h"

namespace quorvex {

namespace {

const std::string kVersionName = "version";
const std::string kVersionValue = "v3";

}  // namespace

void QVMucRequestPath::refuse(const std::string& text) {
  if (mRefused) return;
  mRefused = true;
  mRefusedText = text;
}

QVMucRequestPath& QVMucRequestPath::segment(const std::string& text) {
  if (!QVPathSegment::append(mSegments, text)) refuse(text);
  return *this;
}

QVMucRequestPath& QVMucRequestPath::listSegment(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    // One name that cannot stand refuses them all: a part of the list is not what was asked.
    if (QVPathSegment::isDotSegment(text)) refuse(text);
  }
  const std::string joined = joinedList(texts);
  // Decided on the text written, not on the list: {""} names nobody either.
  if (joined.empty()) refuse("");
  mSegments += "/" + joined;
  return *this;
}

std::string QVMucRequestPath::joinedList(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) {
    // An empty name would write ",," or a bare "/", which address nobody or everybody.
    if (text.empty()) continue;
    if (!joined.empty()) joined += ",";
    joined += QVPathSegment::encoded(text);
  }
  return joined;
}

QVMucRequestPath& QVMucRequestPath::leadingParameter(const std::string& name,
                                                     const std::string& value) {
  mLeading.emplace_back(name, value);
  return *this;
}

QVMucRequestPath& QVMucRequestPath::parameter(const std::string& name,
                                              const std::string& value) {
  mTrailing.emplace_back(name, value);
  return *this;
}

QVMucRequestPath& QVMucRequestPath::withoutResource() {
  mHasResource = false;
  return *this;
}

void QVMucRequestPath::appendParameters(std::string& text, const Parameters& parameters,
                                        bool& first) {
  for (const auto& parameter : parameters) {
    text += first ? "?" : "&";
    text += QVDNSManager::url_encode(parameter.first) + "=" +
            QVDNSManager::url_encode(parameter.second);
    first = false;
  }
}

std::string QVMucRequestPath::head() const {
  std::string text = mSegments;
  bool first = true;
  appendParameters(text, mLeading, first);
  appendParameters(text, {{kVersionName, kVersionValue}}, first);
  return text;
}

std::string QVMucRequestPath::tail() const {
  std::string text;
  // The version query always comes first, so these never open the query.
  bool first = false;
  appendParameters(text, mTrailing, first);
  return text;
}

}  // namespace quorvex
