// An error as domain, code and text, the way the adapters' callers classify
// failures (out of space, damaged model, downloader codes), whatever C++ type
// carried it:
//
//   brannowick::DomainError          its own domain, code, text and underlying error
//   std::system_error (errno codes)  "NSPOSIXErrorDomain" with the errno (ENOSPC 28, ENOMEM 12)
//   brannowick::ml::ModelError       "com.apple.CoreML" for a model file the runtime found
//                                    damaged or could not load; "BrannowickModelRuntime" for
//                                    what it cannot run at all (unsupported, no backend),
//                                    for memory and for prediction failures, so that such a
//                                    model is never deleted and fetched again in a loop
//   brannowick::DownloadError        "BrannowickDownload" with its kind and underlying error
//   anything else                    "Error", code 0, what()
//
// Cancellation (the runtime's or the speech package's) is reported apart.
// Pure functions; thread-safe.
#pragma once

#include <exception>
#include <string>

namespace zorel {

inline constexpr const char* kPosixErrorDomain = "NSPOSIXErrorDomain";
inline constexpr const char* kCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr const char* kModelRuntimeErrorDomain = "com.apple.CoreML";

struct ErrorView {
  bool isCancellation = false;
  std::string domain;
  long code = 0;
  std::string description;
  std::exception_ptr underlying;  // may be null
};

ErrorView viewError(const std::exception_ptr& error);

bool isCancellationError(const std::exception_ptr& error);

}  // namespace zorel
