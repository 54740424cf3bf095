#include "transcription/DurationSplitRouting.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <limits>

#include "platform/log/UnifiedLog.h"
#include "text/Unicode.h"
#include "transcription/ErrorView.h"
#include "transcription/TranscriptionError.h"

namespace zorel::DurationSplitRouting {
namespace {

const platform::Logger& splitLog() {
  static const platform::Logger log("com.tolqa.zorel2", "DurationSplit");
  return log;
}

constexpr Suppression kSuppressions[] = {Suppression::memoryPressure, Suppression::memoryPressureBeforeLoad,
                                         Suppression::retired};

}  // namespace

std::string_view rawValue(Suppression s) {
  switch (s) {
    case Suppression::memoryPressure: return "memory_pressure";
    case Suppression::memoryPressureBeforeLoad: return "memory_pressure_before_load";
    case Suppression::retired: return "retired";
  }
  return {};
}

std::optional<Suppression> suppressionFromRawValue(std::string_view raw) {
  for (auto s : kSuppressions)
    if (rawValue(s) == raw) return s;
  return std::nullopt;
}

std::string_view rawValue(Event e) {
  switch (e) {
    case Event::downloadStart: return "download_start";
    case Event::downloadFinish: return "download_finish";
    case Event::downloadFail: return "download_fail";
    case Event::downloadStoppedNetwork: return "download_stopped_network";
    case Event::downloadTimedOut: return "download_timed_out";
    case Event::deferredNetwork: return "deferred_network";
    case Event::deferredDisk: return "deferred_disk";
    case Event::outOfSpace: return "out_of_space";
    case Event::repair: return "repair";
    case Event::loadReady: return "load_ready";
    case Event::loadFail: return "load_fail";
    case Event::loadSkippedPressure: return "load_skipped_pressure";
    case Event::evictedPressure: return "evicted_pressure";
    case Event::deferredPressureBeforeLoad: return "deferred_pressure_before_load";
    case Event::pressureRetry: return "pressure_retry";
    case Event::repairRefused: return "repair_refused";
    case Event::repairFail: return "repair_fail";
    case Event::retired: return "retired";
    case Event::fallback: return "fallback";
  }
  return {};
}

void logEvent(Event event) { splitLog().notice("event=" + std::string(rawValue(event))); }

void logEventDetail(std::string_view name, std::string_view detail) {
  splitLog().notice("event=" + std::string(name) + " " + std::string(detail));
}

std::string modelLabel(ModelOption model) {
  switch (model) {
    case ModelOption::parakeetTdt06b: return "v2";
    case ModelOption::parakeetTdt01b:
    case ModelOption::parakeetTdt06bV3:
    case ModelOption::parakeetTdt11b: return "v3";
    case ModelOption::parakeetUltra: return "ultra";
    case ModelOption::vavevo2: return "vavevo2";
    case ModelOption::parakeetTdtCtc110m: return "tdtCtc110m";
    case ModelOption::parakeetEou120m: return "Parakeet EOU";
    case ModelOption::qwen3Asr06b: return "Qwen3 ASR 0.6B";
  }
  return {};
}

bool hasRoomForDownload(ModelOption model, std::int64_t availableBytes, std::int64_t bytesOnDisk) {
  const std::int64_t expected = model == ModelOption::parakeetUltra ? kUltraDownloadBytes : kResidentDownloadBytes;
  const std::int64_t remaining = std::max<std::int64_t>(expected - std::max<std::int64_t>(bytesOnDisk, 0), 0);
  return availableBytes >= remaining + kDownloadHeadroomBytes;
}

std::optional<std::int64_t> availableBytes(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path probe = path.empty() ? std::filesystem::path(".") : path;
  while (!std::filesystem::exists(probe, ec)) {
    if (!probe.has_parent_path() || probe.parent_path() == probe) return std::nullopt;
    probe = probe.parent_path();
  }
  struct statvfs info {};
  if (::statvfs(probe.c_str(), &info) != 0) return std::nullopt;
  const unsigned long long bytes = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
  constexpr auto limit = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(std::min(bytes, limit));
}

bool isOutOfSpaceError(const std::exception_ptr& error) {
  std::exception_ptr current = error;
  for (int tested = 0; tested < 8 && current; ++tested) {
    const ErrorView view = viewError(current);
    if ((view.domain == kPosixErrorDomain && view.code == 28) || (view.domain == kCocoaErrorDomain && view.code == 640))
      return true;
    current = view.underlying;
  }
  return false;
}

DownloadFailure classifyDownloadFailure(const std::exception_ptr& error, bool diskHasRoom) {
  if (isOutOfSpaceError(error) || !diskHasRoom) return DownloadFailure::outOfSpace;
  const ErrorView view = viewError(error);
  if (view.domain != "ModelDL") return DownloadFailure::failed;
  if (view.code == -6) return DownloadFailure::incomplete;
  if (view.code == -3) return DownloadFailure::timedOut;
  return DownloadFailure::failed;
}

bool isModelRuntimeFailure(const std::exception_ptr& error) {
  if (!error) return false;
  const ErrorView view = viewError(error);
  if (view.isCancellation) return false;
  try {
    std::rethrow_exception(error);
  } catch (const TranscriptionError& e) {
    if (e.kind() == TranscriptionError::Kind::modelNotAvailableOffline) return true;
  } catch (...) {
  }
  if (view.domain == kPosixErrorDomain && view.code == 12) return false;
  if (text::lowercased(view.description).find("memory") != std::string::npos) return false;
  if (view.domain == kCocoaErrorDomain) return view.code == 256 || view.code == 259 || view.code == 260;
  return view.domain == kModelRuntimeErrorDomain;
}

}  // namespace zorel::DurationSplitRouting
