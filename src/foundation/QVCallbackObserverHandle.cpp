/*
 * Raises a shared flag at construction and lowers it at destruction; callbacks co-own it.
 */
#include "QVCallbackObserverHandle.h"

namespace quorvex {

QVCallbackObserverHandle::QVCallbackObserverHandle()
    : mAlive(std::make_shared<std::atomic<bool>>(true)) {}

QVCallbackObserverHandle::~QVCallbackObserverHandle() { mAlive->store(false); }

}  // namespace quorvex
