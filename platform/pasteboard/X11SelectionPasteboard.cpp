#include "platform/pasteboard/X11SelectionPasteboard.h"
#include "platform/xcb/XcbReply.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/pasteboard/PasteboardTypes.h"

namespace zorel::platform {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

template <class T>
using Reply = XcbReply<T>;

// Plain text travels under these targets, best first.
constexpr std::string_view kTextTargets[] = {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"};
// Targets that describe the selection rather than hold its contents, and
// legacy text encodings we neither read nor offer.
constexpr std::string_view kMetaTargets[] = {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "DELETE",
                                             "INSERT_PROPERTY", "INSERT_SELECTION", "TEXT", "STRING",
                                             "COMPOUND_TEXT", "text/plain;charset=UTF-8"};

bool isTextTarget(std::string_view name) {
  return std::find(std::begin(kTextTargets), std::end(kTextTargets), name) != std::end(kTextTargets);
}
bool isMetaTarget(std::string_view name) {
  return std::find(std::begin(kMetaTargets), std::end(kMetaTargets), name) != std::end(kMetaTargets);
}
bool isTextType(std::string_view type) {
  return type == pasteboard_type::kString || type == pasteboard_type::kUtf8String;
}

// Chunk size of incremental transfers; anything larger is sent with INCR.
constexpr std::size_t kIncrChunk = 256 * 1024;
// An incremental transfer whose requestor stopped reading is dropped after this.
constexpr auto kTransferIdleLimit = 5s;

}  // namespace

struct X11SelectionPasteboard::Impl {
  struct ConnectionDeleter {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
  };
  struct Transfer {
    xcb_window_t requestor;
    xcb_atom_t property;
    xcb_atom_t type;
    PasteboardData data;
    std::size_t offset = 0;
    SteadyClock::time_point lastActivity;
  };

  Options options;
  std::unique_ptr<xcb_connection_t, ConnectionDeleter> connection;
  xcb_window_t window = XCB_WINDOW_NONE;
  xcb_atom_t selection = XCB_ATOM_NONE;
  xcb_atom_t clipboardManager = XCB_ATOM_NONE;
  xcb_atom_t readProperty = XCB_ATOM_NONE;
  xcb_atom_t saveProperty = XCB_ATOM_NONE;
  std::uint8_t xfixesFirstEvent = 0;
  int wakeFd = -1;
  std::thread eventThread;
  std::atomic<bool> stopping{false};

  mutable std::mutex atomMutex;  // guards atoms and names
  mutable std::map<std::string, xcb_atom_t, std::less<>> atoms;
  mutable std::map<xcb_atom_t, std::string> names;

  mutable std::mutex mutex;  // guards everything below
  mutable std::condition_variable changed;
  bool owned = false;
  std::vector<PasteboardItem> items;
  std::int64_t count = 0;
  int pendingOwnNotifies = 0;
  std::uint64_t drainGeneration = 0;
  mutable std::optional<xcb_selection_notify_event_t> readNotify;
  std::uint64_t newValues = 0;
  bool handedOver = false;
  std::vector<Transfer> transfers;  // event thread only

  mutable std::mutex readMutex;  // one conversion at a time

  xcb_connection_t* c() const { return connection.get(); }
  bool broken() const { return xcb_connection_has_error(c()) != 0; }

  ~Impl() {
    if (eventThread.joinable()) {
      stopping = true;
      wake();
      eventThread.join();
    }
    if (wakeFd >= 0) ::close(wakeFd);
  }

  void wake() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wakeFd, &one, sizeof one);
  }

  xcb_atom_t atom(std::string_view name) const {
    {
      std::lock_guard hold(atomMutex);
      if (auto it = atoms.find(name); it != atoms.end()) return it->second;
    }
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c(), xcb_intern_atom(c(), 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    if (!reply) return XCB_ATOM_NONE;
    std::lock_guard hold(atomMutex);
    atoms.emplace(std::string(name), reply->atom);
    names.emplace(reply->atom, std::string(name));
    return reply->atom;
  }

  std::optional<std::string> atomName(xcb_atom_t a) const {
    {
      std::lock_guard hold(atomMutex);
      if (auto it = names.find(a); it != names.end()) return it->second;
    }
    Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c(), xcb_get_atom_name(c(), a), nullptr));
    if (!reply) return std::nullopt;
    std::string name(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
    std::lock_guard hold(atomMutex);
    names.emplace(a, name);
    atoms.emplace(name, a);
    return name;
  }

  // Waits until the event thread has handled every event the server sent
  // before this call, so a copy made by another program just now is counted.
  void syncEvents() const {
    std::uint64_t start;
    {
      std::lock_guard hold(mutex);
      start = drainGeneration;
    }
    Reply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr));
    wake();
    std::unique_lock hold(mutex);
    changed.wait_for(hold, 200ms, [&] { return drainGeneration >= start + 2 || stopping || broken(); });
  }

  // --- Reading another owner's selection ------------------------------------

  std::optional<PasteboardData> convert(xcb_atom_t target) const {
    if (broken() || target == XCB_ATOM_NONE) return std::nullopt;
    std::lock_guard serial(readMutex);
    const auto deadline = SteadyClock::now() + options.readTimeout;
    {
      std::lock_guard hold(mutex);
      readNotify.reset();
    }
    xcb_delete_property(c(), window, readProperty);
    xcb_convert_selection(c(), window, selection, target, readProperty, XCB_CURRENT_TIME);
    xcb_flush(c());
    std::optional<xcb_selection_notify_event_t> notify;
    {
      std::unique_lock hold(mutex);
      changed.wait_until(hold, deadline, [&] {
        return (readNotify && readNotify->target == target) || stopping || broken();
      });
      notify = readNotify;
      readNotify.reset();
    }
    if (!notify || notify->target != target || notify->property == XCB_ATOM_NONE) return std::nullopt;

    Reply<xcb_get_property_reply_t> head(xcb_get_property_reply(
        c(), xcb_get_property(c(), 0, window, readProperty, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4), nullptr));
    if (!head) return std::nullopt;
    if (head->type != atom("INCR")) {
      PasteboardData data(static_cast<const std::uint8_t*>(xcb_get_property_value(head.get())),
                          static_cast<const std::uint8_t*>(xcb_get_property_value(head.get())) +
                              xcb_get_property_value_length(head.get()));
      xcb_delete_property(c(), window, readProperty);
      xcb_flush(c());
      return data;
    }
    // Incremental: every chunk arrives as a new value of the property; a
    // zero-length chunk ends the transfer.
    PasteboardData data;
    std::uint64_t seen;
    {
      std::lock_guard hold(mutex);
      seen = newValues;
    }
    xcb_delete_property(c(), window, readProperty);
    xcb_flush(c());
    for (;;) {
      {
        std::unique_lock hold(mutex);
        if (!changed.wait_until(hold, deadline, [&] { return newValues > seen || stopping || broken(); })) {
          return std::nullopt;  // the owner stalled: never hold the caller past its time-out
        }
        if (stopping || broken()) return std::nullopt;
        seen = newValues;
      }
      Reply<xcb_get_property_reply_t> chunk(xcb_get_property_reply(
          c(), xcb_get_property(c(), 1, window, readProperty, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4), nullptr));
      xcb_flush(c());
      if (!chunk) return std::nullopt;
      const auto length = xcb_get_property_value_length(chunk.get());
      if (length == 0 && chunk->type != XCB_ATOM_NONE) return data;
      if (length == 0) continue;  // the notice of our own delete
      const auto* bytes = static_cast<const std::uint8_t*>(xcb_get_property_value(chunk.get()));
      data.insert(data.end(), bytes, bytes + length);
    }
  }

  std::vector<std::string> foreignTargets() const {
    std::vector<std::string> targets;
    auto raw = convert(atom("TARGETS"));
    if (!raw) return targets;
    const std::size_t n = raw->size() / sizeof(xcb_atom_t);
    for (std::size_t i = 0; i < n; ++i) {
      xcb_atom_t a;
      std::memcpy(&a, raw->data() + i * sizeof a, sizeof a);
      if (auto name = atomName(a)) targets.push_back(*name);
    }
    return targets;
  }

  // The application's types for a target list: plain text once, in the
  // place of its first text target; meta targets dropped.
  static std::vector<std::string> typesOfTargets(const std::vector<std::string>& targets) {
    std::vector<std::string> types;
    bool text = false;
    for (const auto& t : targets) {
      if (isTextTarget(t)) {
        if (!text) types.emplace_back(pasteboard_type::kString);
        text = true;
      } else if (!isMetaTarget(t) && std::find(types.begin(), types.end(), t) == types.end()) {
        types.push_back(t);
      }
    }
    return types;
  }

  std::optional<PasteboardData> foreignData(std::string_view type, const std::vector<std::string>* targets) const {
    if (!isTextType(type)) return convert(atom(type));
    std::vector<std::string> offered = targets ? *targets : foreignTargets();
    for (std::string_view t : kTextTargets) {
      if (std::find(offered.begin(), offered.end(), t) != offered.end()) return convert(atom(t));
    }
    return std::nullopt;
  }

  // --- Our own contents ---------------------------------------------------------

  // The first item's representation of a type wins. Caller holds mutex.
  std::optional<PasteboardData> ownData(std::string_view type) const {
    for (const auto& item : items) {
      if (auto data = item.dataForType(type)) return data;
      if (isTextType(type)) {
        for (std::string_view alias : {pasteboard_type::kString, pasteboard_type::kUtf8String}) {
          if (auto data = item.dataForType(alias)) return data;
        }
      }
    }
    return std::nullopt;
  }
  std::vector<std::string> ownTypes() const {
    std::vector<std::string> types;
    for (const auto& item : items) {
      for (auto& t : item.types()) {
        std::string type = isTextType(t) ? std::string(pasteboard_type::kString) : t;
        if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
      }
    }
    return types;
  }

  bool addRepresentation(const PasteboardData& data, std::string_view type) {
    std::lock_guard hold(mutex);
    if (!owned) return false;  // another program took the clipboard after our clear
    if (items.empty()) items.emplace_back();
    return items.front().setDataForType(data, type);
  }

  // --- Serving requests (event thread) -------------------------------------------

  void sendNotify(const xcb_selection_request_event_t& request, xcb_atom_t property) {
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    xcb_send_event(c(), 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
  }

  void serve(const xcb_selection_request_event_t& request) {
    const xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
    std::vector<std::string> types;
    std::optional<PasteboardData> data;
    const auto targetName = atomName(request.target);
    {
      std::lock_guard hold(mutex);
      if (!owned || request.selection != selection || !targetName) {
        sendNotify(request, XCB_ATOM_NONE);
        xcb_flush(c());
        return;
      }
      types = ownTypes();
      if (*targetName != "TARGETS" && *targetName != "TIMESTAMP") {
        data = ownData(isTextTarget(*targetName) ? pasteboard_type::kString : std::string_view(*targetName));
      }
    }
    if (*targetName == "TARGETS") {
      std::vector<xcb_atom_t> offered{atom("TARGETS"), atom("TIMESTAMP")};
      for (const auto& t : types) {
        if (isTextType(t)) {
          for (std::string_view alias : kTextTargets) offered.push_back(atom(alias));
        } else {
          offered.push_back(atom(t));
        }
      }
      xcb_change_property(c(), XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                          static_cast<std::uint32_t>(offered.size()), offered.data());
      sendNotify(request, property);
    } else if (*targetName == "TIMESTAMP") {
      const std::uint32_t time = XCB_CURRENT_TIME;
      xcb_change_property(c(), XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_INTEGER, 32, 1, &time);
      sendNotify(request, property);
    } else if (!data) {
      sendNotify(request, XCB_ATOM_NONE);
    } else if (data->size() <= kIncrChunk) {
      xcb_change_property(c(), XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                          static_cast<std::uint32_t>(data->size()), data->data());
      sendNotify(request, property);
    } else {
      const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
      xcb_change_window_attributes(c(), request.requestor, XCB_CW_EVENT_MASK, &mask);
      const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(data->size(), UINT32_MAX));
      xcb_change_property(c(), XCB_PROP_MODE_REPLACE, request.requestor, property, atom("INCR"), 32, 1, &size);
      sendNotify(request, property);
      transfers.push_back({request.requestor, property, request.target, std::move(*data), 0, SteadyClock::now()});
    }
    xcb_flush(c());
  }

  // The requestor deleted the property: send the next chunk (the last one is empty).
  void continueTransfer(xcb_window_t requestor, xcb_atom_t property) {
    auto it = std::find_if(transfers.begin(), transfers.end(),
                           [&](const Transfer& t) { return t.requestor == requestor && t.property == property; });
    if (it == transfers.end()) return;
    const std::size_t n = std::min(kIncrChunk, it->data.size() - it->offset);
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, requestor, property, it->type, 8, static_cast<std::uint32_t>(n),
                        it->data.data() + it->offset);
    xcb_flush(c());
    it->offset += n;
    it->lastActivity = SteadyClock::now();
    if (n == 0) transfers.erase(it);
  }

  void handle(const xcb_generic_event_t* event) {
    const std::uint8_t kind = event->response_type & 0x7f;
    if (kind == xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
      const auto* e = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
      if (e->selection != selection) return;
      std::lock_guard hold(mutex);
      if (e->owner == window && e->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
          pendingOwnNotifies > 0) {
        --pendingOwnNotifies;  // our own clear, counted when it was made
      } else {
        ++count;
      }
      return;
    }
    switch (kind) {
      case XCB_SELECTION_REQUEST:
        serve(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
        break;
      case XCB_SELECTION_CLEAR: {
        const auto* e = reinterpret_cast<const xcb_selection_clear_event_t*>(event);
        if (e->selection != selection) break;
        std::lock_guard hold(mutex);
        owned = false;
        items.clear();
        break;
      }
      case XCB_SELECTION_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        std::lock_guard hold(mutex);
        if (e->selection == clipboardManager) {
          handedOver = true;
        } else if (e->requestor == window) {
          readNotify = *e;
        }
        changed.notify_all();
        break;
      }
      case XCB_PROPERTY_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (e->window == window && e->atom == readProperty && e->state == XCB_PROPERTY_NEW_VALUE) {
          std::lock_guard hold(mutex);
          ++newValues;
          changed.notify_all();
        } else if (e->state == XCB_PROPERTY_DELETE) {
          continueTransfer(e->window, e->atom);
        }
        break;
      }
      default:
        break;
    }
  }

  void run() {
    const int xfd = xcb_get_file_descriptor(c());
    while (!stopping) {
      while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(c())}) handle(event.get());
      {
        std::lock_guard hold(mutex);
        ++drainGeneration;
      }
      changed.notify_all();
      const auto now = SteadyClock::now();
      std::erase_if(transfers, [&](const Transfer& t) { return now - t.lastActivity > kTransferIdleLimit; });
      if (broken()) break;
      pollfd fds[2] = {{xfd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
      if (::poll(fds, 2, transfers.empty() ? -1 : 1000) < 0 && errno != EINTR) break;
      if (fds[1].revents & POLLIN) {
        std::uint64_t drained;
        [[maybe_unused]] auto got = ::read(wakeFd, &drained, sizeof drained);
      }
    }
    std::lock_guard hold(mutex);
    changed.notify_all();
  }

  // Hands our contents to the clipboard manager, which takes them over once
  // we are gone.
  void handOver() {
    {
      std::lock_guard hold(mutex);
      if (!owned || items.empty()) return;
    }
    Reply<xcb_get_selection_owner_reply_t> manager(
        xcb_get_selection_owner_reply(c(), xcb_get_selection_owner(c(), clipboardManager), nullptr));
    if (!manager || manager->owner == XCB_WINDOW_NONE) return;
    xcb_convert_selection(c(), window, clipboardManager, atom("SAVE_TARGETS"), saveProperty, XCB_CURRENT_TIME);
    xcb_flush(c());
    std::unique_lock hold(mutex);
    changed.wait_for(hold, options.handOverTimeout, [&] { return handedOver || broken(); });
  }
};

std::unique_ptr<X11SelectionPasteboard> X11SelectionPasteboard::connect(const Options& options) {
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  int screenNumber = 0;
  impl->connection.reset(xcb_connect(options.display.empty() ? nullptr : options.display.c_str(), &screenNumber));
  if (!impl->connection || impl->broken()) return nullptr;
  const auto* ext = xcb_get_extension_data(impl->c(), &xcb_xfixes_id);
  if (!ext || !ext->present) return nullptr;
  impl->xfixesFirstEvent = ext->first_event;
  Reply<xcb_xfixes_query_version_reply_t> version(
      xcb_xfixes_query_version_reply(impl->c(), xcb_xfixes_query_version(impl->c(), 5, 0), nullptr));
  if (!version) return nullptr;
  auto it = xcb_setup_roots_iterator(xcb_get_setup(impl->c()));
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return nullptr;
  impl->window = xcb_generate_id(impl->c());
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(impl->c(), XCB_COPY_FROM_PARENT, impl->window, it.data->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
  impl->selection = impl->atom(options.selection);
  impl->clipboardManager = impl->atom("CLIPBOARD_MANAGER");
  impl->readProperty = impl->atom("ZOREL_SELECTION");
  impl->saveProperty = impl->atom("ZOREL_SAVE_TARGETS");
  for (std::string_view name : {"TARGETS", "TIMESTAMP", "INCR", "SAVE_TARGETS", "UTF8_STRING",
                                "text/plain;charset=utf-8", "text/plain"}) {
    impl->atom(name);
  }
  xcb_xfixes_select_selection_input(impl->c(), impl->window, impl->selection,
                                    XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
  xcb_flush(impl->c());
  if (impl->broken()) return nullptr;
  impl->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (impl->wakeFd < 0) return nullptr;
  Impl* raw = impl.get();
  impl->eventThread = std::thread([raw] { raw->run(); });
  return std::unique_ptr<X11SelectionPasteboard>(new X11SelectionPasteboard(std::move(impl)));
}

X11SelectionPasteboard::X11SelectionPasteboard(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

X11SelectionPasteboard::~X11SelectionPasteboard() {
  if (!impl_->broken()) impl_->handOver();
}

std::int64_t X11SelectionPasteboard::changeCount() const {
  impl_->syncEvents();
  std::lock_guard hold(impl_->mutex);
  return impl_->count;
}

bool X11SelectionPasteboard::ownsSelection() const {
  std::lock_guard hold(impl_->mutex);
  return impl_->owned;
}

std::optional<PasteboardData> X11SelectionPasteboard::dataForType(std::string_view type) const {
  {
    std::lock_guard hold(impl_->mutex);
    if (impl_->owned) return impl_->ownData(type);
  }
  return impl_->foreignData(type, nullptr);
}

std::optional<std::string> X11SelectionPasteboard::stringForType(std::string_view type) const {
  auto data = dataForType(type);
  if (!data) return std::nullopt;
  return std::string(data->begin(), data->end());
}

std::vector<PasteboardItem> X11SelectionPasteboard::pasteboardItems() const {
  {
    std::lock_guard hold(impl_->mutex);
    if (impl_->owned) {
      if (impl_->items.empty()) return {};
      PasteboardItem merged;
      for (const auto& type : impl_->ownTypes()) {
        if (auto data = impl_->ownData(type)) merged.setDataForType(std::move(*data), type);
      }
      return {merged};
    }
  }
  const auto targets = impl_->foreignTargets();
  const auto types = Impl::typesOfTargets(targets);
  if (types.empty()) return {};
  PasteboardItem item;
  for (const auto& type : types) {
    // A type the owner lists but cannot convert is left out of the copy.
    if (auto data = impl_->foreignData(type, &targets)) item.setDataForType(std::move(*data), type);
  }
  if (item.empty()) return {};
  return {item};
}

std::int64_t X11SelectionPasteboard::clearContents() {
  std::int64_t now;
  {
    std::lock_guard hold(impl_->mutex);
    impl_->owned = true;
    impl_->items.clear();
    ++impl_->pendingOwnNotifies;
    now = ++impl_->count;
  }
  xcb_set_selection_owner(impl_->c(), impl_->window, impl_->selection, XCB_CURRENT_TIME);
  xcb_flush(impl_->c());
  return now;
}

bool X11SelectionPasteboard::setStringForType(std::string_view text, std::string_view type) {
  return impl_->addRepresentation(PasteboardData(text.begin(), text.end()), type);
}

bool X11SelectionPasteboard::setDataForType(const PasteboardData& data, std::string_view type) {
  return impl_->addRepresentation(data, type);
}

bool X11SelectionPasteboard::writeObjects(const std::vector<PasteboardItem>& items) {
  std::lock_guard hold(impl_->mutex);
  if (!impl_->owned) return false;
  impl_->items.insert(impl_->items.end(), items.begin(), items.end());
  return !impl_->broken();
}

}  // namespace zorel::platform
