#include "speech/foundation/ModelHubFileDownload.h"

#include "speech/foundation/AppLogger.h"
#include "speech/foundation/Cancellation.h"
#include "speech/foundation/DomainError.h"
#include "speech/foundation/DownloadError.h"
#include "speech/foundation/ModelHub.h"
#include "speech/foundation/ModelHubCache.h"
#include "speech/foundation/ModelRegistry.h"
#include "speech/foundation/RetryPolicy.h"
#include "speech/foundation/StreamingDownload.h"
#include "speech/foundation/internal/AtomicFile.h"
#include "speech/foundation/internal/FileUtil.h"
#include "speech/foundation/internal/TextUtil.h"
#include "speech/foundation/internal/DownloadLog.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace brannowick::ModelHub {
namespace fs = std::filesystem;
namespace {

using internal::downloadLogger;

fs::path withExtraExtension(const fs::path& file, const std::string& extension) {
  fs::path out = file;
  out += "." + extension;
  return out;
}

std::string lowercased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

void discard(const fs::path& partialFile, const fs::path& validatorFile) {
  std::error_code ec;
  fs::remove(partialFile, ec);
  fs::remove(validatorFile, ec);
}

// The resume validator of a fresh 2xx response goes to disk before its first byte.
void storeValidator(const HttpResponse& response, const fs::path& validatorFile) {
  const long status = response.statusCode;
  if (status == 206 || status < 200 || status > 299) return;
  std::optional<std::string> validator;
  const auto etag = response.headers.value("ETag");
  if (etag && etag->rfind("W/", 0) != 0) validator = etag;
  else validator = response.headers.value("Last-Modified");
  try {
    if (validator) internal::writeFileAtomically(validatorFile, *validator);
    else fs::remove(validatorFile);
  } catch (...) {
    // A missing validator only means the transfer cannot be resumed.
  }
}

}  // namespace

HttpRequest fileRequest(const std::string& path, const std::string& repoId, const std::string& revision,
                        double timeoutSeconds) {
  const std::string url = ModelRegistry::baseURL() + "/" + ModelRegistry::resolveRepoPath(repoId) + "/resolve/" +
                          ModelRegistry::encodedRevision(revision) + "/" + percentEncodePath(path);
  if (!isValidUrl(url)) throw ModelRegistry::Error(url);
  HttpRequest request;
  request.url = url;
  request.timeoutSeconds = timeoutSeconds;
  authorize(request);
  return request;
}

void validateDownloadResponse(const fs::path& file, const HttpResponse* response, const std::string& path,
                              std::int64_t expectedSize) {
  if (response) {
    if (auto type = response->headers.value("Content-Type")) {
      const std::string lowered = lowercased(*type);
      if (lowered.find("text/html") != std::string::npos)
        throw DownloadError::invalidArtifact(path, "server returned Content-Type: " + lowered);
    }
  }
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec || size == 0) throw DownloadError::invalidArtifact(path, "empty file");
  std::ifstream in(file, std::ios::binary);
  if (in) {
    std::string head(512, '\0');
    in.read(head.data(), 512);
    head.resize(static_cast<size_t>(in.gcount()));
    if (isHTMLBody(head)) throw DownloadError::invalidArtifact(path, "response body begins with HTML markup");
  }
  if (expectedSize > 0 && static_cast<std::int64_t>(size) != expectedSize)
    throw DownloadError::invalidArtifact(path, "size mismatch (expected " + std::to_string(expectedSize) +
                                                   " bytes, got " + std::to_string(size) + ")");
}

fs::path downloadAttempt(int attempt, const std::string& path, const HttpRequest& prepared,
                         const fs::path& partialFile, const fs::path& validatorFile, std::int64_t expectedSize,
                         const DownloadConfig& config, const std::optional<SessionConfiguration>& sessionConfiguration,
                         const ByteProgressHandler& progress, std::stop_token stop) {
  if (offlineMode()) throw DownloadError::networkDisabled("download(" + path + ")");
  HttpRequest request = prepared;
  std::error_code ec;
  const auto partialSize = fs::file_size(partialFile, ec);
  const std::int64_t current = ec ? 0 : static_cast<std::int64_t>(partialSize);

  std::int64_t resumeOffset = 0;
  std::optional<std::string> validator;
  {
    std::ifstream in(validatorFile, std::ios::binary);
    if (in) {
      std::ostringstream text;
      text << in.rdbuf();
      if (!in.bad()) validator = text.str();
    }
  }
  if (!validator) {
    if (current >= 1) discard(partialFile, validatorFile);
  } else {
    const std::string trimmed = internal::trimWhitespace(*validator);
    if (current < 1) {
      // Nothing to resume.
    } else if (trimmed.empty()) {
      discard(partialFile, validatorFile);
    } else if (expectedSize < 1 || current < expectedSize) {
      request.headers.set("Range", "bytes=" + std::to_string(current) + "-");
      request.headers.set("If-Range", trimmed);
      downloadLogger().info("Resuming " + path + " from byte " + std::to_string(current) + " (attempt " +
                    std::to_string(attempt) + ")");
      resumeOffset = current;
    } else {
      try {
        validateDownloadResponse(partialFile, nullptr, path, expectedSize);
        fs::remove(validatorFile, ec);
        return partialFile;
      } catch (const DownloadError&) {
        discard(partialFile, validatorFile);
      }
    }
  }

  StreamDownloadOptions options;
  options.resumeOffset = resumeOffset;
  options.minStallBytes = config.minStallBytes;
  options.stallWindow = config.stallWindow;
  options.configuration = sessionConfiguration;
  options.onProgress = progress;
  options.onResponse = [&validatorFile](const HttpResponse& response) { storeValidator(response, validatorFile); };
  const HttpResponse response = streamDownload(request, partialFile, path, options, stop);

  const long status = response.statusCode;
  if (status == 429 || status == 503) {
    auto error = std::make_exception_ptr(DownloadError::rateLimited(
        static_cast<int>(status), "Rate limited while downloading " + path + " (HTTP " + std::to_string(status) + ")"));
    if (auto wait = RetryPolicy::parseRetryAfter(response)) throw RetryPolicy::RetryAfterHint(error, *wait);
    std::rethrow_exception(error);
  }
  if (status == 416) {
    discard(partialFile, validatorFile);
    throw DownloadError::invalidArtifact(path, "server rejected resume range (416)");
  }
  if (status < 200 || status > 299)
    throw DownloadError::downloadFailed(path, std::make_exception_ptr(DomainError::http(status)));
  try {
    validateDownloadResponse(partialFile, &response, path, expectedSize);
  } catch (...) {
    discard(partialFile, validatorFile);
    throw;
  }
  fs::remove(validatorFile, ec);
  return partialFile;
}

FileDownloadOutcome downloadFile(const std::string& path, std::int64_t listedSize, const std::string& repoId,
                                 const std::string& revision, const fs::path& destination,
                                 const DownloadConfig& config, const FileDownloadOptions& options) {
  if (internal::pathExists(destination)) return FileDownloadOutcome::alreadyPresent;
  const fs::path parent = destination.parent_path();
  if (!parent.empty()) {
    if (options.ensureDirectory) ensureDirectory(parent);
    else fs::create_directories(parent);
  }
  if (listedSize == 0) {
    std::ofstream empty(destination, std::ios::binary);
    if (!empty) throw fs::filesystem_error("Could not create an empty file", destination,
                                           std::make_error_code(std::errc::io_error));
    return FileDownloadOutcome::createdEmpty;
  }
  const HttpRequest request = fileRequest(path, repoId, revision, config.timeout);
  const fs::path partialFile = withExtraExtension(destination, "partial");
  const fs::path validatorFile = withExtraExtension(partialFile, "etag");
  const fs::path completed = RetryPolicy::withRetry<fs::path>(
      path, 4, downloadLogger(), 1.0,
      [&](int attempt) {
        return downloadAttempt(attempt, path, request, partialFile, validatorFile, listedSize, config,
                               options.sessionConfiguration, options.progress, options.stop);
      },
      options.stop);
  std::error_code ec;
  if (internal::pathExists(destination)) fs::remove_all(destination, ec);
  fs::rename(completed, destination);
  return FileDownloadOutcome::downloaded;
}

DataResult fetchFileAttempt(const std::string& path, const HttpRequest& request, const HubSession& session,
                            std::stop_token stop) {
  if (offlineMode()) throw DownloadError::networkDisabled("fetchFile(" + path + ")");
  DataResult result = session.data(request, stop);
  const long status = result.response.statusCode;
  if (status == 429 || status == 503) {
    auto error = std::make_exception_ptr(DownloadError::rateLimited(
        static_cast<int>(status), "Rate limited while fetching " + path + " (HTTP " + std::to_string(status) + ")"));
    if (auto wait = RetryPolicy::parseRetryAfter(result.response)) throw RetryPolicy::RetryAfterHint(error, *wait);
    std::rethrow_exception(error);
  }
  if (status < 200 || status > 299)
    throw DownloadError::downloadFailed(path, std::make_exception_ptr(DomainError::http(status)));
  if (auto type = result.response.headers.value("Content-Type")) {
    const std::string lowered = lowercased(*type);
    if (lowered.find("text/html") != std::string::npos)
      throw DownloadError::invalidArtifact(path, "server returned Content-Type: " + lowered);
  }
  if (result.body.empty()) throw DownloadError::invalidArtifact(path, "empty file");
  if (isHTMLBody(result.body)) throw DownloadError::invalidArtifact(path, "response body begins with HTML markup");
  return result;
}

}  // namespace brannowick::ModelHub
