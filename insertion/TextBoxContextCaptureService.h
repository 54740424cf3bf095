// Reads the text around the caret of the focused field of an application:
// up to 240 UTF-16 units before the selection, 240 after it, and the selected
// text (cut to 240 / 240 / 400 characters), for the dictation's context.
// Password fields are never read. Only reads; never changes the target.
//
//   auto context = co_await service.capture(pid, 0.25);  // none on any failure
//
// captureFocusedText() blocks on the target application (each call bounded
// by the 0.12 s messaging time-out); capture() runs it off the caller's
// actor as a single-flight operation with a time-out: while an abandoned
// capture still runs, every other capture answers none at once.
// Thread-safety: thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/accessibility/AccessibilityTree.h"
#include "runtime/RetainedAsyncOperationGate.h"
#include "runtime/Task.h"
#include "transcription/records/TextBoxContext.h"

namespace zorel {

class TextBoxContextCaptureService {
 public:
  static constexpr std::int64_t maxFullTextLength = 20000;  // UTF-16 units
  static constexpr double axMessagingTimeoutSeconds = 0.12;

  // `trusted`: whether the process may read other applications' trees.
  TextBoxContextCaptureService(platform::AccessibilityTree& tree, std::function<bool()> trusted)
      : tree_(tree), trusted_(std::move(trusted)) {}

  std::optional<TextBoxContext> captureFocusedText(std::optional<std::int32_t> pid);
  runtime::Task<std::optional<TextBoxContext>> capture(std::int32_t pid, double timeoutSeconds);

 private:
  platform::AccessibilityTree& tree_;
  std::function<bool()> trusted_;
  std::shared_ptr<RetainedAsyncOperationGate<int>> gate_ = std::make_shared<RetainedAsyncOperationGate<int>>();
};

// An application's front window and numeric attributes, for context capture.
// Main-actor only (synchronous reads bounded by the messaging time-out).
class TargetProvider {
 public:
  explicit TargetProvider(platform::AccessibilityTree& tree) : tree_(tree) {}
  // "AXFocusedWindow", else "AXMainWindow", else the first of "AXWindows".
  platform::AccessibilityElementRef focusedWindow(const platform::AccessibilityElementRef& application);
  std::optional<std::int64_t> copyAttribute(const platform::AccessibilityElementRef& element, std::string_view attribute);

 private:
  platform::AccessibilityTree& tree_;
};

}  // namespace zorel
