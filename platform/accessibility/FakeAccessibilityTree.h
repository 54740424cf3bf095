// In-memory accessibility tree for tests.
//
//   FakeAccessibilityTree tree;
//   auto window = tree.addElement({{"AXRole", "AXWindow"}});
//   auto web = tree.addElement({{"AXRole", "AXWebArea"}}, window);
//   tree.setFocused(web);
//
// Counts reads per attribute; elements can be made unreadable. Thread-safe.
#pragma once

#include <map>
#include <mutex>

#include "platform/accessibility/AccessibilityTree.h"

namespace zorel::platform {

class FakeAccessibilityTree final : public AccessibilityTree {
 public:
  using Attributes = std::map<std::string, std::string, std::less<>>;

  // Adds an element (as the last child of `parent`, when given).
  AccessibilityElementRef addElement(Attributes attributes, const AccessibilityElementRef& parent = nullptr);
  void setAttribute(const AccessibilityElementRef& element, std::string attribute, std::string value);
  void setFocused(AccessibilityElementRef element);
  // Reads of this element fail from now on (attributes and children).
  void makeUnreadable(const AccessibilityElementRef& element);

  std::optional<std::string> stringAttribute(const AccessibilityElementRef& element,
                                             std::string_view attribute) override;
  std::optional<std::vector<AccessibilityElementRef>> children(const AccessibilityElementRef& element) override;
  AccessibilityElementRef focusedElement() override;
  AccessibilityElementRef application(const AccessibilityElementRef& element) override;
  bool isSameElement(const AccessibilityElementRef& a, const AccessibilityElementRef& b) override;
  void setMessagingTimeout(std::chrono::duration<double> timeout) override;

  int attributeReads() const;
  int childListings() const;
  std::chrono::duration<double> messagingTimeout() const;

 private:
  struct Node;
  Node* node(const AccessibilityElementRef& element) const;

  mutable std::mutex mutex_;  // guards everything below and every Node
  std::vector<std::shared_ptr<Node>> nodes_;
  AccessibilityElementRef focused_;
  int attributeReads_ = 0;
  int childListings_ = 0;
  std::chrono::duration<double> timeout_{0.1};
};

}  // namespace zorel::platform
