#include "platform/frontapp/X11FrontApplication.h"
#include "platform/xcb/XcbReply.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace zorel::platform {
namespace {

template <class T>
using Reply = XcbReply<T>;

struct ConnectionDeleter {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
  Reply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace

struct X11FrontApplication::Impl {
  std::unique_ptr<xcb_connection_t, ConnectionDeleter> connection;
  xcb_window_t root = XCB_WINDOW_NONE;
  xcb_atom_t netActiveWindow = XCB_ATOM_NONE;
  xcb_atom_t netWmPid = XCB_ATOM_NONE;
  xcb_atom_t netClientList = XCB_ATOM_NONE;
  bool hasXRes = false;
  int wakeFd = -1;
  std::thread watcher;
  std::shared_ptr<ActivationObservers> observers = std::make_shared<ActivationObservers>();
  std::mutex lastMutex;  // guards last
  std::optional<ProcessId> last;

  ~Impl() {
    if (watcher.joinable()) {
      const std::uint64_t one = 1;
      [[maybe_unused]] auto written = ::write(wakeFd, &one, sizeof one);
      watcher.join();
    }
    if (wakeFd >= 0) ::close(wakeFd);
  }

  xcb_connection_t* c() const { return connection.get(); }

  std::optional<std::vector<std::uint32_t>> cardinalList(xcb_window_t window, xcb_atom_t property,
                                                         xcb_atom_t type) {
    if (property == XCB_ATOM_NONE) return std::nullopt;
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c(), xcb_get_property(c(), 0, window, property, type, 0, 4096), nullptr));
    if (!reply || reply->type != type || reply->format != 32) return std::nullopt;
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<std::uint32_t>(values, values + count);
  }

  std::optional<std::uint32_t> activeWindow() {
    if (xcb_connection_has_error(c())) return std::nullopt;
    if (auto list = cardinalList(root, netActiveWindow, XCB_ATOM_WINDOW)) {
      if (list->empty() || (*list)[0] == XCB_WINDOW_NONE) return std::nullopt;
      return (*list)[0];
    }
    // No window manager publishes the active window: take the focus.
    Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr));
    if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
        focus->focus == root) {
      return std::nullopt;
    }
    return focus->focus;
  }

  std::optional<ProcessId> processOfWindow(xcb_window_t window) {
    if (xcb_connection_has_error(c())) return std::nullopt;
    if (hasXRes) {
      xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
      Reply<xcb_res_query_client_ids_reply_t> reply(
          xcb_res_query_client_ids_reply(c(), xcb_res_query_client_ids(c(), 1, &spec), nullptr));
      if (reply) {
        for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem; xcb_res_client_id_value_next(&it)) {
          if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
              xcb_res_client_id_value_value_length(it.data) >= 1) {
            const auto pid = static_cast<ProcessId>(*xcb_res_client_id_value_value(it.data));
            if (pid > 0) return pid;
          }
        }
      }
    }
    if (auto list = cardinalList(window, netWmPid, XCB_ATOM_CARDINAL); list && !list->empty() && (*list)[0] > 0) {
      return static_cast<ProcessId>((*list)[0]);
    }
    return std::nullopt;
  }

  std::optional<ProcessId> frontmostProcess() {
    auto window = activeWindow();
    return window ? processOfWindow(*window) : std::nullopt;
  }

  std::optional<WindowClass> windowClassOf(xcb_window_t window) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c(), xcb_get_property(c(), 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 1024), nullptr));
    if (!reply || reply->type != XCB_ATOM_STRING || reply->format != 8) return std::nullopt;
    const char* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const std::string raw(data, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    // "instance\0class\0"
    const auto nul = raw.find('\0');
    WindowClass result;
    result.instance = raw.substr(0, nul);
    if (nul != std::string::npos) {
      const auto end = raw.find('\0', nul + 1);
      result.className = raw.substr(nul + 1, end == std::string::npos ? std::string::npos : end - nul - 1);
    }
    if (result.instance.empty() && result.className.empty()) return std::nullopt;
    return result;
  }

  std::optional<WindowClass> windowClass(ProcessId pid) {
    if (xcb_connection_has_error(c()) || pid <= 0) return std::nullopt;
    std::vector<xcb_window_t> candidates;
    if (auto active = activeWindow()) candidates.push_back(*active);
    if (auto clients = cardinalList(root, netClientList, XCB_ATOM_WINDOW)) {
      candidates.insert(candidates.end(), clients->begin(), clients->end());
    } else {
      Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c(), xcb_query_tree(c(), root), nullptr));
      if (tree) {
        const auto* children = xcb_query_tree_children(tree.get());
        candidates.insert(candidates.end(), children, children + xcb_query_tree_children_length(tree.get()));
      }
    }
    for (xcb_window_t window : candidates) {
      if (processOfWindow(window) != pid) continue;
      if (auto cls = windowClassOf(window)) return cls;
    }
    return std::nullopt;
  }

  void publishIfChanged() {
    const auto pid = frontmostProcess();
    {
      std::lock_guard lock(lastMutex);
      if (pid == last) return;
      last = pid;
    }
    observers->notify(pid);
  }

  void watch() {
    const int xfd = xcb_get_file_descriptor(c());
    for (;;) {
      while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(c())}) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
          const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
          if (notify->window == root && notify->atom == netActiveWindow) publishIfChanged();
        }
      }
      if (xcb_connection_has_error(c())) return;
      pollfd fds[2] = {{xfd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if (fds[1].revents & POLLIN) return;
      if (fds[0].revents & (POLLERR | POLLHUP)) return;
    }
  }
};

std::unique_ptr<X11FrontApplication> X11FrontApplication::connect(const std::string& display) {
  auto impl = std::make_unique<Impl>();
  int screenNumber = 0;
  impl->connection.reset(xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber));
  if (!impl->connection || xcb_connection_has_error(impl->c())) return nullptr;
  auto it = xcb_setup_roots_iterator(xcb_get_setup(impl->c()));
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return nullptr;
  impl->root = it.data->root;
  impl->netActiveWindow = internAtom(impl->c(), "_NET_ACTIVE_WINDOW");
  impl->netWmPid = internAtom(impl->c(), "_NET_WM_PID");
  impl->netClientList = internAtom(impl->c(), "_NET_CLIENT_LIST");
  if (const auto* ext = xcb_get_extension_data(impl->c(), &xcb_res_id); ext && ext->present) {
    Reply<xcb_res_query_version_reply_t> version(
        xcb_res_query_version_reply(impl->c(), xcb_res_query_version(impl->c(), 1, 2), nullptr));
    impl->hasXRes = version && (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
  }
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(impl->c(), impl->root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(impl->c());
  impl->last = impl->frontmostProcess();
  impl->wakeFd = ::eventfd(0, EFD_CLOEXEC);
  if (impl->wakeFd < 0) return nullptr;
  Impl* raw = impl.get();
  impl->watcher = std::thread([raw] { raw->watch(); });
  return std::unique_ptr<X11FrontApplication>(new X11FrontApplication(std::move(impl)));
}

X11FrontApplication::X11FrontApplication(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
X11FrontApplication::~X11FrontApplication() = default;

std::optional<ProcessId> X11FrontApplication::frontmostProcess() { return impl_->frontmostProcess(); }

ActivationSubscription X11FrontApplication::subscribeActivations(ActivationHandler handler) {
  return impl_->observers->add(std::move(handler));
}

std::optional<std::uint32_t> X11FrontApplication::activeWindow() { return impl_->activeWindow(); }

std::optional<ProcessId> X11FrontApplication::processOfWindow(std::uint32_t window) {
  return impl_->processOfWindow(window);
}

std::optional<WindowClass> X11FrontApplication::windowClass(ProcessId pid) { return impl_->windowClass(pid); }

}  // namespace zorel::platform
