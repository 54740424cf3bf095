// The accessibility tree of the desktop's applications over AT-SPI (the
// accessibility bus of GNOME, KDE and other desktops; toolkits publish their
// widgets there when the bus is enabled). AT-SPI roles are presented under
// the role names of AccessibilityTree.h; "AXSubrole" comes from the ARIA
// role a web page gave the element ("xml-roles") and from password fields.
//
// When the process has no session bus the tree is empty: every read gives
// none and there is no focused element.
//
// Thread-safe: one mutex serialises every AT-SPI call (libatspi is not
// re-entrant).
#pragma once

#include <mutex>

#include "platform/accessibility/AccessibilityTree.h"

namespace zorel::platform {

class AtspiAccessibilityTree final : public AccessibilityTree {
 public:
  AtspiAccessibilityTree();

  // Whether AT-SPI could be initialised (a session bus exists).
  bool isAvailable() const { return available_; }

  std::optional<std::string> stringAttribute(const AccessibilityElementRef& element,
                                             std::string_view attribute) override;
  std::optional<std::vector<AccessibilityElementRef>> children(const AccessibilityElementRef& element) override;
  AccessibilityElementRef focusedElement() override;
  AccessibilityElementRef application(const AccessibilityElementRef& element) override;
  bool isSameElement(const AccessibilityElementRef& a, const AccessibilityElementRef& b) override;
  void setMessagingTimeout(std::chrono::duration<double> timeout) override;

  AccessibilityElementRef applicationElement(std::int32_t pid) override;
  AccessibilityElementRef elementAttribute(const AccessibilityElementRef& element, std::string_view attribute) override;
  std::optional<std::vector<AccessibilityElementRef>> elementArrayAttribute(const AccessibilityElementRef& element,
                                                                            std::string_view attribute) override;
  std::optional<bool> isAttributeSettable(const AccessibilityElementRef& element, std::string_view attribute) override;
  std::optional<AccessibilityTextRange> selectedTextRange(const AccessibilityElementRef& element) override;
  std::optional<std::int64_t> characterCount(const AccessibilityElementRef& element) override;
  std::optional<std::string> stringForRange(const AccessibilityElementRef& element, AccessibilityTextRange range) override;
  bool setSelectedTextRange(const AccessibilityElementRef& element, AccessibilityTextRange range) override;

 private:
  std::mutex mutex_;  // serialises every libatspi call
  bool available_ = false;
};

// Whether the process can reach a session bus without starting one.
bool hasSessionBus();

}  // namespace zorel::platform
