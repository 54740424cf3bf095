#include "platform/audio/PulseInputEngine.h"

#include <cstdio>
#include <ctime>

#include "platform/audio/internal/PulseConnection.h"

namespace zorel::platform {

using pulse::Connection;

struct PulseInputEngine::State {
  std::shared_ptr<Connection> connection;
  std::mutex mutex;  // guards everything below except `running`
  bool followsDefault = true;
  std::string sourceName;
  uint32_t sourceIndex = PA_INVALID_INDEX;
  std::optional<InputStreamFormat> format;
  InputRenderCallback callback;
  std::function<void()> configurationHandler;
  pulse::StreamPtr stream;
  uint64_t listenerId = 0;
  std::atomic<bool> running{false};
  std::vector<const float*> pointers{nullptr};

  void notifyConfigurationChange() {
    std::function<void()> handler;
    {
      std::lock_guard lock(mutex);
      handler = configurationHandler;
    }
    if (handler) handler();
  }
};

namespace {

struct SourceLookup {
  Connection* c = nullptr;
  bool found = false;
  std::string name;
  uint32_t index = PA_INVALID_INDEX;
  pa_sample_spec spec{};
  bool monitor = false;
};

void onSource(pa_context*, const pa_source_info* i, int eol, void* u) {
  auto* s = static_cast<SourceLookup*>(u);
  if (eol == 0 && i) {
    s->found = true;
    s->name = i->name ? i->name : "";
    s->index = i->index;
    s->spec = i->sample_spec;
    s->monitor = i->monitor_of_sink != PA_INVALID_INDEX;
  }
  if (eol != 0) s->c->signal();
}

std::string bindMessage(uint32_t deviceID, int status) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "binding input device %u failed (OSStatus %d)", deviceID, status);
  return buf;
}

uint64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000ull + static_cast<uint64_t>(ts.tv_nsec);
}

}  // namespace

PulseInputEngine::PulseInputEngine() : state_(std::make_shared<State>()) {}

PulseInputEngine::~PulseInputEngine() {
  teardown();
  if (state_->connection && state_->listenerId) state_->connection->removeEventListener(state_->listenerId);
}

std::optional<InputStreamFormat> PulseInputEngine::bindInputDevice(uint32_t deviceID, AudioGraphError& error) {
  auto c = Connection::shared();
  if (!c) {
    error = {3, bindMessage(deviceID, -1)};
    return std::nullopt;
  }
  state_->connection = c;
  std::string wanted;
  bool followsDefault;
  {
    std::lock_guard lock(state_->mutex);
    // Device 0 on a bound engine re-reads the bound source without moving it.
    followsDefault = deviceID == 0 ? (state_->sourceName.empty() || state_->followsDefault) : false;
    if (deviceID == 0 && !state_->sourceName.empty() && !state_->followsDefault) wanted = state_->sourceName;
  }
  SourceLookup s;
  s.c = c.get();
  {
    Connection::Lock lock(*c);
    pulse::OperationPtr op;
    if (deviceID != 0) {
      if (pulse::isSinkID(deviceID)) {
        error = {3, bindMessage(deviceID, -10867)};
        return std::nullopt;
      }
      op.reset(pa_context_get_source_info_by_index(c->context(), pulse::indexOf(deviceID), &onSource, &s));
    } else if (!wanted.empty()) {
      op.reset(pa_context_get_source_info_by_name(c->context(), wanted.c_str(), &onSource, &s));
    } else {
      op.reset(pa_context_get_source_info_by_name(c->context(), "@DEFAULT_SOURCE@", &onSource, &s));
    }
    c->wait(op.get());
  }
  if (!s.found || s.monitor) {
    error = {3, bindMessage(deviceID, -10867)};
    return std::nullopt;
  }
  InputStreamFormat format{static_cast<double>(s.spec.rate), s.spec.channels, true, true};
  std::lock_guard lock(state_->mutex);
  state_->followsDefault = followsDefault;
  state_->sourceName = s.name;
  state_->sourceIndex = s.index;
  state_->format = format;
  if (!state_->listenerId) {
    std::weak_ptr<State> weak = state_;
    state_->listenerId = c->addEventListener([weak](pa_subscription_event_type_t t, uint32_t index) {
      auto st = weak.lock();
      if (!st || !st->running) return;
      const auto facility = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
      const auto kind = t & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
      bool affected = false;
      {
        std::lock_guard lock(st->mutex);
        // The default input changed while following it, or the bound source changed or went away.
        affected = (facility == PA_SUBSCRIPTION_EVENT_SERVER && st->followsDefault) ||
                   (facility == PA_SUBSCRIPTION_EVENT_SOURCE && index == st->sourceIndex &&
                    kind == PA_SUBSCRIPTION_EVENT_REMOVE);
      }
      if (affected) st->notifyConfigurationChange();
    });
  }
  return format;
}

std::optional<uint32_t> PulseInputEngine::currentDevice() {
  std::lock_guard lock(state_->mutex);
  if (state_->sourceIndex == PA_INVALID_INDEX) return std::nullopt;
  return pulse::sourceID(state_->sourceIndex);
}

bool PulseInputEngine::attachSink(const InputStreamFormat& format, InputRenderCallback callback,
                                  AudioGraphError& error) {
  std::lock_guard lock(state_->mutex);
  if (!state_->connection || state_->sourceName.empty() || !format.isFloat32 || format.channelCount == 0) {
    error = {1, "attach/connect raised NSInvalidArgumentException: input is not bound"};
    return false;
  }
  state_->format = format;
  state_->callback = std::move(callback);
  return true;
}

bool PulseInputEngine::prepareAndStart(AudioGraphError& error) {
  auto c = state_->connection;
  std::string sourceName;
  InputStreamFormat format;
  {
    std::lock_guard lock(state_->mutex);
    if (!c || !state_->format || !state_->callback) {
      error = {0, "no sink attached"};
      return false;
    }
    sourceName = state_->sourceName;
    format = *state_->format;
  }
  Connection::Lock lock(*c);
  pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(format.sampleRate),
                      static_cast<uint8_t>(format.channelCount)};
  pa_channel_map map;
  pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
  pulse::StreamPtr stream(pa_stream_new(c->context(), "Zorel dictation capture", &spec, &map));
  if (!stream) {
    error = {1, std::string("prepare/start raised PulseError: ") + pulse::errorText(c->context())};
    return false;
  }
  std::weak_ptr<State> weak = state_;
  auto* weakHolder = new std::weak_ptr<State>(weak);  // freed with the stream's last callback reset below
  pa_stream_set_state_callback(
      stream.get(),
      [](pa_stream* s, void* u) {
        auto st = static_cast<std::weak_ptr<State>*>(u)->lock();
        if (!st) return;
        st->connection->signal();
        const auto state = pa_stream_get_state(s);
        if (!PA_STREAM_IS_GOOD(state) && st->running.exchange(false)) st->notifyConfigurationChange();
      },
      weakHolder);
  pa_stream_set_read_callback(
      stream.get(),
      [](pa_stream* s, size_t, void* u) {
        auto st = static_cast<std::weak_ptr<State>*>(u)->lock();
        const void* data = nullptr;
        size_t bytes = 0;
        while (pa_stream_readable_size(s) > 0) {
          if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) return;
          if (data && st && st->running) {
            const uint32_t channels = st->format ? st->format->channelCount : 1;
            const int64_t frames = static_cast<int64_t>(bytes / (sizeof(float) * channels));
            st->pointers[0] = static_cast<const float*>(data);
            // The first frame was captured about one fragment before now.
            const uint64_t host = monotonicNs();
            st->callback(st->pointers.data(), 1, frames, &host);
          }
          pa_stream_drop(s);  // also skips holes (data == null)
        }
      },
      weakHolder);
  const uint32_t bytesPer10ms = static_cast<uint32_t>(format.sampleRate / 100) * spec.channels * sizeof(float);
  pa_buffer_attr attr{static_cast<uint32_t>(-1), static_cast<uint32_t>(-1), static_cast<uint32_t>(-1),
                      static_cast<uint32_t>(-1), bytesPer10ms};
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
  if (pa_stream_connect_record(stream.get(), sourceName.c_str(), &attr, flags) < 0) {
    error = {1, std::string("prepare/start raised PulseError: ") + pulse::errorText(c->context())};
    pa_stream_set_state_callback(stream.get(), nullptr, nullptr);
    pa_stream_set_read_callback(stream.get(), nullptr, nullptr);
    delete weakHolder;
    return false;
  }
  c->waitUntil(
      [&] {
        const auto s = pa_stream_get_state(stream.get());
        return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
      },
      std::chrono::milliseconds(3000));
  if (pa_stream_get_state(stream.get()) != PA_STREAM_READY) {
    error = {2, "Engine not running after start"};
    pa_stream_set_state_callback(stream.get(), nullptr, nullptr);
    pa_stream_set_read_callback(stream.get(), nullptr, nullptr);
    delete weakHolder;
    return false;
  }
  state_->running = true;
  std::lock_guard stateLock(state_->mutex);
  // The holder lives as long as the stream: released in teardown().
  state_->stream = std::move(stream);
  holder_ = weakHolder;
  return true;
}

bool PulseInputEngine::isRunning() const { return state_->running.load(); }

std::optional<std::string> PulseInputEngine::teardown() {
  state_->running = false;
  auto c = state_->connection;
  if (c) {
    // The main loop's lock first: no render callback runs while the stream goes.
    Connection::Lock lock(*c);
    pulse::StreamPtr stream;
    {
      std::lock_guard stateLock(state_->mutex);
      stream = std::move(state_->stream);
      state_->callback = nullptr;
    }
    stream.reset();  // the deleter clears the callbacks first
  } else {
    std::lock_guard stateLock(state_->mutex);
    state_->callback = nullptr;
  }
  delete holder_;
  holder_ = nullptr;
  return std::nullopt;
}

void PulseInputEngine::setConfigurationChangeHandler(std::function<void()> handler) {
  std::lock_guard lock(state_->mutex);
  state_->configurationHandler = std::move(handler);
}

}  // namespace zorel::platform
