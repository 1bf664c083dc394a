#include "Conference.h"

namespace quorvex {
namespace protocol {

Conference::Conference(const pb::Meta& meta) : BodyMeta(meta) {}

Conference::Conference(const JID& to, ConferenceBody* body) : BodyMeta(to, body) {}

// Decoding the payload of a conference without a body would invent one: an absent payload
// parses as an empty body.
Conference::Conference(const Conference& other)
    : BodyMeta(*other.pb(), other.conferenceBody() != nullptr) {}

Conference::~Conference() = default;

ConferenceBody* Conference::conferenceBody() const { return heldBody(); }

}  // namespace protocol
}  // namespace quorvex
