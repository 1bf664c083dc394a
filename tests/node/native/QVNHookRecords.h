// What the test hooks read from script values before they hand them to the core: the records
// the wrapper objects of a script array hold (an element of another class, or one that holds
// none, is skipped), texts and arrays of texts.
//
//   std::vector<std::shared_ptr<QVMessage>> messages =
//       QVNHookRecords::of<&QVNMessage::getMessage>(info[0]);
#ifndef QUORVEX_QVNHOOKRECORDS_H
#define QUORVEX_QVNHOOKRECORDS_H

#include <napi.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QVNWrapperList.h"

namespace quorvex {
namespace test {

class QVNHookRecords {
 public:
  template <auto Get>
  static std::vector<std::shared_ptr<typename QVNGetterOf<decltype(Get)>::Record>> of(
      const Napi::Value& value) {
    using Wrapper = typename QVNGetterOf<decltype(Get)>::Wrapper;
    std::vector<std::shared_ptr<typename QVNGetterOf<decltype(Get)>::Record>> records;
    if (!value.IsArray()) return records;
    const Napi::Array array = value.As<Napi::Array>();
    for (uint32_t i = 0; i < array.Length(); ++i) {
      const Napi::Value element = array.Get(i);
      if (!Wrapper::isInstance(element)) continue;
      if (auto record = (Wrapper::Unwrap(element)->*Get)()) records.push_back(std::move(record));
    }
    return records;
  }

  // Any value as its text.
  static std::string text(const Napi::Value& value) { return value.ToString().Utf8Value(); }

  // The elements of an array as texts; anything else gives none.
  static std::vector<std::string> texts(const Napi::Value& value) {
    std::vector<std::string> result;
    if (!value.IsArray()) return result;
    const Napi::Array array = value.As<Napi::Array>();
    for (uint32_t i = 0; i < array.Length(); ++i) result.push_back(text(array.Get(i)));
    return result;
  }
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_QVNHOOKRECORDS_H
