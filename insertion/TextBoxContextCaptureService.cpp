#include "insertion/TextBoxContextCaptureService.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/accessibility/Utf16Text.h"
#include "text/Unicode.h"

namespace zorel {
namespace {

constexpr std::int64_t kSideUnits = 240;
constexpr std::size_t kSideCharacters = 240;
constexpr std::size_t kSelectionCharacters = 400;

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string firstCharacters(const std::string& s, std::size_t n) {
  const auto characters = text::graphemes(s);
  if (characters.size() <= n) return s;
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += characters[i];
  return out;
}

}  // namespace

std::optional<TextBoxContext> TextBoxContextCaptureService::captureFocusedText(std::optional<std::int32_t> pid) {
  if (!trusted_ || !trusted_()) return std::nullopt;
  tree_.setMessagingTimeout(std::chrono::duration<double>(axMessagingTimeoutSeconds));
  platform::AccessibilityElementRef focused;
  if (pid) {
    auto application = tree_.applicationElement(*pid);
    if (!application) return std::nullopt;
    focused = tree_.elementAttribute(application, platform::attr::kFocusedUIElement);
  } else {
    focused = tree_.focusedElement();
  }
  if (!focused) return std::nullopt;

  // A password field is never read beyond its role.
  const auto role = tree_.stringAttribute(focused, platform::attr::kRole);
  if (role == platform::role::kSecureTextField) return std::nullopt;
  if (auto subrole = tree_.stringAttribute(focused, platform::attr::kSubrole)) {
    const std::string s = lower(*subrole);
    if (s.find("secure") != std::string::npos || s.find("password") != std::string::npos) return std::nullopt;
  }

  const auto range = tree_.selectedTextRange(focused);
  std::optional<std::string> selected = tree_.stringAttribute(focused, platform::attr::kSelectedText);
  if (!range) return std::nullopt;
  const std::int64_t L = range->location, N = range->length, E = L + N;
  if (!selected) selected = tree_.stringForRange(focused, {L, N});

  std::optional<std::string> before, after;
  std::optional<std::int64_t> length = tree_.characterCount(focused);
  std::optional<std::string> value;
  if (!length) {
    value = tree_.stringAttribute(focused, platform::attr::kValue);
    if (value) length = platform::utf16Length(*value);
  }
  if (length) {
    const std::int64_t h = std::clamp<std::int64_t>(L, 0, kSideUnits);
    before = tree_.stringForRange(focused, {std::max<std::int64_t>(L - h, 0), h});
    after = tree_.stringForRange(focused, {E, std::min(std::max<std::int64_t>(*length - E, 0), kSideUnits)});
  }
  if (!before || !after || !selected) {
    // Fall back to the whole value, when it is small enough to read.
    if (!value) value = tree_.stringAttribute(focused, platform::attr::kValue);
    if (value && platform::utf16Length(*value) <= maxFullTextLength) {
      const std::int64_t total = platform::utf16Length(*value);
      if (!before) before = platform::utf16Substring(*value, std::max<std::int64_t>(L - kSideUnits, 0), std::min(L, kSideUnits));
      if (!after) after = platform::utf16Substring(*value, E, std::min(std::max<std::int64_t>(total - E, 0), kSideUnits));
      if (!selected) selected = platform::utf16Substring(*value, L, N);
    }
  }
  if (!before || !after) return std::nullopt;
  TextBoxContext context;
  context.beforeText = firstCharacters(*before, kSideCharacters);
  context.afterText = firstCharacters(*after, kSideCharacters);
  if (selected) context.selectedText = firstCharacters(*selected, kSelectionCharacters);
  context.selectionStart = L;
  context.selectionLength = N;
  return context;
}

runtime::Task<std::optional<TextBoxContext>> TextBoxContextCaptureService::capture(std::int32_t pid,
                                                                                   double timeoutSeconds) {
  if (runtime::isCancelled()) co_return std::nullopt;
  std::optional<TextBoxContext> context;
  try {
    auto* self = this;
    auto timeout = [] { return runtime::CancellationError(); };
    auto operation = [self, pid]() -> runtime::Task<std::optional<TextBoxContext>> {
      co_return self->captureFocusedText(pid);
    };
    auto read = runRetainedOperation(gate_, 0, timeoutSeconds, timeout, operation);
    context = co_await read;
  } catch (...) {
    context.reset();
  }
  co_return context;
}

platform::AccessibilityElementRef TargetProvider::focusedWindow(const platform::AccessibilityElementRef& application) {
  tree_.setMessagingTimeout(std::chrono::duration<double>(TextBoxContextCaptureService::axMessagingTimeoutSeconds));
  if (auto window = tree_.elementAttribute(application, platform::attr::kFocusedWindow)) return window;
  if (auto window = tree_.elementAttribute(application, platform::attr::kMainWindow)) return window;
  if (auto windows = tree_.elementArrayAttribute(application, platform::attr::kWindows)) {
    for (const auto& window : *windows) {
      if (window) return window;
    }
  }
  return nullptr;
}

std::optional<std::int64_t> TargetProvider::copyAttribute(const platform::AccessibilityElementRef& element,
                                                          std::string_view attribute) {
  tree_.setMessagingTimeout(std::chrono::duration<double>(TextBoxContextCaptureService::axMessagingTimeoutSeconds));
  auto value = tree_.stringAttribute(element, attribute);
  if (!value) return std::nullopt;
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), number);
  if (error != std::errc() || end != value->data() + value->size()) return std::nullopt;
  return number;
}

}  // namespace zorel
