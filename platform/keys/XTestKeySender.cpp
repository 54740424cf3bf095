#include "platform/keys/XTestKeySender.h"
#include "platform/xcb/XcbReply.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace zorel::platform {
namespace {

template <class T>
using Reply = XcbReply<T>;

constexpr xcb_keysym_t kControlL = 0xffe3;
constexpr xcb_keysym_t kShiftL = 0xffe1;
constexpr xcb_keysym_t kReturn = 0xff0d;
constexpr xcb_keysym_t kV = 0x0076;
constexpr xcb_keysym_t kUpperV = 0x0056;
constexpr xcb_keysym_t kNumLock = 0xff7f;

}  // namespace

struct XTestKeySender::Impl {
  struct ConnectionDeleter {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
  };
  std::unique_ptr<xcb_connection_t, ConnectionDeleter> connection;
  xcb_window_t root = XCB_WINDOW_NONE;
  xcb_keycode_t control = 0, shift = 0, v = 0, ret = 0;
  // A spare keycode bound to v for layouts without one; restored at the end.
  xcb_keycode_t spare = 0;
  std::uint16_t modifierMask = 0;  // Shift, Control, Mod1..Mod5 without Lock and Num Lock
  std::set<xcb_keycode_t> modifierKeycodes;
  std::uint8_t xinputOpcode = 0;
  std::set<std::uint16_t> xtestDevices;
  int wakeFd = -1;
  std::thread watcher;
  bool stopping = false;

  std::mutex mutex;  // guards everything below
  std::set<xcb_keycode_t> heldByUser;
  std::optional<std::chrono::steady_clock::time_point> lastUserInput;

  xcb_connection_t* c() const { return connection.get(); }

  ~Impl() {
    if (watcher.joinable()) {
      {
        std::lock_guard hold(mutex);
        stopping = true;
      }
      const std::uint64_t one = 1;
      [[maybe_unused]] auto w = ::write(wakeFd, &one, sizeof one);
      watcher.join();
    }
    if (wakeFd >= 0) ::close(wakeFd);
    if (spare != 0 && connection && !xcb_connection_has_error(c())) {
      const xcb_keysym_t none[2] = {0, 0};
      xcb_change_keyboard_mapping(c(), 1, spare, 2, none);
      xcb_flush(c());
    }
  }

  bool loadKeymap() {
    const xcb_setup_t* setup = xcb_get_setup(c());
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
        c(), xcb_get_keyboard_mapping(c(), setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr));
    if (!map) return false;
    const int per = map->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    auto find = [&](xcb_keysym_t wanted) -> xcb_keycode_t {
      for (int k = 0; k < count; ++k) {
        for (int col = 0; col < per; ++col) {
          if (syms[k * per + col] == wanted) return static_cast<xcb_keycode_t>(setup->min_keycode + k);
        }
      }
      return 0;
    };
    control = find(kControlL);
    shift = find(kShiftL);
    ret = find(kReturn);
    v = find(kV);
    if (v == 0) {
      for (int k = count - 1; k >= 0 && v == 0; --k) {
        bool empty = true;
        for (int col = 0; col < per; ++col) empty = empty && syms[k * per + col] == 0;
        if (empty) v = static_cast<xcb_keycode_t>(setup->min_keycode + k);
      }
      if (v != 0) {
        const xcb_keysym_t bound[2] = {kV, kUpperV};
        xcb_change_keyboard_mapping(c(), 1, v, 2, bound);
        xcb_flush(c());
        spare = v;
      }
    }
    // Which modifier bit Num Lock sits on, to leave it out of the mask.
    const xcb_keycode_t numLock = find(kNumLock);
    Reply<xcb_get_modifier_mapping_reply_t> mods(
        xcb_get_modifier_mapping_reply(c(), xcb_get_modifier_mapping(c()), nullptr));
    modifierMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_2 | XCB_MOD_MASK_3 |
                   XCB_MOD_MASK_4 | XCB_MOD_MASK_5;
    if (mods) {
      const int perMod = mods->keycodes_per_modifier;
      const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mods.get());
      for (int mod = 0; mod < 8; ++mod) {
        for (int i = 0; i < perMod; ++i) {
          const xcb_keycode_t code = codes[mod * perMod + i];
          if (code == 0) continue;
          if (code == numLock) {
            modifierMask &= static_cast<std::uint16_t>(~(1u << mod));
          } else if (mod != 1) {  // 1: Lock
            modifierKeycodes.insert(code);
          }
        }
      }
    }
    return control != 0 && v != 0;
  }

  void findXTestDevices() {
    Reply<xcb_input_xi_query_device_reply_t> devices(
        xcb_input_xi_query_device_reply(c(), xcb_input_xi_query_device(c(), XCB_INPUT_DEVICE_ALL), nullptr));
    if (!devices) return;
    for (auto it = xcb_input_xi_query_device_infos_iterator(devices.get()); it.rem; xcb_input_xi_device_info_next(&it)) {
      const std::string name(xcb_input_xi_device_info_name(it.data), xcb_input_xi_device_info_name_length(it.data));
      if (name.find("XTEST") != std::string::npos) xtestDevices.insert(it.data->deviceid);
    }
  }

  void selectRawEvents() {
    struct {
      xcb_input_event_mask_t head;
      std::uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
                    XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    xcb_input_xi_select_events(c(), root, 1, &selection.head);
    xcb_flush(c());
  }

  void watch() {
    const int xfd = xcb_get_file_descriptor(c());
    for (;;) {
      while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(c())}) {
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC) continue;
        const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(event.get());
        if (ge->extension != xinputOpcode) continue;
        const auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event.get());
        if (xtestDevices.contains(raw->sourceid)) continue;  // our own events
        std::lock_guard hold(mutex);
        switch (ge->event_type) {
          case XCB_INPUT_RAW_KEY_PRESS:
            lastUserInput = std::chrono::steady_clock::now();
            if (modifierKeycodes.contains(static_cast<xcb_keycode_t>(raw->detail))) {
              heldByUser.insert(static_cast<xcb_keycode_t>(raw->detail));
            }
            break;
          case XCB_INPUT_RAW_KEY_RELEASE:
            heldByUser.erase(static_cast<xcb_keycode_t>(raw->detail));
            break;
          case XCB_INPUT_RAW_BUTTON_PRESS:
            lastUserInput = std::chrono::steady_clock::now();
            break;
          default:
            break;
        }
      }
      if (xcb_connection_has_error(c())) return;
      pollfd fds[2] = {{xfd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if (fds[1].revents & POLLIN) return;
    }
  }
};

std::unique_ptr<XTestKeySender> XTestKeySender::connect(const std::string& display) {
  auto impl = std::make_unique<Impl>();
  int screenNumber = 0;
  impl->connection.reset(xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber));
  if (!impl->connection || xcb_connection_has_error(impl->c())) return nullptr;
  const auto* xtest = xcb_get_extension_data(impl->c(), &xcb_test_id);
  if (!xtest || !xtest->present) return nullptr;
  auto it = xcb_setup_roots_iterator(xcb_get_setup(impl->c()));
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return nullptr;
  impl->root = it.data->root;
  if (!impl->loadKeymap()) return nullptr;
  const auto* xinput = xcb_get_extension_data(impl->c(), &xcb_input_id);
  if (xinput && xinput->present) {
    Reply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(impl->c(), xcb_input_xi_query_version(impl->c(), 2, 2), nullptr));
    if (version && version->major_version >= 2) {
      impl->xinputOpcode = xinput->major_opcode;
      impl->findXTestDevices();
      impl->selectRawEvents();
      impl->wakeFd = ::eventfd(0, EFD_CLOEXEC);
      if (impl->wakeFd >= 0) {
        Impl* raw = impl.get();
        impl->watcher = std::thread([raw] { raw->watch(); });
      }
    }
  }
  return std::unique_ptr<XTestKeySender>(new XTestKeySender(std::move(impl)));
}

XTestKeySender::XTestKeySender(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
XTestKeySender::~XTestKeySender() = default;

bool XTestKeySender::post(SyntheticKey key, bool down) {
  xcb_keycode_t code = 0;
  switch (key) {
    case SyntheticKey::control: code = impl_->control; break;
    case SyntheticKey::shift: code = impl_->shift; break;
    case SyntheticKey::v: code = impl_->v; break;
    case SyntheticKey::returnKey: code = impl_->ret; break;
  }
  if (code == 0 || xcb_connection_has_error(impl_->c())) return false;
  auto cookie = xcb_test_fake_input_checked(impl_->c(), down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME,
                                            XCB_WINDOW_NONE, 0, 0, 0);
  Reply<xcb_generic_error_t> error(xcb_request_check(impl_->c(), cookie));
  return !error;
}

bool XTestKeySender::modifiersHeld() {
  Reply<xcb_query_pointer_reply_t> pointer(
      xcb_query_pointer_reply(impl_->c(), xcb_query_pointer(impl_->c(), impl_->root), nullptr));
  if (!pointer) return hardwareModifiersHeld();
  return (pointer->mask & impl_->modifierMask) != 0;
}

bool XTestKeySender::hardwareModifiersHeld() {
  std::lock_guard hold(impl_->mutex);
  return !impl_->heldByUser.empty();
}

std::optional<double> XTestKeySender::secondsSinceUserInput() {
  std::lock_guard hold(impl_->mutex);
  if (!impl_->lastUserInput) return std::nullopt;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - *impl_->lastUserInput).count();
}

}  // namespace zorel::platform
