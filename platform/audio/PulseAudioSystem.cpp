#include "platform/audio/PulseAudioSystem.h"

#include <cstring>

#include "platform/audio/internal/PulseConnection.h"

namespace zorel::platform {
namespace {

using pulse::Connection;

struct ServerDefaults {
  std::string source, sink;
};

std::optional<uint32_t> transportOf(pa_proplist* p, bool& builtIn) {
  builtIn = false;
  const char* bus = pa_proplist_gets(p, PA_PROP_DEVICE_BUS);
  const char* api = pa_proplist_gets(p, PA_PROP_DEVICE_API);
  const char* cls = pa_proplist_gets(p, PA_PROP_DEVICE_CLASS);
  if ((bus && std::strcmp(bus, "bluetooth") == 0) || (api && std::strcmp(api, "bluez") == 0))
    return kTransportBluetooth;
  if (bus && std::strcmp(bus, "usb") == 0) return kTransportUSB;
  if (bus && std::strcmp(bus, "firewire") == 0) return kTransportFireWire;
  if (bus && (std::strcmp(bus, "pci") == 0 || std::strcmp(bus, "platform") == 0 || std::strcmp(bus, "isa") == 0)) {
    builtIn = true;
    return kTransportBuiltIn;
  }
  if (cls && std::strcmp(cls, "abstract") == 0) return kTransportVirtual;
  return std::nullopt;
}

uint32_t terminalOf(pa_proplist* p) {
  const char* ff = pa_proplist_gets(p, PA_PROP_DEVICE_FORM_FACTOR);
  if (!ff) return 0;
  if (std::strcmp(ff, "headphone") == 0) return kTerminalHeadphones;
  if (std::strcmp(ff, "headset") == 0) return kTerminalHeadset;
  if (std::strcmp(ff, "handset") == 0) return kTerminalHandset;
  if (std::strcmp(ff, "speaker") == 0 || std::strcmp(ff, "internal") == 0) return kTerminalSpeaker;
  return 0;
}

struct ListState {
  Connection* connection;
  std::vector<AudioDeviceInfo> devices;
  bool failed = false;
};

std::optional<ServerDefaults> readDefaults(Connection& c) {
  struct S {
    Connection* c;
    std::optional<ServerDefaults> d;
  } s{&c, std::nullopt};
  pulse::OperationPtr op(pa_context_get_server_info(
      c.context(),
      [](pa_context*, const pa_server_info* i, void* u) {
        auto* s = static_cast<S*>(u);
        if (i) s->d = ServerDefaults{i->default_source_name ? i->default_source_name : "",
                                     i->default_sink_name ? i->default_sink_name : ""};
        s->c->signal();
      },
      &s));
  if (!c.wait(op.get())) return std::nullopt;
  return s.d;
}

std::optional<std::vector<AudioDeviceInfo>> readDevices(Connection& c) {
  ListState state{&c, {}, false};
  pulse::OperationPtr sources(pa_context_get_source_info_list(
      c.context(),
      [](pa_context*, const pa_source_info* i, int eol, void* u) {
        auto* st = static_cast<ListState*>(u);
        if (eol != 0 || !i) {
          if (eol < 0) st->failed = true;
          st->connection->signal();
          return;
        }
        if (i->monitor_of_sink != PA_INVALID_INDEX) return;  // monitors are not inputs
        AudioDeviceInfo d;
        d.id = pulse::sourceID(i->index);
        d.uid = i->name ? i->name : "";
        d.name = i->description ? i->description : d.uid;
        d.inputChannels = i->sample_spec.channels;
        d.sampleRate = i->sample_spec.rate;
        d.transport = transportOf(i->proplist, d.isBuiltIn);
        st->devices.push_back(std::move(d));
      },
      &state));
  if (!c.wait(sources.get()) || state.failed) return std::nullopt;
  pulse::OperationPtr sinks(pa_context_get_sink_info_list(
      c.context(),
      [](pa_context*, const pa_sink_info* i, int eol, void* u) {
        auto* st = static_cast<ListState*>(u);
        if (eol != 0 || !i) {
          if (eol < 0) st->failed = true;
          st->connection->signal();
          return;
        }
        AudioDeviceInfo d;
        d.id = pulse::sinkID(i->index);
        d.uid = i->name ? i->name : "";
        d.name = i->description ? i->description : d.uid;
        d.outputChannels = i->sample_spec.channels;
        d.sampleRate = i->sample_spec.rate;
        d.transport = transportOf(i->proplist, d.isBuiltIn);
        d.outputTerminalTypes = {terminalOf(i->proplist)};
        if (const pa_sink_port_info* port = i->active_port) {
          const std::string name = port->name ? port->name : "";
          if (name.find("headphone") != std::string::npos) {
            d.outputDataSource = kDataSourceHeadphones;
            if (port->available != PA_PORT_AVAILABLE_UNKNOWN) d.jackConnected = port->available == PA_PORT_AVAILABLE_YES;
          } else if (name.find("speaker") != std::string::npos) {
            d.outputDataSource = kDataSourceInternalSpeaker;
          }
        }
        st->devices.push_back(std::move(d));
      },
      &state));
  if (!c.wait(sinks.get()) || state.failed) return std::nullopt;
  return state.devices;
}

struct SinkVolume {
  Connection* c;
  std::optional<pa_cvolume> volume;
  std::string name;
};

std::optional<SinkVolume> readSinkVolume(Connection& c, uint32_t deviceID) {
  if (!pulse::isSinkID(deviceID)) return std::nullopt;
  SinkVolume s{&c, std::nullopt, {}};
  pulse::OperationPtr op(pa_context_get_sink_info_by_index(
      c.context(), pulse::indexOf(deviceID),
      [](pa_context*, const pa_sink_info* i, int eol, void* u) {
        auto* s = static_cast<SinkVolume*>(u);
        if (eol == 0 && i) {
          s->volume = i->volume;
          s->name = i->name ? i->name : "";
        }
        if (eol != 0) s->c->signal();
      },
      &s));
  if (!c.wait(op.get()) || !s.volume) return std::nullopt;
  return s;
}

// The id of the server's default source (`input`) or sink.
std::optional<uint32_t> defaultDevice(bool input) {
  auto c = Connection::shared();
  if (!c) return std::nullopt;
  Connection::Lock lock(*c);
  auto d = readDefaults(*c);
  if (!d) return std::nullopt;
  auto list = readDevices(*c);
  if (!list) return std::nullopt;
  for (const auto& dev : *list)
    if ((input ? dev.inputChannels : dev.outputChannels) > 0 && dev.uid == (input ? d->source : d->sink)) return dev.id;
  return std::nullopt;
}

}  // namespace

PulseAudioSystem::PulseAudioSystem() = default;

PulseAudioSystem::~PulseAudioSystem() {
  if (listenerConnection_)
    for (auto id : listenerIds_) listenerConnection_->removeEventListener(id);
}

bool PulseAudioSystem::isServerReachable() { return Connection::shared() != nullptr; }

std::optional<std::vector<AudioDeviceInfo>> PulseAudioSystem::devices() {
  auto c = Connection::shared();
  if (!c) return std::nullopt;
  Connection::Lock lock(*c);
  return readDevices(*c);
}

std::optional<uint32_t> PulseAudioSystem::defaultInputDevice() { return defaultDevice(true); }

std::optional<uint32_t> PulseAudioSystem::defaultOutputDevice() { return defaultDevice(false); }

int PulseAudioSystem::setDefaultInputDevice(uint32_t deviceID) {
  auto c = Connection::shared();
  if (!c) return -1;
  Connection::Lock lock(*c);
  auto list = readDevices(*c);
  if (!list) return -1;
  for (const auto& dev : *list) {
    if (dev.id != deviceID || dev.inputChannels == 0) continue;
    struct S {
      Connection* c;
      int success = 0;
    } s{c.get()};
    pulse::OperationPtr op(pa_context_set_default_source(
        c->context(), dev.uid.c_str(),
        [](pa_context*, int success, void* u) {
          auto* s = static_cast<S*>(u);
          s->success = success;
          s->c->signal();
        },
        &s));
    if (!c->wait(op.get())) return -2;
    return s.success ? 0 : pa_context_errno(c->context());
  }
  return -3;
}

bool PulseAudioSystem::addDeviceListListener(std::function<void()> listener) {
  auto c = Connection::shared();
  if (!c) return false;
  listenerConnection_ = c;
  listenerIds_.push_back(c->addEventListener([listener = std::move(listener)](pa_subscription_event_type_t t, uint32_t) {
    const auto facility = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = t & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    // Devices appearing or going, and changes of the defaults.
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER ||
        ((facility == PA_SUBSCRIPTION_EVENT_SOURCE || facility == PA_SUBSCRIPTION_EVENT_SINK) &&
         kind != PA_SUBSCRIPTION_EVENT_CHANGE))
      listener();
  }));
  return true;
}

std::optional<float> PulseAudioSystem::outputVolume(uint32_t deviceID) {
  auto c = Connection::shared();
  if (!c) return std::nullopt;
  Connection::Lock lock(*c);
  auto s = readSinkVolume(*c, deviceID);
  if (!s) return std::nullopt;
  return static_cast<float>(pa_cvolume_max(&*s->volume)) / static_cast<float>(PA_VOLUME_NORM);
}

bool PulseAudioSystem::hasOutputVolume(uint32_t deviceID) {
  auto c = Connection::shared();
  if (!c) return false;
  Connection::Lock lock(*c);
  return readSinkVolume(*c, deviceID).has_value();
}

bool PulseAudioSystem::setOutputVolume(uint32_t deviceID, float volume) {
  if (!(volume >= 0.0f && volume <= 1.0f)) return false;
  auto c = Connection::shared();
  if (!c) return false;
  Connection::Lock lock(*c);
  auto s = readSinkVolume(*c, deviceID);
  if (!s) return false;
  pa_cvolume cv = *s->volume;
  pa_cvolume_set(&cv, cv.channels, static_cast<pa_volume_t>(volume * PA_VOLUME_NORM + 0.5f));
  struct R {
    Connection* c;
    int success = 0;
  } r{c.get()};
  pulse::OperationPtr op(pa_context_set_sink_volume_by_index(
      c->context(), pulse::indexOf(deviceID), &cv,
      [](pa_context*, int success, void* u) {
        auto* r = static_cast<R*>(u);
        r->success = success;
        r->c->signal();
      },
      &r));
  return c->wait(op.get()) && r.success;
}

}  // namespace zorel::platform
