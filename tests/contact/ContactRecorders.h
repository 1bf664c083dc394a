// Recording doubles for the contact manager's tests: a contact listener (the chat manager's
// is RecordingChatManager.h, the multi-device callback's RecordingMultiDevicesCallback.h). It
// keeps every call it gets in a CallJournal. Safe from any thread.
#ifndef QUORVEX_TESTS_CONTACTRECORDERS_H
#define QUORVEX_TESTS_CONTACTRECORDERS_H

#include <string>

#include "CallJournal.h"
#include "QVContactListener.h"
#include "RecordingChatManager.h"
#include "RecordingMultiDevicesCallback.h"

namespace quorvex {
namespace test {

class RecordingContactListener : public QVContactListener, public CallJournal {
 public:
  void onContactAdded(const std::string& userName) override { add("added " + userName); }
  void onContactDeleted(const std::string& userName) override { add("deleted " + userName); }
  void onContactInvited(const std::string& userName, const std::string& reason) override {
    add("invited " + userName + " " + reason);
  }
  void onContactAgreed(const std::string& userName) override { add("agreed " + userName); }
  void onContactRefused(const std::string& userName) override { add("refused " + userName); }
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_CONTACTRECORDERS_H
