#include "diagnostics/RecordingErrorReportSink.h"

#include "diagnostics/DebugLogger.h"

namespace zorel {

bool RecordingErrorReportSink::shouldSend(std::string_view message, std::string_view source) {
  std::lock_guard lock(mutex_);
  ++limiterQueries_;
  if (acceptsAll_) return true;
  return sent_.emplace(std::string(source), std::string(message)).second;
}

std::string RecordingErrorReportSink::scrub(std::string_view text) {
  std::function<std::string(std::string_view)> scrubber;
  {
    std::lock_guard lock(mutex_);
    scrubInputs_.emplace_back(text);
    scrubber = scrubber_;
  }
  return scrubber ? scrubber(text) : std::string(text);
}

void RecordingErrorReportSink::captureErrorMessage(std::string_view text, std::string_view source) {
  std::lock_guard lock(mutex_);
  captures_.push_back(Capture{std::string(text), std::string(source)});
}

std::vector<RecordingErrorReportSink::Capture> RecordingErrorReportSink::captures() const {
  std::lock_guard lock(mutex_);
  return captures_;
}

std::vector<std::string> RecordingErrorReportSink::scrubInputs() const {
  std::lock_guard lock(mutex_);
  return scrubInputs_;
}

int RecordingErrorReportSink::limiterQueries() const {
  std::lock_guard lock(mutex_);
  return limiterQueries_;
}

void RecordingErrorReportSink::setScrubber(std::function<std::string(std::string_view)> scrubber) {
  std::lock_guard lock(mutex_);
  scrubber_ = std::move(scrubber);
}

void RecordingErrorReportSink::setAcceptsAll(bool acceptsAll) {
  std::lock_guard lock(mutex_);
  acceptsAll_ = acceptsAll;
}

void RecordingErrorReportSink::clearLimiter() {
  std::lock_guard lock(mutex_);
  sent_.clear();
}

ScopedErrorReportSink::ScopedErrorReportSink(std::shared_ptr<ErrorReportSink> sink)
    : previous_(DebugLogger::setErrorReportSink(std::move(sink))) {}

ScopedErrorReportSink::~ScopedErrorReportSink() { DebugLogger::setErrorReportSink(std::move(previous_)); }

}  // namespace zorel
