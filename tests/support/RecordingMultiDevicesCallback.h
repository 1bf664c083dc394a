// A multi-device callback for tests that writes every report into its journal (CallJournal.h)
// as one line: the operation's value, then the contact and its roster version ("5 hank v8"),
// or the group and the users, each after a blank ("20 g1 bob carol"; "-1 g1" without users).
// Safe from any thread.
#ifndef QUORVEX_TESTS_RECORDINGMULTIDEVICESCALLBACK_H
#define QUORVEX_TESTS_RECORDINGMULTIDEVICESCALLBACK_H

#include <string>
#include <vector>

#include "CallJournal.h"
#include "QVMultiDevicesCallbackInterface.h"

namespace quorvex {
namespace test {

class RecordingMultiDevicesCallback : public QVMultiDevicesCallbackInterface, public CallJournal {
 public:
  void onContactMultiDevicesCallback(QVMultiDevicesListener::MultiDevicesOperation operation,
                                     const std::string& target, const std::string& ext) override {
    add(contactLine(operation, target, ext));
  }
  void onGroupMultiDevicesCallback(QVMultiDevicesListener::MultiDevicesOperation operation,
                                   const std::string& groupId,
                                   const std::vector<std::string>& users) override {
    add(groupLine(operation, groupId, users));
  }

  // The lines, also for the recorders of the listeners these reports reach.
  static std::string contactLine(QVMultiDevicesListener::MultiDevicesOperation operation,
                                 const std::string& target, const std::string& ext) {
    return std::to_string(static_cast<int>(operation)) + " " + target + " " + ext;
  }
  static std::string groupLine(QVMultiDevicesListener::MultiDevicesOperation operation,
                               const std::string& groupId, const std::vector<std::string>& users) {
    std::string line = std::to_string(static_cast<int>(operation)) + " " + groupId;
    for (const std::string& user : users) line += " " + user;
    return line;
  }
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_RECORDINGMULTIDEVICESCALLBACK_H
