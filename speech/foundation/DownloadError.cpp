#include "speech/foundation/DownloadError.h"

#include <cmath>
#include <cstdint>

namespace brannowick {

std::string describeError(const std::exception_ptr& error) {
  if (!error) return "Unknown error";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

void DownloadError::describe() {
  switch (kind_) {
    case Kind::rateLimited:
      description_ = "Hugging Face rate limit encountered: " + message_;
      break;
    case Kind::downloadFailed:
      description_ = "Failed to download " + path_ + ": " + describeError(underlying_);
      break;
    case Kind::modelNotFound:
      description_ = "Model file not found: " + path_;
      break;
    case Kind::htmlErrorResponse:
      description_ = "HuggingFace returned HTML instead of JSON for " + path_ +
                     " (rate limit or server issue): " + snippet_;
      break;
    case Kind::invalidArtifact:
      description_ = "Downloaded artifact for " + path_ + " is invalid (" + reason_ + "); refusing to cache it.";
      break;
    case Kind::stalled: {
      // Whole seconds, fraction dropped; a non-finite window reads as 0.
      const auto seconds = std::isfinite(window_) ? static_cast<std::int64_t>(window_) : 0;
      description_ = "Download of " + path_ + " stalled (no meaningful progress for " + std::to_string(seconds) +
                     "s); cancelled for retry.";
      break;
    }
    case Kind::networkDisabled:
      description_ = "Brannowick offline mode: " + operation_ + " blocked";
      break;
    case Kind::modelMissing: {
      std::string joined;
      for (std::size_t i = 0; i < missing_.size(); ++i) joined += (i ? ", " : "") + missing_[i];
      description_ = "Brannowick offline mode: required models missing for " + repo_ + ": " + joined;
      break;
    }
    case Kind::invalidResponse:
      description_ = "Received an invalid response from Hugging Face.";
      break;
  }
}

DownloadError DownloadError::rateLimited(int statusCode, std::string message) {
  DownloadError e(Kind::rateLimited);
  e.statusCode_ = statusCode;
  e.message_ = std::move(message);
  e.describe();
  return e;
}
DownloadError DownloadError::downloadFailed(std::string path, std::exception_ptr underlying) {
  DownloadError e(Kind::downloadFailed);
  e.path_ = std::move(path);
  e.underlying_ = std::move(underlying);
  e.describe();
  return e;
}
DownloadError DownloadError::modelNotFound(std::string path) {
  DownloadError e(Kind::modelNotFound);
  e.path_ = std::move(path);
  e.describe();
  return e;
}
DownloadError DownloadError::htmlErrorResponse(std::string path, std::string snippet) {
  DownloadError e(Kind::htmlErrorResponse);
  e.path_ = std::move(path);
  e.snippet_ = std::move(snippet);
  e.describe();
  return e;
}
DownloadError DownloadError::invalidArtifact(std::string path, std::string reason) {
  DownloadError e(Kind::invalidArtifact);
  e.path_ = std::move(path);
  e.reason_ = std::move(reason);
  e.describe();
  return e;
}
DownloadError DownloadError::stalled(std::string path, double windowSeconds) {
  DownloadError e(Kind::stalled);
  e.path_ = std::move(path);
  e.window_ = windowSeconds;
  e.describe();
  return e;
}
DownloadError DownloadError::networkDisabled(std::string operation) {
  DownloadError e(Kind::networkDisabled);
  e.operation_ = std::move(operation);
  e.describe();
  return e;
}
DownloadError DownloadError::modelMissing(std::string repo, std::vector<std::string> missing) {
  DownloadError e(Kind::modelMissing);
  e.repo_ = std::move(repo);
  e.missing_ = std::move(missing);
  e.describe();
  return e;
}
DownloadError DownloadError::invalidResponse() {
  DownloadError e(Kind::invalidResponse);
  e.describe();
  return e;
}

}  // namespace brannowick
