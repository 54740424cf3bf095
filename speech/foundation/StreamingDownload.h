#pragma once
// One HTTP transfer of a file body straight into a file on disk: continues a
// partial file on 206 (after checking that the answered range starts where the
// file ends), starts over on any other 2xx, reports progress per chunk, and
// cancels a transfer that moves fewer than minStallBytes in a stall window.
//
// The body is never held in memory. Runs on the caller's thread; the
// callbacks are called on it too.

#include "speech/foundation/HubSession.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace brannowick {

struct StreamDownloadOptions {
  std::int64_t resumeOffset = 0;     // bytes already in the file that the request skips
  std::int64_t minStallBytes = 0;    // below 1: no watchdog
  double stallWindow = 0;            // seconds; 0 or less: no watchdog
  std::optional<SessionConfiguration> configuration;  // none: the shared hub session's
  std::function<void(std::int64_t bytesWritten, std::int64_t expectedTotal)> onProgress;
  std::function<void(const HttpResponse&)> onResponse;  // first, for every final response
};

// Returns the HTTP response once every accepted byte is in the file. A status
// outside 200-299 is returned with its body dropped. Throws
// DownloadError::stalled, the file-system error of a failed write, UrlError,
// CancellationError, or DownloadError::invalidResponse.
HttpResponse streamDownload(const HttpRequest& request, const std::filesystem::path& destination,
                            const std::string& path, const StreamDownloadOptions& options,
                            std::stop_token stop = {});

}  // namespace brannowick
