#include "platform/audio/PulseOutputEngine.h"

#include <mutex>
#include <vector>

#include "platform/audio/internal/PulseConnection.h"

namespace zorel::platform {

using pulse::Connection;

struct DrainContext;

struct PulseOutputEngine::State {
  std::shared_ptr<Connection> connection;
  std::mutex mutex;  // guards handler; the rest is touched under the main loop's lock
  std::function<void()> handler;
  std::optional<AudioFormat> format;
  std::array<pulse::StreamPtr, kPlayerCount> streams;
  std::array<std::function<void()>, kPlayerCount> completions;
  std::array<uint64_t, kPlayerCount> generations{};
  std::string sinkName;
  uint32_t sinkIndex = PA_INVALID_INDEX;
  uint64_t listenerId = 0;
  bool running = false;
  std::vector<std::unique_ptr<DrainContext>> drains;

  // Lock held.
  void cancelDrains();

  void notify() {
    std::function<void()> h;
    {
      std::lock_guard lock(mutex);
      h = handler;
    }
    if (h) h();
  }
  // Lock held.
  void finishPlayer(int player) {
    auto done = std::move(completions[static_cast<size_t>(player)]);
    completions[static_cast<size_t>(player)] = nullptr;
    generations[static_cast<size_t>(player)]++;
    if (done) done();
  }
};

namespace {

struct SinkLookup {
  Connection* c = nullptr;
  bool found = false;
  pa_sample_spec spec{};
  std::string name;
  uint32_t index = PA_INVALID_INDEX;
};

SinkLookup defaultSink(Connection& c) {
  SinkLookup s;
  s.c = &c;
  pulse::OperationPtr op(pa_context_get_sink_info_by_name(
      c.context(), "@DEFAULT_SINK@",
      [](pa_context*, const pa_sink_info* i, int eol, void* u) {
        auto* s = static_cast<SinkLookup*>(u);
        if (eol == 0 && i) {
          s->found = true;
          s->spec = i->sample_spec;
          s->name = i->name ? i->name : "";
          s->index = i->index;
        }
        if (eol != 0) s->c->signal();
      },
      &s));
  c.wait(op.get());
  return s;
}

}  // namespace

// One pending drain; owned by the state so a drain that never reports back is
// still cancelled and freed.
struct DrainContext {
  PulseOutputEngine::State* state;
  int player;
  uint64_t generation;
  pulse::OperationPtr operation;
};

PulseOutputEngine::PulseOutputEngine() : state_(std::make_shared<State>()) {
  state_->connection = Connection::shared();
  if (!state_->connection) return;
  std::weak_ptr<State> weak = state_;
  state_->listenerId = state_->connection->addEventListener([weak](pa_subscription_event_type_t t, uint32_t index) {
    auto st = weak.lock();
    if (!st) return;
    const auto facility = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = t & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER ||
        (facility == PA_SUBSCRIPTION_EVENT_SINK && index == st->sinkIndex && kind != PA_SUBSCRIPTION_EVENT_NEW))
      st->notify();
  });
}

PulseOutputEngine::~PulseOutputEngine() {
  stop();
  if (state_->connection && state_->listenerId) state_->connection->removeEventListener(state_->listenerId);
}

std::array<AudioFormat, 3> PulseOutputEngine::outputFormatCandidates() {
  auto c = state_->connection ? state_->connection : Connection::shared();
  if (!c) return {};
  state_->connection = c;
  Connection::Lock lock(*c);
  auto sink = defaultSink(*c);
  if (!sink.found) return {};
  const AudioFormat f{static_cast<double>(sink.spec.rate), sink.spec.channels};
  return {f, f, f};
}

bool PulseOutputEngine::start(const AudioFormat& playerFormat, std::string& error) {
  auto c = state_->connection ? state_->connection : Connection::shared();
  if (!c) {
    error = "no audio server";
    return false;
  }
  state_->connection = c;
  Connection::Lock lock(*c);
  auto sink = defaultSink(*c);
  if (!sink.found) {
    error = "no output device";
    return false;
  }
  pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(playerFormat.sampleRate),
                      static_cast<uint8_t>(playerFormat.channelCount)};
  if (!pa_sample_spec_valid(&spec)) {
    error = "invalid player format";
    return false;
  }
  std::array<pulse::StreamPtr, kPlayerCount> streams;
  for (int p = 0; p < kPlayerCount; ++p) {
    pa_channel_map map;
    pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
    streams[static_cast<size_t>(p)].reset(
        pa_stream_new(c->context(), p == 0 ? "Zorel start cue" : "Zorel stop cue", &spec, &map));
    pa_stream* s = streams[static_cast<size_t>(p)].get();
    if (!s) {
      error = pulse::errorText(c->context());
      return false;
    }
    pa_stream_set_state_callback(s, [](pa_stream*, void* conn) { static_cast<Connection*>(conn)->signal(); }, c.get());
    if (pa_stream_connect_playback(s, sink.name.c_str(), nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0) {
      error = pulse::errorText(c->context());
      return false;
    }
  }
  const bool ready = c->waitUntil(
      [&] {
        for (auto& s : streams) {
          const auto st = pa_stream_get_state(s.get());
          if (!PA_STREAM_IS_GOOD(st)) return true;
          if (st != PA_STREAM_READY) return false;
        }
        return true;
      },
      std::chrono::milliseconds(3000));
  for (auto& s : streams) {
    if (!ready || pa_stream_get_state(s.get()) != PA_STREAM_READY) {
      error = ready ? pulse::errorText(c->context()) : "timed out connecting to the output";
      return false;
    }
  }
  for (auto& s : streams) {
    // A playing output that disappears fails the stream: report it as a configuration change.
    pa_stream_set_state_callback(
        s.get(),
        [](pa_stream* stream, void* u) {
          auto* st = static_cast<State*>(u);
          st->connection->signal();
          if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)) && st->running) {
            st->running = false;
            st->notify();
          }
        },
        state_.get());
  }
  state_->streams = std::move(streams);
  state_->format = playerFormat;
  state_->sinkName = sink.name;
  state_->sinkIndex = sink.index;
  state_->running = true;
  return true;
}

bool PulseOutputEngine::isRunning() const {
  if (!state_->connection) return false;
  Connection::Lock lock(*state_->connection);
  return state_->running;
}

void PulseOutputEngine::stop() {
  if (!state_->connection) return;
  Connection::Lock lock(*state_->connection);
  state_->running = false;
  state_->cancelDrains();
  for (int p = 0; p < kPlayerCount; ++p) state_->finishPlayer(p);
  for (auto& s : state_->streams) s.reset();
  state_->format.reset();
}

std::optional<AudioFormat> PulseOutputEngine::playerFormat() const {
  if (!state_->connection) return std::nullopt;
  Connection::Lock lock(*state_->connection);
  return state_->format;
}

void PulseOutputEngine::schedule(int player, std::shared_ptr<const AudioPcmBuffer> buffer, float volume,
                                 std::function<void()> completion) {
  if (player < 0 || player >= kPlayerCount || !buffer || !state_->connection) {
    if (completion) completion();
    return;
  }
  auto c = state_->connection;
  Connection::Lock lock(*c);
  pa_stream* s = state_->streams[static_cast<size_t>(player)].get();
  if (!state_->running || !s || !state_->format) {
    if (completion) completion();
    return;
  }
  // Interrupt: drop what the stream still holds and finish the old cue.
  pulse::OperationPtr flush(pa_stream_flush(s, nullptr, nullptr));
  state_->finishPlayer(player);
  state_->completions[static_cast<size_t>(player)] = std::move(completion);
  const uint64_t generation = state_->generations[static_cast<size_t>(player)];

  const uint32_t channels = state_->format->channelCount;
  const uint32_t frames = buffer->frameLength();
  std::vector<float> interleaved(static_cast<size_t>(frames) * channels);
  for (uint32_t ch = 0; ch < channels; ++ch) {
    const float* src = buffer->channelData(std::min(ch, buffer->format().channelCount - 1));
    for (uint32_t i = 0; src && i < frames; ++i) interleaved[static_cast<size_t>(i) * channels + ch] = src[i] * volume;
  }
  pa_stream_write(s, interleaved.data(), interleaved.size() * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
  auto ctx = std::make_unique<DrainContext>(DrainContext{state_.get(), player, generation, nullptr});
  ctx->operation.reset(pa_stream_drain(
      s,
      [](pa_stream*, int, void* u) {
        auto* ctx = static_cast<DrainContext*>(u);
        State* st = ctx->state;
        const int p = ctx->player;
        const bool current = st->generations[static_cast<size_t>(p)] == ctx->generation;
        auto& list = st->drains;
        for (auto it = list.begin(); it != list.end(); ++it)
          if (it->get() == ctx) {
            list.erase(it);  // frees ctx
            break;
          }
        if (current) st->finishPlayer(p);
      },
      ctx.get()));
  if (ctx->operation) state_->drains.push_back(std::move(ctx));
}

static void cancelAll(std::vector<std::unique_ptr<DrainContext>>& drains) {
  for (auto& d : drains)
    if (d->operation) pa_operation_cancel(d->operation.get());
  drains.clear();
}

void PulseOutputEngine::State::cancelDrains() { cancelAll(drains); }

void PulseOutputEngine::stopPlayer(int player) {
  if (player < 0 || player >= kPlayerCount || !state_->connection) return;
  Connection::Lock lock(*state_->connection);
  if (pa_stream* s = state_->streams[static_cast<size_t>(player)].get()) {
    pulse::OperationPtr flush(pa_stream_flush(s, nullptr, nullptr));
  }
  state_->finishPlayer(player);
}

void PulseOutputEngine::setConfigurationChangeHandler(std::function<void()> handler) {
  std::lock_guard lock(state_->mutex);
  state_->handler = std::move(handler);
}

}  // namespace zorel::platform
