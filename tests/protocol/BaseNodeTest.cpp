/*
 * Pins down the exact text that BaseNode's builder renders for objects, lists, nested nodes and
 * single values, spaces and separators included. ScriptedNode replays a lambda of builder calls on
 * every toString and then lets the base class produce the text; render() does this once on a
 * temporary node. The last two tests keep a node of their own to check what state the builder
 * holds between renderings and across a copy.
 */
#include "BaseNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quorvex {
namespace protocol {
namespace {

// A node whose rendering is whatever the test scripts into the builder.
class ScriptedNode : public BaseNode {
 public:
  explicit ScriptedNode(std::function<void(ScriptedNode&)> script) : mScript(std::move(script)) {}

  std::string toString() override {
    // The script runs first because the base class renders what the builder holds at that moment.
    mScript(*this);
    return BaseNode::toString();
  }

  using BaseNode::endArray;
  using BaseNode::endObj;
  using BaseNode::setProperty;
  using BaseNode::setValue;
  using BaseNode::startArray;
  using BaseNode::startObj;

 private:
  std::function<void(ScriptedNode&)> mScript;
};

std::string render(std::function<void(ScriptedNode&)> script) {
  ScriptedNode node(std::move(script));
  return node.toString();
}

TEST(BaseNodeTest, ObjectWithTwoFields) {
  EXPECT_EQ(render([](ScriptedNode& n) {
              n.startObj();
              n.setProperty("a");
              n.setValue(1);
              n.setProperty("b");
              n.setValue("x");
              n.endObj();
            }),
            "{ a : 1, b : x }");
}

// The opening and closing marks each bring their own space, so an empty object or list shows two
// in a row.
TEST(BaseNodeTest, EmptyObjectAndEmptyList) {
  EXPECT_EQ(render([](ScriptedNode& n) {
              n.startObj();
              n.endObj();
            }),
            "{  }");
  EXPECT_EQ(render([](ScriptedNode& n) {
              n.startObj();
              n.setProperty("list");
              n.startArray();
              n.endArray();
              n.endObj();
            }),
            "{ list : [  ] }");
}

TEST(BaseNodeTest, ListsAndNestedNodesSitBetweenFields) {
  ScriptedNode inner([](ScriptedNode& n) {
    n.startObj();
    n.setProperty("c");
    n.setValue(true);
    n.endObj();
  });
  EXPECT_EQ(render([&inner](ScriptedNode& n) {
              n.startObj();
              n.setProperty("ids");
              n.startArray();
              n.setValue(1);
              n.setValue(2);
              n.endArray();
              n.setProperty("inner");
              // A nested node goes in as its finished text, and the separator before "last" has to
              // follow it as after a plain value.
              n.setValue(inner.toString());
              n.setProperty("last");
              n.setValue(false);
              n.endObj();
            }),
            "{ ids : [ 1, 2 ], inner : { c : true }, last : false }");
}

// Doubles show six significant digits: 123456.0 stays whole while 1234567.0 becomes 1.23457e+06.
// Quotes are neither added nor escaped. The null text renders as nothing but still gets its
// separator, hence the trailing ", ".
TEST(BaseNodeTest, ValueKinds) {
  EXPECT_EQ(render([](ScriptedNode& n) {
              n.setValue(-5LL);
              n.setValue(18446744073709551615ULL);
              n.setValue(0.5);
              n.setValue(1234567.0);
              n.setValue(1e-9);
              n.setValue(100.0);
              n.setValue(123456.0);
              n.setValue(-1e6);
              n.setValue(std::string("quoted \"not\""));
              n.setValue(static_cast<const char*>(nullptr));
            }),
            "-5, 18446744073709551615, 0.5, 1.23457e+06, 1e-09, 100, 123456, -1e+06, "
            "quoted \"not\", ");
}

// The value ends just like a separator, so closing the object must not strip it: "x, " followed by
// " }" leaves two spaces.
TEST(BaseNodeTest, TextEndingInCommaKeepsItsComma) {
  EXPECT_EQ(render([](ScriptedNode& n) {
              n.startObj();
              n.setProperty("t");
              n.setValue("x, ");
              n.endObj();
            }),
            "{ t : x,  }");
}

TEST(BaseNodeTest, EmptyBuilderGivesEmptyText) {
  EXPECT_EQ(render([](ScriptedNode&) {}), "");
}

// The script appends the same calls again on the second rendering, so text left over from the
// first would show up here.
TEST(BaseNodeTest, RenderingTwiceGivesTheSameText) {
  ScriptedNode node([](ScriptedNode& n) {
    n.startObj();
    n.setProperty("a");
    n.setValue(1);
    n.endObj();
  });
  const std::string first = node.toString();
  EXPECT_EQ(node.toString(), first);
}

TEST(BaseNodeTest, CopyStartsWithAnEmptyBuilder) {
  ScriptedNode source([](ScriptedNode&) {});
  // Written straight into the builder, since the empty script adds nothing; the copy must not take
  // this text, and the source must keep it.
  source.setValue("pending");
  ScriptedNode copy(source);
  EXPECT_EQ(copy.toString(), "");
  EXPECT_EQ(source.toString(), "pending");
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex
