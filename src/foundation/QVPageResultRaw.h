// One numbered page of a list that the service hands out in pages: the elements of the page
// and a count the service reported with it (0 unless it reported one). Public groups and
// chat rooms come this way.
//
//   QVPageResultRaw<std::shared_ptr<QVBaseObject>> page(rooms, 12);
//   for (const auto& room : page.result()) ...
//
// A plain value: copied by value, owns its elements, carries no lock (one thread fills it,
// then hands it on).
#ifndef QUORVEX_QVPAGERESULTRAW_H
#define QUORVEX_QVPAGERESULTRAW_H

#include <utility>
#include <vector>

#include "QVBaseObject.h"

namespace quorvex {

template <class T>
class QVPageResultRaw : public QVBaseObject {
 public:
  // An empty page with the count 0.
  QVPageResultRaw() = default;
  QVPageResultRaw(std::vector<T> result, int count)
      : mResult(std::move(result)), mCount(count) {}

  const std::vector<T>& result() const { return mResult; }
  int count() const { return mCount; }

 private:
  std::vector<T> mResult;
  int mCount = 0;
};

}  // namespace quorvex

#endif  // QUORVEX_QVPAGERESULTRAW_H
