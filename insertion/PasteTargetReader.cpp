#include "insertion/PasteTargetReader.h"

#include <algorithm>
#include <cctype>

namespace zorel {
namespace {

using namespace std::chrono_literals;
constexpr std::chrono::duration<double> kMessagingTimeout{0.15};

bool containsIgnoringCase(std::string haystack, std::string_view needle) {
  std::transform(haystack.begin(), haystack.end(), haystack.begin(), [](unsigned char c) { return std::tolower(c); });
  return haystack.find(needle) != std::string::npos;
}

}  // namespace

std::optional<PasteTarget> PasteTargetReader::captureTarget(std::int32_t pid, bool includeDetails) {
  tree_.setMessagingTimeout(kMessagingTimeout);
  auto application = tree_.applicationElement(pid);
  if (!application) return std::nullopt;
  auto focused = tree_.elementAttribute(application, platform::attr::kFocusedUIElement);
  if (!focused) return std::nullopt;
  PasteTarget target;
  target.element = focused;
  const auto role = tree_.stringAttribute(focused, platform::attr::kRole);
  const auto subrole = tree_.stringAttribute(focused, platform::attr::kSubrole);
  target.isSecure = role == platform::role::kSecureTextField || (subrole && containsIgnoringCase(*subrole, "secure"));
  target.window = tree_.elementAttribute(focused, platform::attr::kWindow);
  if (includeDetails) {
    target.role = role;
    target.isValueSettable = tree_.isAttributeSettable(focused, platform::attr::kValue);
    target.characterCount = tree_.characterCount(focused);
    if (auto range = tree_.selectedTextRange(focused)) target.selectionLength = range->length;
  }
  return target;
}

std::optional<DraftTextRange> PasteTargetReader::readSelectedRange(const platform::AccessibilityElementRef& element) {
  auto range = tree_.selectedTextRange(element);
  if (!range) return std::nullopt;
  return DraftTextRange{range->location, range->length};
}

std::optional<std::int64_t> PasteTargetReader::readCharacterCount(const platform::AccessibilityElementRef& element) {
  return tree_.characterCount(element);
}

std::optional<std::string> PasteTargetReader::readRole(const platform::AccessibilityElementRef& element) {
  return tree_.stringAttribute(element, platform::attr::kRole);
}

std::optional<bool> PasteTargetReader::valueContainsText(const platform::AccessibilityElementRef& element,
                                                         const std::string& text) {
  auto value = tree_.stringAttribute(element, platform::attr::kValue);
  if (!value) return std::nullopt;
  return value->find(text) != std::string::npos;
}

std::optional<std::string> PasteTargetReader::stringForRange(const platform::AccessibilityElementRef& element,
                                                             DraftTextRange range) {
  return tree_.stringForRange(element, {range.location, range.length});
}

std::optional<DraftReplacementState> PasteTargetReader::readReplacementState(const DraftReplacementRequest& request) {
  auto target = captureTarget(request.pid, false);
  if (!target || !target->element) return std::nullopt;
  auto selection = readSelectedRange(target->element);
  auto count = readCharacterCount(target->element);
  auto text = stringForRange(target->element, request.range);
  if (!selection || !count || !text) return std::nullopt;
  return DraftReplacementState{*target, *selection, *count, *text};
}

PasteTargetClassValue PasteTargetReader::classifyTarget(std::int32_t pid, const std::optional<PasteTarget>& target,
                                                        const std::optional<std::string>& identity, bool guardsEnabled) {
  PasteTargetFacts facts;
  facts.identity = identity;
  if (target && target->element) {
    facts.focusedElement = true;
    facts.role = target->role;
    facts.valueSettable = target->isValueSettable;
  } else if (PasteTargetClass::isFileManager(identity)) {
    // A file manager with nothing focused has no text to paste into.
    tree_.setMessagingTimeout(kMessagingTimeout);
    if (auto application = tree_.applicationElement(pid)) {
      if (!tree_.elementAttribute(application, platform::attr::kFocusedUIElement)) facts.focusedElement = false;
    }
  }
  return PasteTargetClass::classify(facts, guardsEnabled);
}

}  // namespace zorel
