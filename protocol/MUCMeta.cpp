/*
 * Binds the shared typed-meta base to MUC items: constructors, setter and getter forward straight
 * to BodyMeta, which does the work.
 */
#include "MUCMeta.h"

namespace quorvex {
namespace protocol {

MUCMeta::MUCMeta(const pb::Meta& meta) : BodyMeta(meta) {}

MUCMeta::MUCMeta(const JID& to, MUCBody* body) : BodyMeta(to, body) {}

MUCMeta::~MUCMeta() = default;

void MUCMeta::setBody(MUCBody* body) { replaceBody(body); }

MUCBody* MUCMeta::body() const { return heldBody(); }

}  // namespace protocol
}  // namespace quorvex
