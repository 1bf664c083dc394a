/*
 * Adds a duration to the file body, guarded by mLock, and installs the voice codec from both
 * constructors through init().
 */
#include "QVVoiceMessageBody.h"

#include "QVVoiceMessageBodyPrivate.h"

namespace quorvex {

QVVoiceMessageBody::QVVoiceMessageBody() : QVFileMessageBody(VOICE) { init(); }

// The duration is stored as given, without a range check.
QVVoiceMessageBody::QVVoiceMessageBody(const std::string& localPath, int duration)
    : QVFileMessageBody(localPath, VOICE), mDuration(duration) {
  init();
}

void QVVoiceMessageBody::init() { setCodec(std::make_unique<QVVoiceMessageBodyPrivate>(this)); }

int QVVoiceMessageBody::duration() const { return mLock.read(mDuration); }

void QVVoiceMessageBody::setDuration(int duration) { mLock.write(mDuration, duration); }

}  // namespace quorvex
