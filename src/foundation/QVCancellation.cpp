/*
 * Sets and reads one atomic flag; repeated cancels change nothing.
 */
#include "QVCancellation.h"

namespace quorvex {

void QVCancellation::cancel() { mCancelled.store(true); }

bool QVCancellation::isCancelled() const { return mCancelled.load(); }

}  // namespace quorvex
