/*
 * Stores one content item in a wire message and translates between the callers' types and the
 * wire's. Scalar setters and getters work directly on that message, whereas command parameters and
 * custom extensions also live as nodes, added in step with their wire entries or built from them
 * when a received item is wrapped. Small helpers carry unsigned lengths through signed fields and
 * decide which picture sizes are stored. The dump walks the fields in a fixed order, tests
 * presence for the scalar ones and masks the secrets.
 */
#include "MessageBodyContent.h"

#include <cstdint>

namespace quorvex {
namespace protocol {

namespace {

// Indexed by ContentType, so the order must follow the enumeration from TEXT at 0 to CUSTOM at 7.
const char* const kContentTypeNames[] = {"TEXT",  "IMAGE", "VIDEO",   "LOCATION",
                                         "VOICE", "FILE",  "COMMAND", "CUSTOM"};

const char* const kHiddenSecret = "***";

// Lengths and durations are unsigned for callers and signed 32-bit on the wire; the bits
// pass unchanged both ways.
std::int32_t toWire(unsigned int value) {
  // A length of 3000000000 is above the signed maximum of 2147483647 and is stored as -1294967296.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// Conversion to unsigned is modulo 2^32, so -1294967296 comes back as 3000000000 and values up to
// 2147483647 are untouched.
unsigned int fromWire(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// A size of zero or less in either direction (or not a number) means "no picture size".
bool isStorable(const MessageBodyContent::Size& size) {
  return size.width > 0 && size.height > 0;
}

void writeWireSize(pb::MessageBody_Content_Size* wire, const MessageBodyContent::Size& size) {
  wire->set_width(size.width);
  wire->set_height(size.height);
}

// The caller passes the presence flag because the wire getter returns a default message for an
// absent field; the flag turns absence into {0, 0} explicitly.
MessageBodyContent::Size readWireSize(bool present, const pb::MessageBody_Content_Size& wire) {
  if (!present) return MessageBodyContent::Size(0, 0);
  return MessageBodyContent::Size(wire.width(), wire.height());
}

}  // namespace

MessageBodyContent::MessageBodyContent(ContentType type)
    : mContent(new pb::MessageBody_Content) {
  mContent->set_type(static_cast<pb::MessageBody_Content::Type>(type));
}

MessageBodyContent::MessageBodyContent(const pb::MessageBody_Content& content)
    : mContent(new pb::MessageBody_Content(content)) {
  // Walks the copy, not the argument, and builds one node per entry in wire order, so node and
  // wire entry share an index from the start.
  for (const pb::KeyValue& kv : mContent->params()) mCommandParams.add(new KeyValue(kv));
  for (const pb::KeyValue& kv : mContent->customexts()) mCustomExts.add(new KeyValue(kv));
}

MessageBodyContent::~MessageBodyContent() = default;

// The presence test is needed because TEXT is 0: an absent type must not be taken for a text item.
int MessageBodyContent::type() const { return mContent->has_type() ? mContent->type() : -1; }

void MessageBodyContent::setText(const std::string& text) { mContent->set_text(text); }
void MessageBodyContent::setAddress(const std::string& address) {
  mContent->set_address(address);
}
void MessageBodyContent::setDisplayName(const std::string& name) {
  mContent->set_displayname(name);
}
void MessageBodyContent::setRemotePath(const std::string& path) {
  mContent->set_remotepath(path);
}
void MessageBodyContent::setSecretKey(const std::string& key) { mContent->set_secretkey(key); }
void MessageBodyContent::setAction(const std::string& action) { mContent->set_action(action); }
void MessageBodyContent::setEvent(const std::string& event) {
  mContent->set_customevent(event);
}

// Clearing first lets an empty path remove one set earlier; the field is then created again only
// for a non-empty path. The two thumbnail setters below work the same way.
void MessageBodyContent::setThumbnailRemotePath(const std::string& path) {
  mContent->clear_thumbnailremotepath();
  if (!path.empty()) mContent->set_thumbnailremotepath(path);
}

void MessageBodyContent::setThumbnailSecretKey(const std::string& key) {
  mContent->clear_thumbnailsecretkey();
  if (!key.empty()) mContent->set_thumbnailsecretkey(key);
}

void MessageBodyContent::setThumbnailDisplayName(const std::string& name) {
  mContent->clear_thumbnaildisplayname();
  if (!name.empty()) mContent->set_thumbnaildisplayname(name);
}

void MessageBodyContent::setLatitude(double latitude) { mContent->set_latitude(latitude); }
void MessageBodyContent::setLongitude(double longitude) { mContent->set_longitude(longitude); }

// Length setters take the full unsigned range; toWire keeps the bits, and the matching getter
// undoes the conversion.
void MessageBodyContent::setFileLength(unsigned int length) {
  mContent->set_filelength(toWire(length));
}
void MessageBodyContent::setDuration(unsigned int duration) {
  mContent->set_duration(toWire(duration));
}
void MessageBodyContent::setThumbnailFileLength(unsigned int length) {
  mContent->set_thumbnailfilelength(toWire(length));
}

// The old size goes first, so an unusable one does not leave it behind: after 640 x 480, setting
// 640 x 0 fails isStorable and size() returns {0, 0}.
void MessageBodyContent::setSize(const Size& size) {
  mContent->clear_size();
  if (isStorable(size)) writeWireSize(mContent->mutable_size(), size);
}

void MessageBodyContent::setThumbnailSize(const Size& size) {
  mContent->clear_thumbnailsize();
  if (isStorable(size)) writeWireSize(mContent->mutable_thumbnailsize(), size);
}

// The entry is copied into the wire list now and the node kept for readers. Changing the node
// later alters commandParams() and the dump, but not what is sent.
void MessageBodyContent::addCommandParam(KeyValue* kv) {
  if (!kv) return;
  mContent->add_params()->CopyFrom(*kv->pb());
  mCommandParams.add(kv);
}

void MessageBodyContent::addCustomExt(KeyValue* kv) {
  if (!kv) return;
  mContent->add_customexts()->CopyFrom(*kv->pb());
  mCustomExts.add(kv);
}

// These getters return references into the wire message: copy the text if it must outlive this
// content or a later change of the same field.
const std::string& MessageBodyContent::text() const { return mContent->text(); }
const std::string& MessageBodyContent::address() const { return mContent->address(); }
const std::string& MessageBodyContent::displayName() const { return mContent->displayname(); }
const std::string& MessageBodyContent::remotePath() const { return mContent->remotepath(); }
const std::string& MessageBodyContent::secretKey() const { return mContent->secretkey(); }
const std::string& MessageBodyContent::action() const { return mContent->action(); }
const std::string& MessageBodyContent::event() const { return mContent->customevent(); }
const std::string& MessageBodyContent::thumbnailRemotePath() const {
  return mContent->thumbnailremotepath();
}
const std::string& MessageBodyContent::thumbnailSecretKey() const {
  return mContent->thumbnailsecretkey();
}
const std::string& MessageBodyContent::thumbnailDisplayName() const {
  return mContent->thumbnaildisplayname();
}

double MessageBodyContent::latitude() const { return mContent->latitude(); }
double MessageBodyContent::longitude() const { return mContent->longitude(); }
unsigned int MessageBodyContent::fileLength() const { return fromWire(mContent->filelength()); }
unsigned int MessageBodyContent::duration() const { return fromWire(mContent->duration()); }
unsigned int MessageBodyContent::thumbnailFileLength() const {
  return fromWire(mContent->thumbnailfilelength());
}

// Returned by value, so changing the result does not touch the content; a new size has to go
// through setSize.
MessageBodyContent::Size MessageBodyContent::size() const {
  return readWireSize(mContent->has_size(), mContent->size());
}

MessageBodyContent::Size MessageBodyContent::thumbnailSize() const {
  return readWireSize(mContent->has_thumbnailsize(), mContent->thumbnailsize());
}

const std::vector<KeyValue*>& MessageBodyContent::commandParams() const {
  return mCommandParams.items();
}

const std::vector<KeyValue*>& MessageBodyContent::customExts() const {
  return mCustomExts.items();
}

// The name must be written before the object is opened, so that the braces become the value of
// that property in the enclosing object.
void MessageBodyContent::writeSize(const std::string& name,
                                   const pb::MessageBody_Content_Size& size) {
  setProperty(name);
  startObj();
  writeProperty("width", size.width());
  writeProperty("height", size.height());
  endObj();
}

std::string MessageBodyContent::toString() {
  const pb::MessageBody_Content& c = *mContent;
  startObj();
  if (c.has_type()) {
    const int type = c.type();
    // Bounds the index into the name table; a number outside TEXT to CUSTOM is printed as it is.
    if (type >= TEXT && type <= CUSTOM) {
      writeProperty("contenttype", kContentTypeNames[type]);
    } else {
      writeProperty("contenttype", type);
    }
  }
  if (c.has_text()) writeProperty("text", c.text());
  if (c.has_latitude()) writeProperty("latitude", c.latitude());
  if (c.has_longitude()) writeProperty("longitude", c.longitude());
  if (c.has_address()) writeProperty("address", c.address());
  if (c.has_displayname()) writeProperty("displayname", c.displayname());
  if (c.has_remotepath()) writeProperty("remotepath", c.remotepath());
  // Shows that a key is present without its value. A new field that carries a secret needs the
  // same treatment here, since dumps are plain text.
  if (c.has_secretkey()) writeProperty("secretkey", kHiddenSecret);
  // Printed from the wire without fromWire, so a length of 3000000000 appears as -1294967296
  // although fileLength() returns the original.
  if (c.has_filelength()) writeProperty("filelength", c.filelength());
  if (c.has_action()) writeProperty("action", c.action());
  // Comes from the nodes, not from the wire entries, so it shows changes made to a parameter after
  // it was added.
  writeNodeArray("params", mCommandParams.items());
  if (c.has_customevent()) writeProperty("event", c.customevent());
  writeNodeArray("customexts", mCustomExts.items());
  if (c.has_duration()) writeProperty("duration", c.duration());
  if (c.has_size()) writeSize("size", c.size());
  if (c.has_thumbnailremotepath()) writeProperty("thumbnailremotepath", c.thumbnailremotepath());
  if (c.has_thumbnailsecretkey()) writeProperty("thumbnailsecretkey", kHiddenSecret);
  if (c.has_thumbnaildisplayname()) {
    writeProperty("thumbnaildisplayname", c.thumbnaildisplayname());
  }
  if (c.has_thumbnailfilelength()) writeProperty("thumbnailfilelength", c.thumbnailfilelength());
  if (c.has_thumbnailsize()) writeSize("thumbnailsize", c.thumbnailsize());
  endObj();
  return BaseNode::toString();
}

// Copies the wire message only: changes made to a parameter or extension node after it was added
// are not in the copy.
pb::MessageBody_Content* MessageBodyContent::clone() const {
  return new pb::MessageBody_Content(*mContent);
}

// Entries added or removed through this pointer bypass the node lists, so use addCommandParam and
// addCustomExt for those.
pb::MessageBody_Content* MessageBodyContent::pb() const { return mContent.get(); }

}  // namespace protocol
}  // namespace quorvex
