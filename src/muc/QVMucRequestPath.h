// The path of one group or chat-room REST request (what follows the REST base address), put
// together from parts so that no caller writes a separator: the builder alone writes "/"
// between segments, "," between the names of a list segment, "?" and "&" between query
// parameters and "=" inside them. Every segment and name is made by QVPathSegment
// (percent-encoded as a URI component), and every parameter name and value is encoded the
// same way, so an id or user name such as "g/1 x" or "a&b=c" stays one segment or one value;
// the fixed words of the interface ("chatgroups", "users", "limit") are unreserved text and
// come out as they stand.
//
// A text that cannot stand as one segment ("", "." or "..", see QVPathSegment) refuses the
// whole path, and so does a list segment with such a name among its names or with no name
// at all: the REST worker then sends nothing and reports 205, since a path written from it
// would address the collection or the group above what was named.
//
// Every request of the service's group and chat-room interface carries "version=v3". The
// query is written in this order: the leading parameters, "version=v3", then (added by the
// REST worker, QVMucManager::getUrlAppendMultiResource) the device resource, then the
// trailing parameters:
//
//   QVMucRequestPath path;
//   path.segment("chatgroups").segment(id).segment("users").parameter("limit", "20");
//   path.head()  == "/chatgroups/<id>/users?version=v3"
//   path.tail()  == "&limit=20"
//
// A plain value: copy it, build it on one thread.
#ifndef QUORVEX_QVMUCREQUESTPATH_H
#define QUORVEX_QVMUCREQUESTPATH_H

#include <string>
#include <utility>
#include <vector>

namespace quorvex {

class QVMucRequestPath {
 public:
  // "/" and the encoded text; a text that cannot be one segment refuses the path.
  QVMucRequestPath& segment(const std::string& text);
  // "/" and the encoded texts joined with ","; empty texts name nobody and are left out. A
  // dot segment among them, or no text left, refuses the path.
  QVMucRequestPath& listSegment(const std::vector<std::string>& texts);
  // A parameter before "version=v3".
  QVMucRequestPath& leadingParameter(const std::string& name, const std::string& value);
  // A parameter after the resource.
  QVMucRequestPath& parameter(const std::string& name, const std::string& value);
  // Leaves the device resource out of this request (it is in by default).
  QVMucRequestPath& withoutResource();

  // The encoded non-empty texts joined with ",", as listSegment writes them after its "/".
  static std::string joinedList(const std::vector<std::string>& texts);

  bool hasResource() const { return mHasResource; }
  // A segment could not be written: nothing may be sent for this path.
  bool isRefused() const { return mRefused; }
  // The first text that refused the path.
  const std::string& refusedText() const { return mRefusedText; }
  // The segments, "?", the leading parameters and "version=v3".
  std::string head() const;
  // "&name=value" for each trailing parameter, in order.
  std::string tail() const;

 private:
  using Parameters = std::vector<std::pair<std::string, std::string>>;
  static void appendParameters(std::string& text, const Parameters& parameters,
                               bool& first);

  std::string mSegments;
  Parameters mLeading;
  Parameters mTrailing;
  void refuse(const std::string& text);

  bool mHasResource = true;
  bool mRefused = false;
  std::string mRefusedText;
};

}  // namespace quorvex

#endif  // QUORVEX_QVMUCREQUESTPATH_H
