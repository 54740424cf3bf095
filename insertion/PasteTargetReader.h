// Reads of the front application's focused element for a delivery: the
// capture of a PasteTarget, its caret, length and role, and whether its value
// holds a text; and the classification of a target. Each read is bounded by
// the messaging time-out set on the tree (0.15 s); none throws, and any
// failure is an absent answer.
//
// Blocking: run these off the main actor (BoundedAccessibilityReads does).
// Thread-safety: as thread-safe as the tree (AccessibilityTree
// implementations are).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ai/PasteTargetClass.h"
#include "insertion/PasteTarget.h"
#include "platform/accessibility/AccessibilityTree.h"

namespace zorel {

class PasteTargetReader {
 public:
  explicit PasteTargetReader(platform::AccessibilityTree& tree) : tree_(tree) {}

  std::optional<PasteTarget> captureTarget(std::int32_t pid, bool includeDetails);
  std::optional<DraftTextRange> readSelectedRange(const platform::AccessibilityElementRef& element);
  std::optional<std::int64_t> readCharacterCount(const platform::AccessibilityElementRef& element);
  std::optional<std::string> readRole(const platform::AccessibilityElementRef& element);
  std::optional<bool> valueContainsText(const platform::AccessibilityElementRef& element, const std::string& text);
  std::optional<std::string> stringForRange(const platform::AccessibilityElementRef& element, DraftTextRange range);
  // The replacement state of a Draft request: all four reads must answer.
  std::optional<DraftReplacementState> readReplacementState(const DraftReplacementRequest& request);

  // `identity` is the running application's identity (file managers and
  // terminals are told by it).
  PasteTargetClassValue classifyTarget(std::int32_t pid, const std::optional<PasteTarget>& target,
                                       const std::optional<std::string>& identity, bool guardsEnabled);

  bool sameElement(const platform::AccessibilityElementRef& a, const platform::AccessibilityElementRef& b) {
    return tree_.isSameElement(a, b);
  }

 private:
  platform::AccessibilityTree& tree_;
};

}  // namespace zorel
