#pragma once
// Errors of the model hub's listings and file transfers, each with the readable
// description that reaches the package's users.
//
//   throw DownloadError::rateLimited(429, "Rate limited while downloading a.bin (HTTP 429)");
//
// Immutable; safe to share between threads.

#include <exception>
#include <string>
#include <vector>

namespace brannowick {

class DownloadError : public std::exception {
 public:
  enum class Kind {
    rateLimited,
    downloadFailed,
    modelNotFound,
    htmlErrorResponse,
    invalidArtifact,
    stalled,
    networkDisabled,
    modelMissing,
    invalidResponse,
  };

  static DownloadError rateLimited(int statusCode, std::string message);
  static DownloadError downloadFailed(std::string path, std::exception_ptr underlying);
  static DownloadError modelNotFound(std::string path);
  static DownloadError htmlErrorResponse(std::string path, std::string snippet);
  static DownloadError invalidArtifact(std::string path, std::string reason);
  static DownloadError stalled(std::string path, double windowSeconds);
  static DownloadError networkDisabled(std::string operation);
  static DownloadError modelMissing(std::string repo, std::vector<std::string> missing);
  static DownloadError invalidResponse();

  Kind kind() const noexcept { return kind_; }
  // Payloads; fields a case does not carry are empty.
  int statusCode() const noexcept { return statusCode_; }
  const std::string& message() const noexcept { return message_; }
  const std::string& path() const noexcept { return path_; }
  const std::exception_ptr& underlying() const noexcept { return underlying_; }
  const std::string& snippet() const noexcept { return snippet_; }
  const std::string& reason() const noexcept { return reason_; }
  double window() const noexcept { return window_; }
  const std::string& operation() const noexcept { return operation_; }
  const std::string& repo() const noexcept { return repo_; }
  const std::vector<std::string>& missing() const noexcept { return missing_; }

  // The localized description.
  const std::string& description() const noexcept { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  explicit DownloadError(Kind kind) : kind_(kind) {}
  void describe();

  Kind kind_;
  int statusCode_ = 0;
  std::string message_;
  std::string path_;
  std::exception_ptr underlying_;
  std::string snippet_;
  std::string reason_;
  double window_ = 0;
  std::string operation_;
  std::string repo_;
  std::vector<std::string> missing_;
  std::string description_;
};

// The readable text of any error: what() of a std::exception, else a generic text.
std::string describeError(const std::exception_ptr& error);

}  // namespace brannowick
