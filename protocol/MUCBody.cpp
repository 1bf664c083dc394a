/*
 * Holds one group or chat-room operation as a wire message, together with the JID nodes and the
 * status object derived from it. Construction from a wire body and a successful parse both go
 * through readDerived, which rebuilds the derived objects; addTo and clearTo change the wire list
 * and the nodes together. The other setters write to the wire message alone, and the getters for
 * those fields read it directly. Text output combines both sides.
 */
#include "MUCBody.h"

#include "WireParse.h"

namespace quorvex {
namespace protocol {

MUCBody::Setting::Setting() : mSetting(new pb::MUCBody_Setting) {}

MUCBody::Setting::Setting(const pb::MUCBody_Setting& setting)
    : mSetting(new pb::MUCBody_Setting(setting)) {}

MUCBody::Setting::~Setting() = default;

void MUCBody::Setting::setName(const std::string& name) { mSetting->set_name(name); }

void MUCBody::Setting::setDesc(const std::string& desc) { mSetting->set_desc(desc); }

void MUCBody::Setting::setOwner(const std::string& owner) { mSetting->set_owner(owner); }

void MUCBody::Setting::setType(Type type) {
  // A rejected number leaves the type as it was, which means absent if none was set before.
  if (!pb::MUCBody_Setting_Type_IsValid(type)) return;
  mSetting->set_type(static_cast<pb::MUCBody_Setting_Type>(type));
}

void MUCBody::Setting::setMaxUsers(int maxUsers) {
  mSetting->set_max_users(maxUsers < 1 ? 1 : maxUsers);
}

pb::MUCBody_Setting* MUCBody::Setting::clone() const { return new pb::MUCBody_Setting(*mSetting); }

MUCBody::MUCBody() : mBody(new pb::MUCBody) {}

MUCBody::MUCBody(const pb::MUCBody& body) : mBody(new pb::MUCBody(body)) { readDerived(); }

MUCBody::MUCBody(const JID& muc) : MUCBody() { setMucJid(muc); }

MUCBody::MUCBody(const JID& muc, Operation op, const JID& from, const std::vector<JID>* tos,
                 const std::string& reason, const Setting* setting)
    : MUCBody() {
  setAddresses(muc, op, from);
  if (tos) {
    for (const JID& to : *tos) addTo(to);
  }
  setReason(reason);
  if (setting) setSeting(*setting);
}

MUCBody::MUCBody(const JID& muc, Operation op, const JID& from, const JID* to,
                 const std::string& reason)
    : MUCBody() {
  setAddresses(muc, op, from);
  if (to) addTo(*to);
  setReason(reason);
}

MUCBody::~MUCBody() = default;

void MUCBody::setAddresses(const JID& muc, Operation op, const JID& from) {
  setMucJid(muc);
  setOperation(op);
  setFrom(from);
}

bool MUCBody::parseFromString(const std::string& bytes) {
  // Parse aside: a failed parse must not leave a half-read wire body beside targets and a
  // status that describe the old one.
  if (!parseReplacing(*mBody, bytes)) return false;
  // Runs only after the wire body has been replaced. The old status object is destroyed here, so a
  // pointer taken from status() before the parse must not be used after it.
  readDerived();
  return true;
}

void MUCBody::readDerived() {
  // Without the clear, a second parse would append its targets to those of the previous body.
  mTos.clear();
  for (const pb::JID& to : mBody->to()) mTos.add(new JID(to));
  mStatus.reset(mBody->has_status() ? new Status(mBody->status()) : nullptr);
}

std::string MUCBody::serialize2String() const { return mBody->SerializeAsString(); }

JID MUCBody::mucJid() const { return JID(mBody->muc_id()); }

// CREATE is 0, so an absent operation needs a value outside the enumeration to be told apart from
// it.
int MUCBody::operation() const { return mBody->has_operation() ? mBody->operation() : -1; }

JID MUCBody::from() const { return JID(mBody->from()); }

const std::vector<JID*>& MUCBody::tos() const { return mTos.items(); }

const std::string& MUCBody::reason() const { return mBody->reason(); }

bool MUCBody::isChatroom() const { return mBody->is_chatroom(); }

MUCBody::Status* MUCBody::status() const { return mStatus.get(); }

void MUCBody::setMucJid(const JID& muc) { mBody->set_allocated_muc_id(muc.clone()); }

void MUCBody::setOperation(Operation op) {
  if (!pb::MUCBody_Operation_IsValid(op)) return;
  mBody->set_operation(static_cast<pb::MUCBody_Operation>(op));
}

void MUCBody::setFrom(const JID& from) { mBody->set_allocated_from(from.clone()); }

void MUCBody::addTo(const JID& to) {
  // The wire entry and the node are both appended at the end, so an index into tos() names the
  // same address in the wire list.
  mBody->add_to()->CopyFrom(*to.pb());
  mTos.add(new JID(to));
}

void MUCBody::clearTo() {
  mTos.clear();
  mBody->clear_to();
}

void MUCBody::setReason(const std::string& reason) {
  // Clearing makes the field absent instead of present and empty, so toString() leaves the reason
  // out.
  mBody->clear_reason();
  if (!reason.empty()) mBody->set_reason(reason);
}

// Only turns the flag on. In a body that never had it set, the field stays absent and isChatroom()
// reads false.
void MUCBody::setIsChatroom() { mBody->set_is_chatroom(true); }

void MUCBody::setSeting(const Setting& setting) { mBody->set_allocated_setting(setting.clone()); }

// The targets are printed from the nodes but the status from the wire message, so after a change
// made through pb() the text can show a new status beside the old targets.
std::string MUCBody::toString() {
  startObj();
  if (mBody->has_muc_id()) writeProperty("muc_id", mucJid().toString());
  if (mBody->has_operation())
    writeProperty("operation", pb::MUCBody_Operation_Name(mBody->operation()));
  if (mBody->has_from()) writeProperty("from", from().toString());
  writeNodeArray("tos", mTos.items());
  if (mBody->has_setting()) writeSetting();
  if (mBody->has_reason()) writeProperty("reason", mBody->reason());
  if (mBody->has_is_chatroom()) writeProperty("is_chatroom", mBody->is_chatroom());
  if (mBody->has_status()) writeResultStatus("status", mBody->status());
  endObj();
  // The qualified call fetches the text from the base class; an unqualified one would call this
  // override again without end.
  return BaseNode::toString();
}

// Writes a nested object into the one toString() has open, so it must run between that method's
// startObj and endObj.
void MUCBody::writeSetting() {
  const pb::MUCBody_Setting& setting = mBody->setting();
  setProperty("setting");
  startObj();
  if (setting.has_name()) writeProperty("name", setting.name());
  if (setting.has_desc()) writeProperty("desc", setting.desc());
  if (setting.has_type()) writeProperty("muc_type", static_cast<int>(setting.type()));
  if (setting.has_max_users()) writeProperty("max_users", setting.max_users());
  if (setting.has_owner()) writeProperty("owner", setting.owner());
  endObj();
}

pb::MUCBody* MUCBody::clone() const { return new pb::MUCBody(*mBody); }

pb::MUCBody* MUCBody::pb() const { return mBody.get(); }

}  // namespace protocol
}  // namespace quorvex
