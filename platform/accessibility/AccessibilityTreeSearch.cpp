#include "platform/accessibility/AccessibilityTreeSearch.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zorel {

namespace {

platform::AccessibilityElementRef breadthFirst(const platform::AccessibilityElementRef& root, int maxDepth,
                                               int maxChildren, AccessibilityCaptureBudget& budget,
                                               ScreenTextCaptureContext& context, std::string_view attribute,
                                               std::string_view target) {
  std::vector<std::pair<platform::AccessibilityElementRef, int>> queue{{root, 0}};
  size_t next = 0;
  while (next < queue.size()) {
    if (budget.isCancelled() || budget.isPastDeadline() || budget.remainingNodes < 1) return nullptr;
    --budget.remainingNodes;
    const auto [element, depth] = queue[next];
    const auto value = context.copyStringAttribute(element, attribute);
    if (value && *value == target && !budget.isCancelled() && !budget.isPastDeadline()) return element;
    ++next;
    if (depth < maxDepth && !budget.isCancelled() && !budget.isPastDeadline()) {
      if (auto children = context.childElements(element, std::nullopt)) {
        const auto queuedNotVisited = static_cast<std::int64_t>(queue.size() - next);
        const std::int64_t room = std::max<std::int64_t>(0, budget.remainingNodes - queuedNotVisited);
        const auto take = std::min<std::int64_t>({static_cast<std::int64_t>(std::max(maxChildren, 0)), room,
                                                  static_cast<std::int64_t>(children->size())});
        for (std::int64_t i = 0; i < take; ++i) queue.emplace_back((*children)[static_cast<size_t>(i)], depth + 1);
      }
    }
  }
  return nullptr;
}

}  // namespace

platform::AccessibilityElementRef findFirstElementWithSubrole(const platform::AccessibilityElementRef& root,
                                                              int maxDepth, int maxChildren,
                                                              AccessibilityCaptureBudget& budget,
                                                              ScreenTextCaptureContext& context,
                                                              std::string_view subrole) {
  return breadthFirst(root, maxDepth, maxChildren, budget, context, platform::attr::kSubrole, subrole);
}

platform::AccessibilityElementRef findFirstWebArea(const platform::AccessibilityElementRef& root, int maxDepth,
                                                   int maxChildren, AccessibilityCaptureBudget& budget,
                                                   ScreenTextCaptureContext& context) {
  return breadthFirst(root, maxDepth, maxChildren, budget, context, platform::attr::kRole, platform::role::kWebArea);
}

}  // namespace zorel
