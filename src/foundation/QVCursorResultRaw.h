// One page of a list that the service hands out in pages: the elements of the page and the
// cursor that asks for the next one (empty when there is none). History messages, group
// read acknowledgements, public groups and chat rooms, and member names come this way.
//
//   QVCursorResultRaw<std::string> page({"bob", "carol"}, "cursor-2");
//   for (const std::string& name : page.result()) ...
//   if (page.nextPageCursor().empty()) ... the last page ...
//
// A plain value: copied by value, owns its elements, carries no lock (one thread fills it,
// then hands it on).
#ifndef QUORVEX_QVCURSORRESULTRAW_H
#define QUORVEX_QVCURSORRESULTRAW_H

#include <string>
#include <utility>
#include <vector>

#include "QVBaseObject.h"

namespace quorvex {

template <class T>
class QVCursorResultRaw : public QVBaseObject {
 public:
  // An empty page without a next one.
  QVCursorResultRaw() = default;
  QVCursorResultRaw(std::vector<T> result, std::string nextPageCursor)
      : mResult(std::move(result)), mNextPageCursor(std::move(nextPageCursor)) {}

  const std::vector<T>& result() const { return mResult; }
  const std::string& nextPageCursor() const { return mNextPageCursor; }

 private:
  std::vector<T> mResult;
  std::string mNextPageCursor;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCURSORRESULTRAW_H
