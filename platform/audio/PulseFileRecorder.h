#pragma once
// AudioFileRecorderFactory over a libpulse record stream from the default
// input and libsndfile: 16-bit PCM in the container the extension names
// ("caf", "wav", "aiff"; anything else is refused). The file is opened with
// O_CREAT | O_EXCL | O_NOFOLLOW and mode 0600.
//
// Thread-safe; samples are written on the libpulse thread.
#include "platform/audio/AudioFileRecorder.h"

namespace zorel::platform {

class PulseFileRecorderFactory final : public AudioFileRecorderFactory {
 public:
  std::unique_ptr<AudioFileRecording> create(const std::string& path, const FileRecordingSettings& settings) override;
};

}  // namespace zorel::platform
