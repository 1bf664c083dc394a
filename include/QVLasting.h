// A value that is never destroyed, for the texts and tables that worker threads read.
//
// The store's statements, the message JSON form and the REST bodies are built on worker
// threads (the conversation queue's among them) that may still be running while the process
// exits and destroys its static objects. A constant made with lasting() is built once, by
// static initialisation or at first use, and never torn down, so no exit order matters.
// Nothing writes it afterwards; it is safe from any thread.
//
// Use it for a namespace-scope or class-scope constant as
//     inline const std::string& NAME = lasting("text");
// and for a function-local one as
//     static const std::string& sql = lasting(buildSql());
// Callers read NAME like the std::string it refers to. The one object stays reachable
// through the reference, so a leak checker does not count it.
#ifndef QUORVEX_QVLASTING_H
#define QUORVEX_QVLASTING_H

#include <string>
#include <utility>

namespace quorvex {

template <class T>
const T& lasting(T value) {
  return *new T(std::move(value));
}

inline const std::string& lasting(const char* text) { return lasting(std::string(text)); }

}  // namespace quorvex

#endif  // QUORVEX_QVLASTING_H
