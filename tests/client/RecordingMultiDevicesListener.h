// A multi-device listener for tests that writes every event into its journal (CallJournal.h)
// as the recording multi-device callback writes its reports: "5 hank v8" for a contact
// event, "20 g1 bob carol" for a group event. Safe from any thread.
#ifndef QUORVEX_TESTS_CLIENT_RECORDINGMULTIDEVICESLISTENER_H
#define QUORVEX_TESTS_CLIENT_RECORDINGMULTIDEVICESLISTENER_H

#include <string>
#include <vector>

#include "CallJournal.h"
#include "QVMultiDevicesListener.h"
#include "RecordingMultiDevicesCallback.h"

namespace quorvex {
namespace test {

class RecordingMultiDevicesListener : public QVMultiDevicesListener, public CallJournal {
 public:
  void onContactMultiDevicesEvent(MultiDevicesOperation operation, const std::string& target,
                                  const std::string& ext) override {
    add(RecordingMultiDevicesCallback::contactLine(operation, target, ext));
  }
  void onGroupMultiDevicesEvent(MultiDevicesOperation operation, const std::string& target,
                                const std::vector<std::string>& users) override {
    add(RecordingMultiDevicesCallback::groupLine(operation, target, users));
  }
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_CLIENT_RECORDINGMULTIDEVICESLISTENER_H
