// In-memory accessibility tree for tests.
//
//   FakeAccessibilityTree tree;
//   auto window = tree.addElement({{"AXRole", "AXWindow"}});
//   auto web = tree.addElement({{"AXRole", "AXWebArea"}}, window);
//   tree.setFocused(web);
//
// Counts reads per attribute; elements can be made unreadable. Text fields:
// "AXValue" holds the text, "AXSelectedTextRange" reads "location,length"
// (UTF-16 units), "AXNumberOfCharacters" a number; string-for-range reads
// come from "AXValue" unless the element sets "AXStringForRange" to
// "unsupported". Reads can be held (a hung application) until released.
// Thread-safe.
#pragma once

#include <condition_variable>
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

  void setApplication(std::int32_t pid, AccessibilityElementRef application);
  void setElementAttribute(const AccessibilityElementRef& element, std::string attribute,
                           AccessibilityElementRef value);
  void setElementArrayAttribute(const AccessibilityElementRef& element, std::string attribute,
                                std::vector<AccessibilityElementRef> value);
  void setSettable(const AccessibilityElementRef& element, std::string attribute, std::optional<bool> settable);
  // While held, every read waits (a hung application); release lets them go.
  void holdReads(bool held);

  AccessibilityElementRef applicationElement(std::int32_t pid) override;
  AccessibilityElementRef elementAttribute(const AccessibilityElementRef& element, std::string_view attribute) override;
  std::optional<std::vector<AccessibilityElementRef>> elementArrayAttribute(const AccessibilityElementRef& element,
                                                                            std::string_view attribute) override;
  std::optional<bool> isAttributeSettable(const AccessibilityElementRef& element, std::string_view attribute) override;
  std::optional<AccessibilityTextRange> selectedTextRange(const AccessibilityElementRef& element) override;
  std::optional<std::int64_t> characterCount(const AccessibilityElementRef& element) override;
  std::optional<std::string> stringForRange(const AccessibilityElementRef& element, AccessibilityTextRange range) override;
  bool setSelectedTextRange(const AccessibilityElementRef& element, AccessibilityTextRange range) override;

  int attributeReads() const;
  int childListings() const;
  std::chrono::duration<double> messagingTimeout() const;

 private:
  struct Node;
  Node* node(const AccessibilityElementRef& element) const;
  // Waits while reads are held; returns the readable node or null.
  Node* readable(std::unique_lock<std::mutex>& lock, const AccessibilityElementRef& element);

  mutable std::mutex mutex_;  // guards everything below and every Node
  std::vector<std::shared_ptr<Node>> nodes_;
  AccessibilityElementRef focused_;
  int attributeReads_ = 0;
  int childListings_ = 0;
  std::chrono::duration<double> timeout_{0.1};
  std::map<std::int32_t, AccessibilityElementRef> applications_;
  bool held_ = false;
  std::condition_variable released_;
};

}  // namespace zorel::platform
