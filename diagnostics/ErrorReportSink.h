// Where the debug logger sends the errors it forwards: the error-reporting
// client's duplicate limiter, its scrubber of personal data and credentials,
// and its message capture. The error-reporting service implements it; tests
// use RecordingErrorReportSink.
//
// Thread-safety: implementations must be thread-safe; the logger calls them
// synchronously on whatever thread logged the error.
#pragma once

#include <string>
#include <string_view>

namespace zorel {

class ErrorReportSink {
 public:
  virtual ~ErrorReportSink() = default;

  // Duplicate limiter: false when the same source and message went out too
  // recently, in which case nothing is captured.
  virtual bool shouldSend(std::string_view message, std::string_view source) = 0;

  // Removes personal data and credentials from text that leaves the machine.
  virtual std::string scrub(std::string_view text) = 0;

  // Captures one message event at error level whose scope carries the tag
  // "log.source" = source. `text` is already scrubbed; `source` is passed
  // exactly as the logger received it (never scrubbed).
  virtual void captureErrorMessage(std::string_view text, std::string_view source) = 0;
};

}  // namespace zorel
