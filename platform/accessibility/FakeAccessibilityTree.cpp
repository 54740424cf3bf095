#include "platform/accessibility/FakeAccessibilityTree.h"

#include <algorithm>

namespace zorel::platform {

struct FakeAccessibilityTree::Node : AccessibilityElement {
  Attributes attributes;
  std::vector<std::weak_ptr<Node>> children;
  std::weak_ptr<Node> parent;
  bool readable = true;
};

FakeAccessibilityTree::Node* FakeAccessibilityTree::node(const AccessibilityElementRef& element) const {
  return dynamic_cast<Node*>(element.get());
}

AccessibilityElementRef FakeAccessibilityTree::addElement(Attributes attributes, const AccessibilityElementRef& parent) {
  std::lock_guard lock(mutex_);
  auto n = std::make_shared<Node>();
  n->attributes = std::move(attributes);
  if (Node* p = node(parent)) {
    p->children.push_back(n);
    n->parent = std::static_pointer_cast<Node>(parent);
  }
  nodes_.push_back(n);
  return n;
}

void FakeAccessibilityTree::setAttribute(const AccessibilityElementRef& element, std::string attribute,
                                         std::string value) {
  std::lock_guard lock(mutex_);
  if (Node* n = node(element)) n->attributes[std::move(attribute)] = std::move(value);
}

void FakeAccessibilityTree::setFocused(AccessibilityElementRef element) {
  std::lock_guard lock(mutex_);
  focused_ = std::move(element);
}

void FakeAccessibilityTree::makeUnreadable(const AccessibilityElementRef& element) {
  std::lock_guard lock(mutex_);
  if (Node* n = node(element)) n->readable = false;
}

std::optional<std::string> FakeAccessibilityTree::stringAttribute(const AccessibilityElementRef& element,
                                                                  std::string_view attribute) {
  std::lock_guard lock(mutex_);
  ++attributeReads_;
  Node* n = node(element);
  if (!n || !n->readable) return std::nullopt;
  auto it = n->attributes.find(attribute);
  if (it == n->attributes.end()) return std::nullopt;
  return it->second;
}

std::optional<std::vector<AccessibilityElementRef>> FakeAccessibilityTree::children(
    const AccessibilityElementRef& element) {
  std::lock_guard lock(mutex_);
  ++childListings_;
  Node* n = node(element);
  if (!n || !n->readable) return std::nullopt;
  std::vector<AccessibilityElementRef> out;
  for (const auto& c : n->children) {
    if (auto child = c.lock()) out.push_back(child);
  }
  return out;
}

AccessibilityElementRef FakeAccessibilityTree::focusedElement() {
  std::lock_guard lock(mutex_);
  return focused_;
}

AccessibilityElementRef FakeAccessibilityTree::application(const AccessibilityElementRef& element) {
  std::lock_guard lock(mutex_);
  Node* n = node(element);
  if (!n) return nullptr;
  std::shared_ptr<Node> current = std::static_pointer_cast<Node>(element);
  while (auto parent = current->parent.lock()) current = parent;
  return current;
}

bool FakeAccessibilityTree::isSameElement(const AccessibilityElementRef& a, const AccessibilityElementRef& b) {
  return a && a == b;
}

void FakeAccessibilityTree::setMessagingTimeout(std::chrono::duration<double> timeout) {
  std::lock_guard lock(mutex_);
  timeout_ = std::max(timeout, std::chrono::duration<double>(0.001));
}

int FakeAccessibilityTree::attributeReads() const {
  std::lock_guard lock(mutex_);
  return attributeReads_;
}

int FakeAccessibilityTree::childListings() const {
  std::lock_guard lock(mutex_);
  return childListings_;
}

std::chrono::duration<double> FakeAccessibilityTree::messagingTimeout() const {
  std::lock_guard lock(mutex_);
  return timeout_;
}

}  // namespace zorel::platform
