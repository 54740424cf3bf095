// Another application's accessibility tree, read the way the application's
// screen-text and context capture expect: elements with attributes named as
// the capture code names them ("AXRole", "AXSubrole", "AXTitle", "AXValue",
// ...), their children, and the element that has keyboard focus.
//
//   auto focused = tree.focusedElement();
//   if (focused && tree.stringAttribute(focused, attr::kRole) == role::kTextArea) ...
//
// Implementations: AtspiAccessibilityTree (AT-SPI) and FakeAccessibilityTree.
// Reads can hang on an unresponsive application: every read is bounded by the
// messaging time-out (setMessagingTimeout).
// Thread-safety: implementations are thread-safe; capture runs off the main
// thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorel::platform {

// One element of the tree. Opaque; compare elements with isSameElement().
class AccessibilityElement {
 public:
  virtual ~AccessibilityElement() = default;
};
using AccessibilityElementRef = std::shared_ptr<AccessibilityElement>;

namespace attr {
inline constexpr std::string_view kRole = "AXRole";
inline constexpr std::string_view kSubrole = "AXSubrole";
inline constexpr std::string_view kRoleDescription = "AXRoleDescription";
inline constexpr std::string_view kTitle = "AXTitle";
inline constexpr std::string_view kDescription = "AXDescription";
inline constexpr std::string_view kValue = "AXValue";
inline constexpr std::string_view kSelectedText = "AXSelectedText";
inline constexpr std::string_view kChildren = "AXChildren";
inline constexpr std::string_view kFocusedUIElement = "AXFocusedUIElement";
inline constexpr std::string_view kFocusedWindow = "AXFocusedWindow";
inline constexpr std::string_view kMainWindow = "AXMainWindow";
inline constexpr std::string_view kWindows = "AXWindows";
inline constexpr std::string_view kWindow = "AXWindow";
}  // namespace attr

namespace role {
inline constexpr std::string_view kApplication = "AXApplication";
inline constexpr std::string_view kWindow = "AXWindow";
inline constexpr std::string_view kWebArea = "AXWebArea";
inline constexpr std::string_view kTextField = "AXTextField";
inline constexpr std::string_view kTextArea = "AXTextArea";
inline constexpr std::string_view kStaticText = "AXStaticText";
inline constexpr std::string_view kGroup = "AXGroup";
inline constexpr std::string_view kButton = "AXButton";
inline constexpr std::string_view kList = "AXList";
inline constexpr std::string_view kTable = "AXTable";
inline constexpr std::string_view kOutline = "AXOutline";
inline constexpr std::string_view kRow = "AXRow";
inline constexpr std::string_view kCell = "AXCell";
inline constexpr std::string_view kScrollArea = "AXScrollArea";
inline constexpr std::string_view kUnknown = "AXUnknown";
inline constexpr std::string_view kSecureTextField = "AXSecureTextField";
inline constexpr std::string_view kComboBox = "AXComboBox";
inline constexpr std::string_view kSearchField = "AXSearchField";
inline constexpr std::string_view kTerminal = "AXTerminal";
}  // namespace role

// A text range in UTF-16 code units: every text position this layer reports
// or takes is in these units (AT-SPI's character offsets are converted), so a
// caret read once and checked again later is compared in one unit.
struct AccessibilityTextRange {
  std::int64_t location = 0;
  std::int64_t length = 0;
  bool operator==(const AccessibilityTextRange&) const = default;
};

class AccessibilityTree {
 public:
  virtual ~AccessibilityTree() = default;

  // An attribute as text; none when the element lacks it, the read failed or
  // timed out, or the value is not text.
  virtual std::optional<std::string> stringAttribute(const AccessibilityElementRef& element,
                                                     std::string_view attribute) = 0;
  // The element's children in the application's order; none when they cannot
  // be read.
  virtual std::optional<std::vector<AccessibilityElementRef>> children(const AccessibilityElementRef& element) = 0;
  // The element with keyboard focus in the active window; null when none is
  // known.
  virtual AccessibilityElementRef focusedElement() = 0;
  // The application that owns an element; null when unknown.
  virtual AccessibilityElementRef application(const AccessibilityElementRef& element) = 0;
  virtual bool isSameElement(const AccessibilityElementRef& a, const AccessibilityElementRef& b) = 0;
  // Upper bound of each later read (clamped to at least 1 ms).
  virtual void setMessagingTimeout(std::chrono::duration<double> timeout) = 0;

  // --- Text fields of a given application. Every read answers none (or
  // null, or false) when the element lacks it, the read failed or timed out.

  // The application element of a process; null when it has none on the bus.
  virtual AccessibilityElementRef applicationElement(std::int32_t /*pid*/) { return nullptr; }
  // An attribute whose value is an element: "AXFocusedUIElement" (of an
  // application), "AXWindow" (of any element), "AXFocusedWindow" and
  // "AXMainWindow" (of an application).
  virtual AccessibilityElementRef elementAttribute(const AccessibilityElementRef& /*element*/,
                                                   std::string_view /*attribute*/) {
    return nullptr;
  }
  // An attribute whose value is a list of elements ("AXWindows").
  virtual std::optional<std::vector<AccessibilityElementRef>> elementArrayAttribute(
      const AccessibilityElementRef& /*element*/, std::string_view /*attribute*/) {
    return std::nullopt;
  }
  // Whether the attribute can be written ("AXValue": an editable text).
  virtual std::optional<bool> isAttributeSettable(const AccessibilityElementRef& /*element*/,
                                                  std::string_view /*attribute*/) {
    return std::nullopt;
  }
  virtual std::optional<AccessibilityTextRange> selectedTextRange(const AccessibilityElementRef& /*element*/) {
    return std::nullopt;
  }
  virtual std::optional<std::int64_t> characterCount(const AccessibilityElementRef& /*element*/) { return std::nullopt; }
  virtual std::optional<std::string> stringForRange(const AccessibilityElementRef& /*element*/,
                                                    AccessibilityTextRange /*range*/) {
    return std::nullopt;
  }
  virtual bool setSelectedTextRange(const AccessibilityElementRef& /*element*/, AccessibilityTextRange /*range*/) {
    return false;
  }
};

}  // namespace zorel::platform
