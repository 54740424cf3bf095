// Error-report sink for tests: records every capture instead of sending it.
//
//   auto sink = std::make_shared<zorel::RecordingErrorReportSink>();
//   zorel::ScopedErrorReportSink scope(sink);
//   DebugLogger::shared().log("boom", DebugLogger::LogLevel::error, "ASRService");
//   EXPECT_EQ(sink->captures().at(0).text, "[ASRService] boom");
//
// Its duplicate limiter refuses a (source, message) pair it has already let
// through until clearLimiter() (a window with no end, so tests need no clock);
// setAcceptsAll(true) turns the limiter off. The scrubber is the identity
// unless a replacement is set; scrubInputs() lists what it was asked to scrub.
//
// Thread-safe: one mutex guards all members.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics/ErrorReportSink.h"

namespace zorel {

class RecordingErrorReportSink final : public ErrorReportSink {
 public:
  struct Capture {
    std::string text;    // as captured (after scrubbing)
    std::string source;  // value of the "log.source" tag
    bool operator==(const Capture&) const = default;
  };

  bool shouldSend(std::string_view message, std::string_view source) override;
  std::string scrub(std::string_view text) override;
  void captureErrorMessage(std::string_view text, std::string_view source) override;

  std::vector<Capture> captures() const;
  std::vector<std::string> scrubInputs() const;
  int limiterQueries() const;

  void setScrubber(std::function<std::string(std::string_view)> scrubber);
  void setAcceptsAll(bool acceptsAll);
  void clearLimiter();

 private:
  mutable std::mutex mutex_;  // guards everything below
  std::vector<Capture> captures_;
  std::vector<std::string> scrubInputs_;
  std::set<std::pair<std::string, std::string>> sent_;
  std::function<std::string(std::string_view)> scrubber_;
  bool acceptsAll_ = false;
  int limiterQueries_ = 0;
};

// Installs a sink as the debug logger's error-report sink for the scope and
// restores the previous one afterwards.
class ScopedErrorReportSink {
 public:
  explicit ScopedErrorReportSink(std::shared_ptr<ErrorReportSink> sink);
  ~ScopedErrorReportSink();
  ScopedErrorReportSink(const ScopedErrorReportSink&) = delete;
  ScopedErrorReportSink& operator=(const ScopedErrorReportSink&) = delete;

 private:
  std::shared_ptr<ErrorReportSink> previous_;
};

}  // namespace zorel
