// Base of every protocol node that wraps a wire message, with the text builder the nodes
// use to render themselves for the protocol log.
//
// The text is for people reading logs, never parsed back: values are written unquoted and
// unescaped. A node's toString override writes "{ ", then "name : value, " for each present
// field, then closes with endObj() and returns BaseNode::toString(), which yields for
// example "{ a : 1, b : x }" ("{  }" for a node without fields).
//
// Thread safety: the builder is per node and unlocked; a node renders on one thread at a
// time. Copying a node never copies what its builder holds.
#ifndef QUORVEX_PROTOCOL_BASENODE_H
#define QUORVEX_PROTOCOL_BASENODE_H

#include <string>
#include <vector>

namespace quorvex {
namespace protocol {

class BaseNode {
 public:
  BaseNode();
  BaseNode(const BaseNode&);
  BaseNode& operator=(const BaseNode&);
  virtual ~BaseNode();

  // Drops a trailing ", " from the builder, hands back its text and empties it, so that
  // rendering a node twice gives the same text twice.
  virtual std::string toString();

 protected:
  void startObj();    // "{ "
  void endObj();      // drops a trailing ", ", then " }, "
  void startArray();  // "[ "
  void endArray();    // drops a trailing ", ", then " ], "

  void setProperty(const std::string& name);  // name, then " : "

  // Each value is followed by ", ".
  void setValue(const std::string& text);
  void setValue(const char* text);
  void setValue(bool value);  // "true" or "false"
  void setValue(long long value);
  void setValue(unsigned long long value);
  void setValue(double value);  // default stream format: six significant digits
  // The wire messages' integer fields come as these types; without them a call would be
  // ambiguous between the 64-bit and the floating-point forms.
  void setValue(int value) { setValue(static_cast<long long>(value)); }
  void setValue(unsigned int value) { setValue(static_cast<unsigned long long>(value)); }
  void setValue(long value) { setValue(static_cast<long long>(value)); }
  void setValue(unsigned long value) { setValue(static_cast<unsigned long long>(value)); }

  // setProperty(name), then setValue(value): one "name : value, " pair.
  template <class T>
  void writeProperty(const std::string& name, const T& value) {
    setProperty(name);
    setValue(value);
  }

  // "name : [ dump, dump ], " with each node's own toString(); nothing at all for an empty
  // list, as the nodes print their lists only when they hold something.
  template <class Node>
  void writeNodeArray(const std::string& name, const std::vector<Node*>& nodes) {
    if (nodes.empty()) return;
    setProperty(name);
    startArray();
    for (Node* node : nodes) setValue(node->toString());
    endArray();
  }

  // "name : { error_code : 1, description : d }, " for the result status a body carries,
  // each part only when present on the wire status.
  template <class WireStatus>
  void writeResultStatus(const std::string& name, const WireStatus& status) {
    setProperty(name);
    startObj();
    if (status.has_error_code()) {
      writeProperty("error_code", static_cast<int>(status.error_code()));
    }
    if (status.has_description()) writeProperty("description", status.description());
    endObj();
  }

  // Cuts the last two characters when the text is at least 3 long and its next-to-last
  // character is ','. Costs the same however much text the builder holds.
  void removeLastComma();

 private:
  // The number in decimal (with to_chars' format arguments, if any), then ", ".
  template <class Number, class... Format>
  void appendNumber(Number value, Format... format);

  // Appended to in place: closing a brace trims the end, and nothing is copied until
  // toString hands the text out.
  std::string mBuilder;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_BASENODE_H
