// Type tags of the script classes: every wrapped object is tagged with its class's tag when
// it is made, and every unwrap checks the tag first. An object of another wrapper class (or
// of another add-on, or a plain object dressed up with a class's prototype) is therefore
// refused with a TypeError instead of being taken for a native part it is not.
//
// A class's tag is derived from its script class name, so a new class needs nothing but its
// name; the upper half is this add-on's own, which keeps the tags apart from other add-ons'.
//
// Thread safety: loop thread only (these are Node-API calls).
#ifndef QUORVEX_QVNTYPETAG_H
#define QUORVEX_QVNTYPETAG_H

#include <napi.h>

#include <cstdint>

namespace quorvex {

class QVNTypeTag {
 public:
  // FNV-1a of the class name in the lower half.
  static constexpr napi_type_tag forClass(const char* className) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char* c = className; *c != '\0'; ++c) {
      hash ^= static_cast<unsigned char>(*c);
      hash *= 0x100000001b3ULL;
    }
    return napi_type_tag{hash, kAddonHalf};
  }

  // Tags a new object; false (with a pending script error) when the host refuses.
  static bool tag(Napi::Env env, Napi::Object object, const napi_type_tag& tag);
  // True when value is an object carrying exactly this tag. Never throws.
  static bool has(Napi::Env env, Napi::Value value, const napi_type_tag& tag);
  // The TypeError for an argument (or receiver) that is not an object of className.
  static void throwNotA(Napi::Env env, const char* className);

 private:
  static constexpr uint64_t kAddonHalf = 0x71766e5f77726170ULL;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNTYPETAG_H
