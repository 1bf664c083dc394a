// The common base of the core's value records (errors, messages, bodies, conversations,
// group and chat-room objects). It carries no data.
#ifndef QUORVEX_QVBASEOBJECT_H
#define QUORVEX_QVBASEOBJECT_H

namespace quorvex {

class QVBaseObject {
 public:
  virtual ~QVBaseObject() = default;

  // Views the object as a derived class without a run-time check: callers test the
  // record's kind first.
  template <class T>
  T* cast() {
    return static_cast<T*>(this);
  }
  template <class T>
  const T* cast() const {
    return static_cast<const T*>(this);
  }
};

}  // namespace quorvex

#endif  // QUORVEX_QVBASEOBJECT_H
