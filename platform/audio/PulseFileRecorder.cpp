#include "platform/audio/PulseFileRecorder.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/audio/internal/PulseConnection.h"

namespace zorel::platform {
namespace {

using pulse::Connection;

struct SndfileDeleter {
  void operator()(SNDFILE* f) const { sf_close(f); }
};

int containerFor(const std::string& path) {
  const auto dot = path.find_last_of('.');
  std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
  for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (ext == "caf") return SF_FORMAT_CAF;
  if (ext == "wav") return SF_FORMAT_WAV;
  if (ext == "aif" || ext == "aiff") return SF_FORMAT_AIFF;
  return 0;
}

class PulseFileRecording final : public AudioFileRecording {
 public:
  PulseFileRecording(std::string path, const FileRecordingSettings& settings, std::shared_ptr<Connection> connection,
                     std::unique_ptr<SNDFILE, SndfileDeleter> file)
      : path_(std::move(path)), settings_(settings), connection_(std::move(connection)), file_(std::move(file)) {}

  ~PulseFileRecording() override { stop(); }

  bool prepareToRecord() override {
    Connection::Lock lock(*connection_);
    pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<uint32_t>(settings_.sampleRate), 1};
    if (!pa_sample_spec_valid(&spec)) return false;
    stream_.reset(pa_stream_new(connection_->context(), "Zorel dictation recording", &spec, nullptr));
    return stream_ != nullptr;
  }

  bool record() override {
    Connection::Lock lock(*connection_);
    if (!stream_) return false;
    pa_stream_set_state_callback(stream_.get(), [](pa_stream*, void* c) { static_cast<Connection*>(c)->signal(); },
                                 connection_.get());
    pa_stream_set_read_callback(
        stream_.get(),
        [](pa_stream* s, size_t, void* u) { static_cast<PulseFileRecording*>(u)->onRead(s); }, this);
    const uint32_t fragment = static_cast<uint32_t>(settings_.sampleRate / 20) * 2;  // 50 ms
    pa_buffer_attr attr{static_cast<uint32_t>(-1), static_cast<uint32_t>(-1), static_cast<uint32_t>(-1),
                        static_cast<uint32_t>(-1), fragment};
    if (pa_stream_connect_record(stream_.get(), nullptr, &attr, PA_STREAM_ADJUST_LATENCY) < 0) return false;
    connection_->waitUntil(
        [&] {
          const auto st = pa_stream_get_state(stream_.get());
          return st == PA_STREAM_READY || !PA_STREAM_IS_GOOD(st);
        },
        std::chrono::milliseconds(3000));
    return pa_stream_get_state(stream_.get()) == PA_STREAM_READY;
  }

  void stop() override {
    bool finished = false;
    {
      Connection::Lock lock(*connection_);
      stream_.reset();
      std::lock_guard fileLock(mutex_);
      if (file_) {
        sf_write_sync(file_.get());
        file_.reset();  // writes the header's final sizes
        finished = true;
      }
    }
    if (finished && onFinished) onFinished(true);
  }

  void updateMeters() override {
    std::lock_guard lock(mutex_);
    const double meanSquare = meterFrames_ > 0 ? meterEnergy_ / static_cast<double>(meterFrames_) : 0.0;
    power_ = meanSquare > 0 ? static_cast<float>(std::max(-160.0, 10.0 * std::log10(meanSquare))) : -160.0f;
    meterEnergy_ = 0;
    meterFrames_ = 0;
  }

  float averagePower(uint32_t) override {
    std::lock_guard lock(mutex_);
    return power_;
  }

  const std::string& path() const override { return path_; }

 private:
  // libpulse thread, main loop lock held.
  void onRead(pa_stream* s) {
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(s) > 0) {
      if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) return;
      const size_t frames = bytes / sizeof(int16_t);
      std::lock_guard lock(mutex_);
      if (file_) {
        if (data) {
          const auto* samples = static_cast<const int16_t*>(data);
          for (size_t i = 0; i < frames; ++i) {
            const double v = samples[i] / 32768.0;
            meterEnergy_ += v * v;
          }
          meterFrames_ += frames;
          if (sf_write_short(file_.get(), samples, static_cast<sf_count_t>(frames)) != static_cast<sf_count_t>(frames) &&
              onEncodeError)
            onEncodeError(sf_strerror(file_.get()));
        } else {
          // A hole in the stream: keep the timeline with silence.
          std::vector<int16_t> silence(frames, 0);
          sf_write_short(file_.get(), silence.data(), static_cast<sf_count_t>(frames));
          meterFrames_ += frames;
        }
      }
      pa_stream_drop(s);
    }
  }

  std::string path_;
  FileRecordingSettings settings_;
  std::shared_ptr<Connection> connection_;
  pulse::StreamPtr stream_;
  std::mutex mutex_;  // guards file_ and the meter
  std::unique_ptr<SNDFILE, SndfileDeleter> file_;
  double meterEnergy_ = 0;
  size_t meterFrames_ = 0;
  float power_ = -160.0f;
};

}  // namespace

std::unique_ptr<AudioFileRecording> PulseFileRecorderFactory::create(const std::string& path,
                                                                     const FileRecordingSettings& settings) {
  if (settings.channels != 1 || settings.bitDepth != 16 || settings.isFloat || settings.isBigEndian)
    throw std::runtime_error("Unsupported recording format");
  const int container = containerFor(path);
  if (container == 0) throw std::runtime_error("Unsupported file type: " + path);
  auto connection = Connection::shared();
  if (!connection) throw std::runtime_error("No audio server is reachable");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("Cannot create " + path + ": " + std::strerror(errno));
  SF_INFO info{};
  info.samplerate = static_cast<int>(settings.sampleRate);
  info.channels = 1;
  info.format = container | SF_FORMAT_PCM_16;
  // libsndfile owns a duplicate, closed by sf_close; ours is closed here either way.
  const int sfFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  std::unique_ptr<SNDFILE, SndfileDeleter> file(sfFd >= 0 ? sf_open_fd(sfFd, SFM_WRITE, &info, SF_TRUE) : nullptr);
  ::close(fd);
  if (!file) {
    const std::string why = sf_strerror(nullptr);
    ::unlink(path.c_str());
    throw std::runtime_error("Cannot write " + path + ": " + why);
  }
  return std::make_unique<PulseFileRecording>(path, settings, std::move(connection), std::move(file));
}

}  // namespace zorel::platform
