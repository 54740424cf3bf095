#include "platform/accessibility/FakeAccessibilityTree.h"

#include <algorithm>
#include <cstdlib>

#include "platform/accessibility/Utf16Text.h"

namespace zorel::platform {

struct FakeAccessibilityTree::Node : AccessibilityElement {
  Attributes attributes;
  std::map<std::string, std::weak_ptr<AccessibilityElement>, std::less<>> elements;
  std::map<std::string, std::vector<std::weak_ptr<AccessibilityElement>>, std::less<>> elementLists;
  std::map<std::string, std::optional<bool>, std::less<>> settable;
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
  std::unique_lock lock(mutex_);
  Node* n = readable(lock, element);
  if (!n) return std::nullopt;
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

FakeAccessibilityTree::Node* FakeAccessibilityTree::readable(std::unique_lock<std::mutex>& lock,
                                                              const AccessibilityElementRef& element) {
  released_.wait(lock, [&] { return !held_; });
  ++attributeReads_;
  Node* n = node(element);
  return n && n->readable ? n : nullptr;
}

void FakeAccessibilityTree::setApplication(std::int32_t pid, AccessibilityElementRef application) {
  std::lock_guard lock(mutex_);
  applications_[pid] = std::move(application);
}

void FakeAccessibilityTree::setElementAttribute(const AccessibilityElementRef& element, std::string attribute,
                                                AccessibilityElementRef value) {
  std::lock_guard lock(mutex_);
  if (Node* n = node(element)) n->elements[std::move(attribute)] = value;
}

void FakeAccessibilityTree::setElementArrayAttribute(const AccessibilityElementRef& element, std::string attribute,
                                                     std::vector<AccessibilityElementRef> value) {
  std::lock_guard lock(mutex_);
  if (Node* n = node(element)) n->elementLists[std::move(attribute)] = {value.begin(), value.end()};
}

void FakeAccessibilityTree::setSettable(const AccessibilityElementRef& element, std::string attribute,
                                        std::optional<bool> settable) {
  std::lock_guard lock(mutex_);
  if (Node* n = node(element)) n->settable[std::move(attribute)] = settable;
}

void FakeAccessibilityTree::holdReads(bool held) {
  {
    std::lock_guard lock(mutex_);
    held_ = held;
  }
  released_.notify_all();
}

AccessibilityElementRef FakeAccessibilityTree::applicationElement(std::int32_t pid) {
  std::unique_lock lock(mutex_);
  released_.wait(lock, [&] { return !held_; });
  auto it = applications_.find(pid);
  return it == applications_.end() ? nullptr : it->second;
}

AccessibilityElementRef FakeAccessibilityTree::elementAttribute(const AccessibilityElementRef& element,
                                                                std::string_view attribute) {
  std::unique_lock lock(mutex_);
  Node* n = readable(lock, element);
  if (!n) return nullptr;
  auto it = n->elements.find(attribute);
  return it == n->elements.end() ? nullptr : it->second.lock();
}

std::optional<std::vector<AccessibilityElementRef>> FakeAccessibilityTree::elementArrayAttribute(
    const AccessibilityElementRef& element, std::string_view attribute) {
  std::unique_lock lock(mutex_);
  Node* n = readable(lock, element);
  if (!n) return std::nullopt;
  auto it = n->elementLists.find(attribute);
  if (it == n->elementLists.end()) return std::nullopt;
  std::vector<AccessibilityElementRef> out;
  for (const auto& weak : it->second) {
    if (auto e = weak.lock()) out.push_back(e);
  }
  return out;
}

std::optional<bool> FakeAccessibilityTree::isAttributeSettable(const AccessibilityElementRef& element,
                                                               std::string_view attribute) {
  std::unique_lock lock(mutex_);
  Node* n = readable(lock, element);
  if (!n) return std::nullopt;
  auto it = n->settable.find(attribute);
  return it == n->settable.end() ? std::optional<bool>(false) : it->second;
}

std::optional<AccessibilityTextRange> FakeAccessibilityTree::selectedTextRange(const AccessibilityElementRef& element) {
  std::unique_lock lock(mutex_);
  Node* n = readable(lock, element);
  if (!n) return std::nullopt;
  auto it = n->attributes.find("AXSelectedTextRange");
  if (it == n->attributes.end()) return std::nullopt;
  const auto comma = it->second.find(',');
  if (comma == std::string::npos) return std::nullopt;
  return AccessibilityTextRange{std::atoll(it->second.c_str()), std::atoll(it->second.c_str() + comma + 1)};
}

std::optional<std::int64_t> FakeAccessibilityTree::characterCount(const AccessibilityElementRef& element) {
  std::unique_lock lock(mutex_);
  Node* n = readable(lock, element);
  if (!n) return std::nullopt;
  auto it = n->attributes.find("AXNumberOfCharacters");
  if (it == n->attributes.end()) return std::nullopt;
  return std::atoll(it->second.c_str());
}

std::optional<std::string> FakeAccessibilityTree::stringForRange(const AccessibilityElementRef& element,
                                                                 AccessibilityTextRange range) {
  std::unique_lock lock(mutex_);
  Node* n = readable(lock, element);
  if (!n) return std::nullopt;
  if (auto it = n->attributes.find("AXStringForRange"); it != n->attributes.end() && it->second == "unsupported") {
    return std::nullopt;
  }
  auto value = n->attributes.find("AXValue");
  if (value == n->attributes.end() || range.location < 0 || range.length < 0) return std::nullopt;
  return utf16Substring(value->second, range.location, range.length);
}

bool FakeAccessibilityTree::setSelectedTextRange(const AccessibilityElementRef& element, AccessibilityTextRange range) {
  std::unique_lock lock(mutex_);
  Node* n = readable(lock, element);
  if (!n) return false;
  n->attributes["AXSelectedTextRange"] = std::to_string(range.location) + "," + std::to_string(range.length);
  return true;
}

}  // namespace zorel::platform
