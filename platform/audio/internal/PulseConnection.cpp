#include "platform/audio/internal/PulseConnection.h"

#include <thread>

namespace zorel::platform::pulse {

void MainloopDeleter::operator()(pa_threaded_mainloop* m) const {
  pa_threaded_mainloop_stop(m);
  pa_threaded_mainloop_free(m);
}
void ContextDeleter::operator()(pa_context* c) const {
  pa_context_disconnect(c);
  pa_context_unref(c);
}
void StreamDeleter::operator()(pa_stream* s) const {
  pa_stream_set_state_callback(s, nullptr, nullptr);
  pa_stream_set_read_callback(s, nullptr, nullptr);
  pa_stream_set_write_callback(s, nullptr, nullptr);
  if (pa_stream_get_state(s) == PA_STREAM_READY || pa_stream_get_state(s) == PA_STREAM_CREATING)
    pa_stream_disconnect(s);
  pa_stream_unref(s);
}

std::string errorText(pa_context* c) { return c ? pa_strerror(pa_context_errno(c)) : "no connection"; }

Connection::Lock::Lock(Connection& c) : m_(c.mainloop()), held_(!c.inMainloopThread()) {
  if (held_) pa_threaded_mainloop_lock(m_);
}
Connection::Lock::~Lock() {
  if (held_) pa_threaded_mainloop_unlock(m_);
}

std::shared_ptr<Connection> Connection::shared() {
  static std::mutex mutex;
  static std::shared_ptr<Connection> current;
  static std::chrono::steady_clock::time_point lastFailure{};
  std::lock_guard lock(mutex);
  if (current && current->isReady()) return current;
  const auto now = std::chrono::steady_clock::now();
  if (!current && lastFailure != std::chrono::steady_clock::time_point{} && now - lastFailure < std::chrono::seconds(2))
    return nullptr;
  std::shared_ptr<Connection> fresh(new Connection());
  if (!fresh->connect()) {
    lastFailure = now;
    current.reset();
    return nullptr;
  }
  current = fresh;
  return current;
}

Connection::~Connection() {
  if (mainloop_) {
    pa_threaded_mainloop_lock(mainloop_.get());
    context_.reset();
    pa_threaded_mainloop_unlock(mainloop_.get());
  }
  mainloop_.reset();
}

bool Connection::connect() {
  mainloop_.reset(pa_threaded_mainloop_new());
  if (!mainloop_) return false;
  pa_threaded_mainloop_set_name(mainloop_.get(), "zorel-pulse");
  if (pa_threaded_mainloop_start(mainloop_.get()) < 0) return false;
  Lock lock(*this);
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Zorel");
  pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "com.tolqa.zorel2");
  context_.reset(pa_context_new_with_proplist(pa_threaded_mainloop_get_api(mainloop_.get()), "Zorel", props));
  pa_proplist_free(props);
  if (!context_) return false;
  pa_context_set_state_callback(context_.get(), &Connection::onState, this);
  // Never start a server on the user's behalf.
  if (pa_context_connect(context_.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
  const bool settled = waitUntil(
      [this] {
        const auto s = pa_context_get_state(context_.get());
        return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
      },
      std::chrono::milliseconds(3000));
  if (!settled || pa_context_get_state(context_.get()) != PA_CONTEXT_READY) return false;
  pa_context_set_subscribe_callback(context_.get(), &Connection::onEvent, this);
  OperationPtr op(pa_context_subscribe(
      context_.get(),
      static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                          PA_SUBSCRIPTION_MASK_SERVER),
      [](pa_context*, int, void* self) { static_cast<Connection*>(self)->signal(); }, this));
  subscribed_ = op && wait(op.get());
  return true;
}

bool Connection::isReady() {
  Lock lock(*this);
  return context_ && pa_context_get_state(context_.get()) == PA_CONTEXT_READY;
}

void Connection::onState(pa_context*, void* self) { static_cast<Connection*>(self)->signal(); }

void Connection::onEvent(pa_context*, pa_subscription_event_type_t t, uint32_t idx, void* self) {
  auto* c = static_cast<Connection*>(self);
  std::vector<std::shared_ptr<EventListener>> copy;
  {
    std::lock_guard lock(c->listenersMutex_);
    for (auto& [id, l] : c->listeners_) copy.push_back(l);
  }
  for (auto& l : copy) (*l)(t, idx);
}

uint64_t Connection::addEventListener(EventListener listener) {
  std::lock_guard lock(listenersMutex_);
  const uint64_t id = nextListener_++;
  listeners_.emplace_back(id, std::make_shared<EventListener>(std::move(listener)));
  return id;
}

void Connection::removeEventListener(uint64_t id) {
  std::lock_guard lock(listenersMutex_);
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
    if (it->first == id) {
      listeners_.erase(it);
      return;
    }
}

bool Connection::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  // pa_threaded_mainloop_wait has no time-out: a timer event wakes the waiter.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop_.get());
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    timeval tv{};
    pa_gettimeofday(&tv);
    pa_timeval_add(&tv, 50'000);  // wake at least every 50 ms to check the deadline
    pa_time_event* timer = api->time_new(
        api, &tv, [](pa_mainloop_api*, pa_time_event*, const timeval*, void* m) {
          pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(m), 0);
        },
        mainloop_.get());
    pa_threaded_mainloop_wait(mainloop_.get());
    api->time_free(timer);
  }
  return true;
}

bool Connection::wait(pa_operation* op, std::chrono::milliseconds timeout) {
  if (!op) return false;
  const bool done = waitUntil([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; }, timeout);
  if (!done) pa_operation_cancel(op);
  return done && pa_operation_get_state(op) == PA_OPERATION_DONE;
}

}  // namespace zorel::platform::pulse
