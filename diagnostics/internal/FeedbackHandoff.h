#pragma once
// How the analytics service hands a completed dictation to the feedback
// prompt in the application: FeedbackPromptService::shared().recordDictation
// with the new total. Called on the main actor.
#include <chrono>
#include <cstdint>
#include <functional>

namespace zorel::diagnostics_internal {

std::function<void(std::int64_t total, std::chrono::system_clock::time_point now)> defaultDictationCompletedHandler();

}  // namespace zorel::diagnostics_internal
