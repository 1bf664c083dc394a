// Every field of a message body written out as one line of text, so that a test compares
// two bodies whole and a failure shows which field differs.
#ifndef QUORVEX_TESTS_BODYDESCRIPTION_H
#define QUORVEX_TESTS_BODYDESCRIPTION_H

#include <string>

#include "QVMessageBody.h"

namespace quorvex {
namespace test {

std::string describe(const QVMessageBody& body);

// Clears what a document without local fields does not carry: local paths become empty and
// download statuses PENDING (the thumbnail's too).
void forgetLocalFields(QVMessageBody& body);

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_BODYDESCRIPTION_H
