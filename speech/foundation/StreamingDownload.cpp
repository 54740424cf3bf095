#include "speech/foundation/StreamingDownload.h"

#include "speech/foundation/AppLogger.h"
#include "speech/foundation/Cancellation.h"
#include "speech/foundation/DomainError.h"
#include "speech/foundation/DownloadError.h"
#include "speech/foundation/ModelHub.h"
#include "speech/foundation/internal/DownloadLog.h"

#include <charconv>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace brannowick {
namespace {

using internal::downloadLogger;

std::optional<std::int64_t> parseDecimal(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// "bytes 100-199/1000": the total after the last "/", when it is a number.
std::optional<std::int64_t> contentRangeTotal(const HttpResponse& response) {
  const auto header = response.headers.value("Content-Range");
  if (!header) return std::nullopt;
  std::string_view value(*header);
  while (!value.empty() && value.back() == '/') value.remove_suffix(1);
  const auto slash = value.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  return parseDecimal(value.substr(slash + 1));
}

// "bytes 100-199/1000": the first byte of the range.
std::optional<std::int64_t> contentRangeStart(const HttpResponse& response) {
  const auto header = response.headers.value("Content-Range");
  if (!header) return std::nullopt;
  std::string_view value(*header);
  if (value.rfind("bytes ", 0) != 0) return std::nullopt;
  value.remove_prefix(6);
  const auto dash = value.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  return parseDecimal(value.substr(0, dash));
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

}  // namespace

HttpResponse streamDownload(const HttpRequest& request, const std::filesystem::path& destination,
                            const std::string& path, const StreamDownloadOptions& options, std::stop_token stop) {
  throwIfCancelled(stop);
  const HubSession session(options.configuration ? *options.configuration : ModelHub::session().configuration());

  FileDescriptor file;
  std::int64_t bytesWritten = 0;
  std::int64_t expectedTotal = -1;
  std::exception_ptr writeError;
  bool rangeMismatch = false;
  bool stalled = false;
  bool accepted = false;

  const bool watchdog = options.minStallBytes >= 1 && options.stallWindow > 0;
  const auto window = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(watchdog ? options.stallWindow : 1.0));
  auto windowEnd = std::chrono::steady_clock::now() + window;
  std::int64_t bytesAtWindowStart = 0;

  TransferCallbacks callbacks;
  callbacks.onResponse = [&](const HttpResponse& response) {
    if (options.onResponse) options.onResponse(response);
    const long status = response.statusCode;
    if (status < 200 || status > 299) return true;  // returned to the caller, body dropped
    const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      writeError = std::make_exception_ptr(std::filesystem::filesystem_error(
          "Could not open the download file", destination, std::error_code(errno, std::generic_category())));
      return false;
    }
    file.reset(fd);
    std::int64_t start = 0;
    if (status == 206) {
      struct stat info {};
      const std::int64_t existing = ::fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
      // Appending a range that does not begin where the file ends would corrupt it.
      if (contentRangeStart(response) != options.resumeOffset || existing != options.resumeOffset) {
        rangeMismatch = true;
        if (::ftruncate(fd, 0) != 0) { /* the next attempt discards the file anyway */ }
        return false;
      }
      if (::lseek(fd, 0, SEEK_END) < 0) {
        writeError = std::make_exception_ptr(std::filesystem::filesystem_error(
            "Could not seek in the download file", destination, std::error_code(errno, std::generic_category())));
        return false;
      }
      start = options.resumeOffset;
    } else if (::ftruncate(fd, 0) != 0) {
      writeError = std::make_exception_ptr(std::filesystem::filesystem_error(
          "Could not truncate the download file", destination, std::error_code(errno, std::generic_category())));
      return false;
    }
    if (auto total = contentRangeTotal(response)) expectedTotal = *total;
    else expectedTotal = response.expectedContentLength < 0 ? -1 : start + response.expectedContentLength;
    bytesWritten = start;
    accepted = true;
    return true;
  };
  callbacks.onData = [&](std::string_view chunk) {
    if (!accepted || file.get() < 0) return true;  // body of a non-2xx answer: dropped
    std::string_view rest = chunk;
    while (!rest.empty()) {
      const ssize_t n = ::write(file.get(), rest.data(), rest.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        writeError = std::make_exception_ptr(std::filesystem::filesystem_error(
            "Could not write the download file", destination, std::error_code(errno, std::generic_category())));
        return false;
      }
      rest.remove_prefix(static_cast<size_t>(n));
    }
    bytesWritten += static_cast<std::int64_t>(chunk.size());
    if (options.onProgress) options.onProgress(bytesWritten, expectedTotal);
    return true;
  };
  if (watchdog) {
    callbacks.tickInterval = std::min(std::chrono::milliseconds(50),
                                      std::chrono::duration_cast<std::chrono::milliseconds>(window) +
                                          std::chrono::milliseconds(1));
    callbacks.onTick = [&] {
      const auto now = std::chrono::steady_clock::now();
      if (now < windowEnd) return true;
      windowEnd += window;
      const std::int64_t delta = bytesWritten - bytesAtWindowStart;
      bytesAtWindowStart = bytesWritten;
      if (delta >= options.minStallBytes) return true;
      stalled = true;
      downloadLogger().warning("Download of " + path + " stalled (<" + std::to_string(options.minStallBytes) + " bytes in " +
                       std::to_string(static_cast<std::int64_t>(options.stallWindow)) + "s); cancelling for retry.");
      return false;
    };
  }

  std::optional<HttpResponse> response;
  std::exception_ptr transportError;
  try {
    response = session.perform(request, callbacks, stop);
  } catch (const CancellationError&) {
    throw;
  } catch (...) {
    transportError = std::current_exception();
  }
  file.reset();

  if (stalled) throw DownloadError::stalled(path, options.stallWindow);
  if (writeError) std::rethrow_exception(writeError);
  if (rangeMismatch)
    throw DownloadError::invalidArtifact(path, "server range does not start at the end of the partial file");
  if (transportError) std::rethrow_exception(transportError);
  if (response) return *response;
  throw DownloadError::invalidResponse();
}

}  // namespace brannowick
