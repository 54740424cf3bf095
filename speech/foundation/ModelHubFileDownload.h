#pragma once
// Download of one model file from the hub: a partial file beside the
// destination ("<name>.partial") resumed with a range request guarded by the
// stored validator ("<name>.partial.etag"), stall detection, checks of the
// finished artifact, retries with back-off and Retry-After, and the final move
// into place.
//
//   auto outcome = ModelHub::downloadFile("Encoder.mlmodelc/weights/weight.bin", size,
//       "Tessermond/parakeet-tdt-0.6b-v3-coreml", "main", folder / relative,
//       DownloadConfig::defaults(), {.progress = onBytes, .stop = stop});
//
// Thread-safe: calls for different destinations may run at once; two calls for
// the same destination must not.

#include "speech/foundation/DownloadConfig.h"
#include "speech/foundation/HubSession.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace brannowick::ModelHub {

enum class FileDownloadOutcome { alreadyPresent, createdEmpty, downloaded };

// (bytes of this file so far, expected total or -1); any thread.
using ByteProgressHandler = std::function<void(std::int64_t written, std::int64_t total)>;

struct FileDownloadOptions {
  std::optional<SessionConfiguration> sessionConfiguration;  // none: the shared session's
  bool ensureDirectory = false;  // repair the parent folder instead of plain creation
  ByteProgressHandler progress;
  std::stop_token stop;
};

// path: the file's path in the repository; listedSize: bytes, -1 when unknown;
// repoId: "Tessermond/<name>"; revision: as resolved by the registry.
FileDownloadOutcome downloadFile(const std::string& path, std::int64_t listedSize,
                                 const std::string& repoId, const std::string& revision,
                                 const std::filesystem::path& destination, const DownloadConfig& config,
                                 const FileDownloadOptions& options = {});

// One attempt: returns the completed partial file.
std::filesystem::path downloadAttempt(int attempt, const std::string& path, const HttpRequest& request,
                                      const std::filesystem::path& partialFile,
                                      const std::filesystem::path& validatorFile,
                                      std::int64_t expectedSize, const DownloadConfig& config,
                                      const std::optional<SessionConfiguration>& sessionConfiguration,
                                      const ByteProgressHandler& progress, std::stop_token stop = {});

// Throws DownloadError::invalidArtifact for an HTML, empty or wrongly sized file.
void validateDownloadResponse(const std::filesystem::path& file, const HttpResponse* response,
                              const std::string& path, std::int64_t expectedSize);

// One in-memory fetch attempt with the status and content checks.
DataResult fetchFileAttempt(const std::string& path, const HttpRequest& request,
                            const HubSession& session, std::stop_token stop = {});

// The request of a hub file: GET <base>/<repo>/resolve/<revision>/<encoded path>
// with the idle time-out and the bearer token. Throws ModelRegistry::Error.
HttpRequest fileRequest(const std::string& path, const std::string& repoId, const std::string& revision,
                        double timeoutSeconds);

}  // namespace brannowick::ModelHub
