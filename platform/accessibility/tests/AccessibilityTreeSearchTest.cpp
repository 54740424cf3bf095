#include "platform/accessibility/AccessibilityTreeSearch.h"

#include <gtest/gtest.h>

#include "platform/accessibility/AccessibilityCaptureCancellation.h"
#include "platform/accessibility/FakeAccessibilityTree.h"

namespace zorel {
namespace {

using platform::AccessibilityElementRef;
using platform::FakeAccessibilityTree;

// A capture context over the fake tree that records the order of reads and
// can run a hook on each read (to cancel or move the clock mid-walk).
class FakeContext final : public ScreenTextCaptureContext {
 public:
  explicit FakeContext(FakeAccessibilityTree& tree) : tree_(tree) {}
  std::optional<std::string> copyStringAttribute(const AccessibilityElementRef& element,
                                                 std::string_view attribute) override {
    visited.push_back(tree_.stringAttribute(element, "name").value_or("?"));
    if (onRead) onRead(visited.back());
    return tree_.stringAttribute(element, attribute);
  }
  std::optional<std::vector<AccessibilityElementRef>> childElements(const AccessibilityElementRef& element,
                                                                    std::optional<std::string_view>) override {
    auto kids = tree_.children(element);
    if (kids && kids->empty()) return std::nullopt;
    return kids;
  }
  std::vector<std::string> visited;
  std::function<void(const std::string&)> onRead;

 private:
  FakeAccessibilityTree& tree_;
};

class TreeSearchTest : public ::testing::Test {
 protected:
  FakeAccessibilityTree tree;
  FakeContext context{tree};
  double now = 0;
  AccessibilityCaptureCancellation cancellation;
  AccessibilityElementRef root, a, b, a1, a2, b1;

  void SetUp() override {
    // root ─ a ─ a1, a2 (a2 is the web area)
    //      └ b ─ b1 (subrole AXLandmarkMain)
    root = tree.addElement({{"name", "root"}, {"AXRole", "AXWindow"}});
    a = tree.addElement({{"name", "a"}, {"AXRole", "AXGroup"}}, root);
    b = tree.addElement({{"name", "b"}, {"AXRole", "AXGroup"}}, root);
    a1 = tree.addElement({{"name", "a1"}, {"AXRole", "AXButton"}}, a);
    a2 = tree.addElement({{"name", "a2"}, {"AXRole", "AXWebArea"}}, a);
    b1 = tree.addElement({{"name", "b1"}, {"AXRole", "AXGroup"}, {"AXSubrole", "AXLandmarkMain"}}, b);
  }
  AccessibilityCaptureBudget budget(std::int64_t nodes, double deadline = 10) {
    return AccessibilityCaptureBudget(deadline, nodes, [this] { return cancellation.isCancelled(); },
                                      [this] { return now; });
  }
};

TEST_F(TreeSearchTest, FindsLevelByLevelInChildOrderAndSpendsTheBudget) {
  auto bg = budget(100);
  EXPECT_EQ(findFirstWebArea(root, 10, 140, bg, context), a2);
  EXPECT_EQ(context.visited, (std::vector<std::string>{"root", "a", "b", "a1", "a2"}));
  EXPECT_EQ(bg.remainingNodes, 95);

  context.visited.clear();
  EXPECT_EQ(findFirstElementWithSubrole(root, 10, 140, bg, context, "AXLandmarkMain"), b1);
  EXPECT_EQ(context.visited.back(), "b1");
  EXPECT_EQ(findFirstElementWithSubrole(root, 10, 140, bg, context, "AXNothing"), nullptr);
}

TEST_F(TreeSearchTest, NoBudgetReadsNothing) {
  auto bg = budget(0);
  EXPECT_EQ(findFirstWebArea(root, 10, 140, bg, context), nullptr);
  EXPECT_TRUE(context.visited.empty());
}

TEST_F(TreeSearchTest, DepthZeroComparesOnlyTheRoot) {
  auto bg = budget(100);
  EXPECT_EQ(findFirstWebArea(root, 0, 140, bg, context), nullptr);
  EXPECT_EQ(context.visited, std::vector<std::string>{"root"});
  auto bg2 = budget(100);
  EXPECT_EQ(findFirstWebArea(a2, 0, 140, bg2, context), a2) << "the root itself may match";
}

TEST_F(TreeSearchTest, ChildrenPerElementAndBudgetRoomLimitWhatIsQueued) {
  auto bg = budget(100);
  EXPECT_EQ(findFirstWebArea(root, 10, 1, bg, context), nullptr) << "only the first child of each element";
  EXPECT_EQ(context.visited, (std::vector<std::string>{"root", "a", "a1"}));

  // 10 nodes left with 8 queued and not yet visited: at most 2 more.
  FakeAccessibilityTree wide;
  FakeContext wideContext(wide);
  auto top = wide.addElement({{"name", "top"}});
  for (int i = 0; i < 8; ++i) wide.addElement({{"name", "c" + std::to_string(i)}}, top);
  auto first = wide.children(top)->at(0);
  for (int i = 0; i < 5; ++i) wide.addElement({{"name", "g" + std::to_string(i)}}, first);
  AccessibilityCaptureBudget wideBudget(10, 11, {}, [] { return 0.0; });
  findFirstWebArea(top, 10, 140, wideBudget, wideContext);
  // top (1) + 8 children + 2 grandchildren = 11 visits.
  EXPECT_EQ(wideContext.visited.size(), 11u);
  EXPECT_EQ(wideContext.visited.back(), "g1");
}

TEST_F(TreeSearchTest, CancellationOrDeadlineStopsTheWalkAndHidesALateMatch) {
  context.onRead = [this](const std::string& name) {
    if (name == "a2") cancellation.cancel();  // cancelled while the match is read
  };
  auto bg = budget(100);
  EXPECT_EQ(findFirstWebArea(root, 10, 140, bg, context), nullptr);
  EXPECT_EQ(context.visited.back(), "a2");

  context.visited.clear();
  context.onRead = [this](const std::string& name) {
    if (name == "a") now = 10;  // the deadline passes mid-walk
  };
  AccessibilityCaptureCancellation fresh;
  auto bg2 = AccessibilityCaptureBudget(10, 100, [&] { return fresh.isCancelled(); }, [this] { return now; });
  EXPECT_EQ(findFirstWebArea(root, 10, 140, bg2, context), nullptr);
  EXPECT_EQ(context.visited, (std::vector<std::string>{"root", "a"}));
}

TEST_F(TreeSearchTest, UnreadableAttributesCountAsNoMatch) {
  tree.makeUnreadable(a2);
  auto bg = budget(100);
  EXPECT_EQ(findFirstWebArea(root, 10, 140, bg, context), nullptr);
}

}  // namespace
}  // namespace zorel
