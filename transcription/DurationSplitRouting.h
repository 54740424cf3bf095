// The duration split: while the large Ultra model is selected, short
// microphone clips run on the smaller v2 model kept loaded beside it (the
// resident model). This holds what the batch adapter and the voice-model
// lifecycle share about it: the status the recording service publishes, the
// suppression reasons, the structured log events (subsystem
// "com.tolqa.zorel2", category "DurationSplit", values public), model labels,
// the disk-room rule for downloading the resident model and three error
// classifiers.
//
//   if (!DurationSplitRouting::hasRoomForDownload(ModelOption::parakeetTdt06b, free, onDisk))
//     DurationSplitRouting::logEvent(DurationSplitRouting::Event::deferredDisk);
//
// Pure functions and values; thread-safe.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "transcription/models/ModelOption.h"

namespace zorel::DurationSplitRouting {

struct Status {
  enum class Kind {
    failed,  // with a message: "load failed", "repair failed", "download incomplete", "download failed"
    off,
    selectedModelNotUltra,
    pausedForMemoryPressure,
    deferredForMemoryPressure,
    pausedLowDisk,
    pausedMeteredNetwork,
    pausedSlowConnection,
    waiting,
    downloading,
    loading,
    ready,
    unavailableUntilRelaunch,
  };
  Kind kind = Kind::off;
  std::string message;  // failed only

  static Status failed(std::string message) { return {Kind::failed, std::move(message)}; }
  static Status of(Kind kind) { return {kind, {}}; }
  friend bool operator==(const Status& a, const Status& b) {
    return a.kind == b.kind && (a.kind != Kind::failed || a.message == b.message);
  }
};

enum class Suppression { memoryPressure, memoryPressureBeforeLoad, retired };
std::string_view rawValue(Suppression s);  // "memory_pressure", "memory_pressure_before_load", "retired"
std::optional<Suppression> suppressionFromRawValue(std::string_view raw);

enum class Event {
  downloadStart,
  downloadFinish,
  downloadFail,
  downloadStoppedNetwork,
  downloadTimedOut,
  deferredNetwork,
  deferredDisk,
  outOfSpace,
  repair,
  loadReady,
  loadFail,
  loadSkippedPressure,
  evictedPressure,
  deferredPressureBeforeLoad,
  pressureRetry,
  repairRefused,
  repairFail,
  retired,
  fallback,
};
std::string_view rawValue(Event e);  // "download_start", ...

enum class DownloadFailure { outOfSpace, incomplete, timedOut, failed };

inline constexpr std::int64_t kUltraDownloadBytes = 632314500;
inline constexpr std::int64_t kResidentDownloadBytes = 464413250;
inline constexpr std::int64_t kDownloadHeadroomBytes = 1000000000;

// "event=<raw name>".
void logEvent(Event event);
// "event=<name> <detail>"; a detail is "key=value" pairs joined by spaces.
void logEventDetail(std::string_view name, std::string_view detail);

// "v2", "v3", "ultra", "vavevo2", "tdtCtc110m", "Parakeet EOU", "Qwen3 ASR 0.6B".
std::string modelLabel(ModelOption model);

// Whether the volume keeps 1 GB free after what remains of the model's download.
bool hasRoomForDownload(ModelOption model, std::int64_t availableBytes, std::int64_t bytesOnDisk);

// Free bytes for an unprivileged writer on the volume of `path`, read
// (statvfs) at the nearest folder on the path that exists; none when it
// cannot be read (the caller then assumes there is room).
std::optional<std::int64_t> availableBytes(const std::filesystem::path& path);

// POSIX 28 or Cocoa 640 in the error or its first seven underlying errors.
bool isOutOfSpaceError(const std::exception_ptr& error);

DownloadFailure classifyDownloadFailure(const std::exception_ptr& error, bool diskHasRoom);

// Whether a load failure calls for deleting the model's cache and fetching it
// again (damaged or missing files), as opposed to cancellation, memory
// shortage or a model the runtime cannot run.
bool isModelRuntimeFailure(const std::exception_ptr& error);

}  // namespace zorel::DurationSplitRouting
