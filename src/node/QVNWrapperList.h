// Core records and lists of them turned into new script objects of their wrapper class, the
// way the wrappers, results and listeners of the binding hand records to script; and the
// record a wrapper object given by script holds.
//
//   QVNWrapperList::wrap<&QVNMessage::setMessage>(env, message);      // a new "QVMessage"
//   QVNWrapperList::array<&QVNConversation::setConversation>(env, conversations);
//   QVNWrapperList::strings(env, names);
//   QVNWrapperList::held<&QVNMessage::getMessage>(value);            // its QVMessage, or null
//
// The wrapper class and the record are read off the setter (`void (W::*)(std::shared_ptr<R>)`,
// by value or const reference): the object is made by W::NewInstance and given the element by
// the setter, after a dynamic cast to R when the list holds a base class; an element of
// another class, or an empty one, gives an object that holds nothing. Nothing is cached:
// every call makes new objects, over the very records the core holds.
//
// held() takes a getter `std::shared_ptr<R> (W::*)() const`: a value that is not a W object
// throws the unwrap's TypeError, and one that holds no record throws a TypeError too, so a
// caller refuses both alike and hands the core no empty record.
//
// The makers return an empty value, with the host's error pending, when the host cannot make an
// object or array.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNWRAPPERLIST_H
#define QUORVEX_QVNWRAPPERLIST_H

#include <napi.h>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace quorvex {

template <class Accessor>
struct QVNSetterOf;
template <class Accessor>
struct QVNGetterOf;
template <class W, class R>
struct QVNGetterOf<std::shared_ptr<R> (W::*)() const> {
  using Wrapper = W;
  using Record = R;
};
template <class W, class R>
struct QVNSetterOf<void (W::*)(std::shared_ptr<R>)> {
  using Wrapper = W;
  using Record = R;
};
template <class W, class R>
struct QVNSetterOf<void (W::*)(const std::shared_ptr<R>&)> {
  using Wrapper = W;
  using Record = R;
};

class QVNWrapperList {
 public:
  template <auto Set, class Element>
  static Napi::Value wrap(Napi::Env env, const std::shared_ptr<Element>& element) {
    using Wrapper = typename QVNSetterOf<decltype(Set)>::Wrapper;
    using Record = typename QVNSetterOf<decltype(Set)>::Record;
    Napi::Object object = Wrapper::NewInstance(env);
    if (object.IsEmpty()) return Napi::Value();
    Wrapper* wrapper = Wrapper::Unwrap(object);
    if (!wrapper) return Napi::Value();
    if constexpr (std::is_same_v<Element, Record>) {
      (wrapper->*Set)(element);
    } else {
      (wrapper->*Set)(std::dynamic_pointer_cast<Record>(element));
    }
    return object;
  }

  // A new array of the list's length, element i wrapping record i.
  template <auto Set, class Element>
  static Napi::Value array(Napi::Env env, const std::vector<std::shared_ptr<Element>>& list) {
    Napi::Array result = Napi::Array::New(env, list.size());
    for (uint32_t i = 0; i < list.size(); ++i) {
      const Napi::Value element = wrap<Set>(env, list[i]);
      if (element.IsEmpty()) return Napi::Value();
      result.Set(i, element);
    }
    return result;
  }

  template <auto Get>
  static std::shared_ptr<typename QVNGetterOf<decltype(Get)>::Record> held(
      const Napi::Value& value) {
    using Wrapper = typename QVNGetterOf<decltype(Get)>::Wrapper;
    const Wrapper* wrapper = Wrapper::Unwrap(value);
    if (!wrapper) return nullptr;
    auto record = (wrapper->*Get)();
    if (!record) {
      Napi::TypeError::New(value.Env(), std::string("Expected a ") + Wrapper::kClassName +
                                            " object that holds a record")
          .ThrowAsJavaScriptException();
    }
    return record;
  }

  static Napi::Value strings(Napi::Env env, const std::vector<std::string>& list) {
    Napi::Array result = Napi::Array::New(env, list.size());
    for (uint32_t i = 0; i < list.size(); ++i) result.Set(i, Napi::String::New(env, list[i]));
    return result;
  }
};

}  // namespace quorvex

#endif  // QUORVEX_QVNWRAPPERLIST_H
