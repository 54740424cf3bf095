// The focused element a paste goes to, and the in-place replacement of an
// inserted Draft.
//
// Text positions are UTF-16 code units, as the accessibility layer reports
// them (platform/accessibility converts AT-SPI's character offsets), so a
// caret read at capture time and re-checked before the paste is in one unit.
// Elements are compared through the accessibility tree, never by pointer.
// Plain values; thread-compatible.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/accessibility/AccessibilityTree.h"

namespace zorel {

struct DraftTextRange {
  std::int64_t location = 0;
  std::int64_t length = 0;
  bool operator==(const DraftTextRange&) const = default;
};

using ElementEquality =
    std::function<bool(const platform::AccessibilityElementRef&, const platform::AccessibilityElementRef&)>;

struct PasteTarget {
  platform::AccessibilityElementRef element;
  platform::AccessibilityElementRef window;
  bool isSecure = false;
  // Filled only when details were asked for.
  std::optional<std::string> role;
  std::optional<bool> isValueSettable;
  std::optional<std::int64_t> characterCount;
  std::optional<std::int64_t> selectionLength;

  // Same element, and the same window when both windows are known.
  bool sameTarget(const PasteTarget& other, const ElementEquality& same) const {
    if (!element || !other.element || !same(element, other.element)) return false;
    return !window || !other.window || same(window, other.window);
  }
};

struct DraftReplacementRequest {
  std::int32_t pid = 0;
  PasteTarget target;
  DraftTextRange range;
  std::int64_t expectedCharacterCount = 0;
  std::string expectedText;
  std::optional<DraftTextRange> expectedSelection;
};

struct DraftReplacementState {
  PasteTarget target;
  DraftTextRange selection;
  std::int64_t characterCount = 0;
  std::string textAtRange;

  // Whether the field still shows the request's Draft: same window, not
  // secure, same element, same length, the same text at the range, and (when
  // given) the same selection.
  bool matches(const DraftReplacementRequest& request, const std::optional<DraftTextRange>& selection,
               const ElementEquality& same) const {
    if (target.window) {
      if (!request.target.window || !same(target.window, request.target.window)) return false;
    } else if (request.target.window) {
      return false;
    }
    if (target.isSecure) return false;
    if (!target.element || !request.target.element || !same(target.element, request.target.element)) return false;
    if (characterCount != request.expectedCharacterCount) return false;
    if (textAtRange != request.expectedText) return false;
    return !selection || this->selection == *selection;
  }
};

}  // namespace zorel
