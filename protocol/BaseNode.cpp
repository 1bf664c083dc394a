#include "BaseNode.h"

namespace quorvex {
namespace protocol {

BaseNode::BaseNode() : mBuilder(std::ios::in | std::ios::out) {}

BaseNode::BaseNode(const BaseNode&) : BaseNode() {}

BaseNode& BaseNode::operator=(const BaseNode&) { return *this; }

BaseNode::~BaseNode() = default;

std::string BaseNode::toString() {
  removeLastComma();
  std::string text = mBuilder.str();
  mBuilder.str(std::string());
  mBuilder.clear();
  return text;
}

void BaseNode::startObj() { mBuilder << "{ "; }

void BaseNode::endObj() {
  removeLastComma();
  mBuilder << " }, ";
}

void BaseNode::startArray() { mBuilder << "[ "; }

void BaseNode::endArray() {
  removeLastComma();
  mBuilder << " ], ";
}

void BaseNode::setProperty(const std::string& name) { mBuilder << name << " : "; }

void BaseNode::setValue(const std::string& text) { mBuilder << text << ", "; }

void BaseNode::setValue(const char* text) { mBuilder << (text ? text : "") << ", "; }

void BaseNode::setValue(bool value) { mBuilder << (value ? "true" : "false") << ", "; }

void BaseNode::setValue(long long value) { mBuilder << value << ", "; }

void BaseNode::setValue(unsigned long long value) { mBuilder << value << ", "; }

void BaseNode::setValue(double value) { mBuilder << value << ", "; }

void BaseNode::removeLastComma() {
  std::string text = mBuilder.str();
  if (text.size() < 3 || text[text.size() - 2] != ',') return;
  text.resize(text.size() - 2);
  mBuilder.str(std::string());
  mBuilder.clear();
  mBuilder << text;
}

}  // namespace protocol
}  // namespace quorvex
