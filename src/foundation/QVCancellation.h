// A request to stop, shared by the one who may ask and the work that listens: an owner
// that must not wait for its long transfers when it goes away (the chat manager's
// attachment and log uploads and downloads) hands one to each QVHttpRequest and cancels it
// first thing in its destructor; the requests then end within about a second.
//
//   auto stop = std::make_shared<QVCancellation>();
//   request.setCancellation(stop);      // on the transferring thread
//   stop->cancel();                     // from any thread
//
// Once cancelled it stays so. Thread safety: every member may be called from any thread.
#ifndef QUORVEX_QVCANCELLATION_H
#define QUORVEX_QVCANCELLATION_H

#include <atomic>

namespace quorvex {

class QVCancellation {
 public:
  void cancel();
  bool isCancelled() const;

 private:
  std::atomic<bool> mCancelled{false};
};

}  // namespace quorvex

#endif  // QUORVEX_QVCANCELLATION_H
