// Lifecycle base of the managers: the client implementation calls onInit() of every
// manager at login and onDestroy() at logout. Both do nothing by default.
#ifndef QUORVEX_QVMANAGERBASE_H
#define QUORVEX_QVMANAGERBASE_H

namespace quorvex {

class QVManagerBase {
 public:
  QVManagerBase() = default;

  virtual void onInit() {}
  virtual void onDestroy() {}

 protected:
  // Managers are owned and destroyed through their own types, never through this base.
  ~QVManagerBase() = default;
};

}  // namespace quorvex

#endif  // QUORVEX_QVMANAGERBASE_H
