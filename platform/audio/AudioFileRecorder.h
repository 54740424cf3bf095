#pragma once
// Records the system's default input into an uncompressed 16-bit mono PCM
// file, with a level meter. The container follows the file's extension
// ("caf" Core Audio Format, "wav", ...).
//
// Files are created exclusively (never through a symbolic link), readable and
// writable by the user alone.
//
// Implementations: PulseFileRecorder (libpulse record stream + libsndfile),
// FakeFileRecorder (tests). Thread-safe; onFinished and onEncodeError run on
// an implementation thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace zorel::platform {

struct FileRecordingSettings {
  double sampleRate = 16000;  // Hz
  uint32_t channels = 1;
  uint32_t bitDepth = 16;
  bool isFloat = false;
  bool isBigEndian = false;
  bool isNonInterleaved = false;
};

class AudioFileRecording {
 public:
  virtual ~AudioFileRecording() = default;
  virtual bool prepareToRecord() = 0;
  virtual bool record() = 0;
  // Stops; the file is finished afterwards and onFinished reports it.
  virtual void stop() = 0;
  virtual void updateMeters() = 0;
  // Average power of the last meter period in dBFS (-160 for silence).
  virtual float averagePower(uint32_t channel) = 0;
  virtual const std::string& path() const = 0;

  std::function<void(bool successfully)> onFinished;
  std::function<void(const std::string& error)> onEncodeError;
};

class AudioFileRecorderFactory {
 public:
  virtual ~AudioFileRecorderFactory() = default;
  // Throws std::runtime_error with the reason when the recorder cannot be made.
  virtual std::unique_ptr<AudioFileRecording> create(const std::string& path,
                                                     const FileRecordingSettings& settings) = 0;
};

}  // namespace zorel::platform
