// What a walk of another application's accessibility tree reads through the
// screen-text capture: one attribute as text, within the capture's time and
// cancellation budget, and the children a walk should visit. The screen-text
// capture service implements it; the tree searches beside it
// (AccessibilityTreeSearch.h) use it.
//
// Thread-safety: used on the capture's own thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/accessibility/AccessibilityTree.h"

namespace zorel {

class ScreenTextCaptureContext {
 public:
  virtual ~ScreenTextCaptureContext() = default;

  // The attribute as text; none at once when the capture is cancelled or past
  // its deadline, and none for a value that is not text or a failed read.
  // Does not consume the budget's node count.
  virtual std::optional<std::string> copyStringAttribute(const platform::AccessibilityElementRef& element,
                                                         std::string_view attribute) = 0;
  // The children to visit, without duplicates and in the application's order;
  // none instead of an empty list. `role`: the element's role when the caller
  // knows it (tables, outlines, lists and scroll areas add their visible and
  // selected rows first), none otherwise.
  virtual std::optional<std::vector<platform::AccessibilityElementRef>> childElements(
      const platform::AccessibilityElementRef& element, std::optional<std::string_view> role) = 0;
};

}  // namespace zorel
