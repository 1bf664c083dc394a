// An ordered list of nodes that the holder owns: the child nodes of a body or content
// (contents, extension entries, command parameters) kept beside the holder's wire message.
//
// Readers get the plain pointer vector and must not delete what it holds; the list deletes
// every node when it is cleared or destroyed. Not copyable, since two lists would delete the
// same nodes. No lock: it belongs to the thread that owns its holder.
#ifndef QUORVEX_PROTOCOL_NODELIST_H
#define QUORVEX_PROTOCOL_NODELIST_H

#include <cstddef>
#include <vector>

namespace quorvex {
namespace protocol {

template <class Node>
class NodeList {
 public:
  NodeList() = default;
  NodeList(const NodeList&) = delete;
  NodeList& operator=(const NodeList&) = delete;
  ~NodeList() { clear(); }

  // Takes over `node`; callers have already refused a null one.
  void add(Node* node) { mNodes.push_back(node); }

  void clear() {
    for (Node* node : mNodes) delete node;
    mNodes.clear();
  }

  const std::vector<Node*>& items() const { return mNodes; }
  std::size_t size() const { return mNodes.size(); }
  bool empty() const { return mNodes.empty(); }

 private:
  std::vector<Node*> mNodes;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_NODELIST_H
