// Breadth-first searches of another application's accessibility tree, bounded
// by a capture budget: level by level, children in the application's order,
// each visited element (the root too) taking one node of the budget. An
// element at the maximum depth is compared but not expanded; at most
// `maxChildren` children of one element are queued, and never more than the
// budget still has room for. A match found after the capture was cancelled or
// its deadline passed is not returned.
//
// Runs on the caller's thread (the capture's); only the budget's cancellation
// flag is shared with other threads.
#pragma once

#include <string_view>

#include "platform/accessibility/AccessibilityCaptureBudget.h"
#include "platform/accessibility/ScreenTextCaptureContext.h"
#include "platform/accessibility/AccessibilityTree.h"

namespace zorel {

// The first element whose "AXSubrole" equals `subrole`, or null.
platform::AccessibilityElementRef findFirstElementWithSubrole(const platform::AccessibilityElementRef& root,
                                                              int maxDepth, int maxChildren,
                                                              AccessibilityCaptureBudget& budget,
                                                              ScreenTextCaptureContext& context,
                                                              std::string_view subrole);

// The first element whose "AXRole" is "AXWebArea", or null.
platform::AccessibilityElementRef findFirstWebArea(const platform::AccessibilityElementRef& root, int maxDepth,
                                                   int maxChildren, AccessibilityCaptureBudget& budget,
                                                   ScreenTextCaptureContext& context);

}  // namespace zorel
