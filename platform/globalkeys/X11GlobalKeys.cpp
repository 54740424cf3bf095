#include "platform/globalkeys/X11GlobalKeys.h"

#include "platform/globalkeys/KeyCodeMap.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>

// Last: Xlib defines macros (Bool, Status, None) that clash with C++ headers.
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace zorel::platform {

struct X11GlobalKeys::Connection {
  Display* display = nullptr;
  int xiOpcode = 0;
  std::set<int> xtestDevices;
  bool grabbed = false;
  ~Connection() {
    if (display) XCloseDisplay(display);
  }
};

namespace {

Display* openDisplay(const std::string& name) {
  const char* n = name.empty() ? std::getenv("DISPLAY") : name.c_str();
  if (!n || !*n) return nullptr;
  return XOpenDisplay(n);
}

bool hasXInput2(Display* d, int* opcode) {
  int event = 0, error = 0;
  if (!XQueryExtension(d, "XInputExtension", opcode, &event, &error)) return false;
  int major = 2, minor = 0;
  return XIQueryVersion(d, &major, &minor) == Success;
}

// Grabs on every lock-modifier combination, so Num Lock or Caps Lock do not
// let Escape slip through.
void grabEscape(Display* d, bool grab) {
  const Window root = DefaultRootWindow(d);
  const KeyCode escape = XKeysymToKeycode(d, XK_Escape);
  if (!escape) return;
  for (unsigned mods : {0u, static_cast<unsigned>(LockMask), static_cast<unsigned>(Mod2Mask),
                        static_cast<unsigned>(LockMask | Mod2Mask)}) {
    if (grab) XGrabKey(d, escape, mods, root, False, GrabModeAsync, GrabModeAsync);
    else XUngrabKey(d, escape, mods, root);
  }
  XFlush(d);
}

}  // namespace

X11GlobalKeys::X11GlobalKeys() : X11GlobalKeys(Options{}) {}

X11GlobalKeys::X11GlobalKeys(Options options) : options_(std::move(options)) {
  if (::pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) wakeFds_[0] = wakeFds_[1] = -1;
}

X11GlobalKeys::~X11GlobalKeys() {
  stop_ = true;
  if (wakeFds_[1] >= 0) [[maybe_unused]] auto n = ::write(wakeFds_[1], "x", 1);
  if (reader_.joinable()) reader_.join();
  connection_.reset();
  for (int fd : wakeFds_)
    if (fd >= 0) ::close(fd);
}

std::optional<std::string> X11GlobalKeys::unavailableReason() {
  {
    std::lock_guard lock(mutex_);
    if (connection_) return std::nullopt;
  }
  Display* d = openDisplay(options_.display);
  if (!d) return std::string(kCannotReadKeyboardMessage);
  int opcode = 0;
  const bool ok = hasXInput2(d, &opcode);
  XCloseDisplay(d);
  if (!ok) return std::string(kCannotReadKeyboardMessage);
  return std::nullopt;
}

bool X11GlobalKeys::ensureStarted() {
  std::lock_guard lock(mutex_);
  if (connection_) return true;
  if (wakeFds_[0] < 0) return false;
  auto c = std::make_unique<Connection>();
  c->display = openDisplay(options_.display);
  if (!c->display || !hasXInput2(c->display, &c->xiOpcode)) return false;
  int count = 0;
  if (XIDeviceInfo* devices = XIQueryDevice(c->display, XIAllDevices, &count)) {
    for (int i = 0; i < count; ++i) {
      if (std::strstr(devices[i].name, "XTEST")) c->xtestDevices.insert(devices[i].deviceid);
    }
    XIFreeDeviceInfo(devices);
  }
  unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(mask, XI_RawKeyPress);
  XISetMask(mask, XI_RawKeyRelease);
  XIEventMask em{XIAllMasterDevices, sizeof mask, mask};
  XISelectEvents(c->display, DefaultRootWindow(c->display), &em, 1);
  XFlush(c->display);
  connection_ = std::move(c);
  reader_ = std::thread([this] { run(); });
  return true;
}

std::unique_ptr<GlobalKeys::Subscription> X11GlobalKeys::subscribe(Handler handler) {
  if (!ensureStarted()) return nullptr;
  return dispatcher_.add(std::move(handler));
}

bool X11GlobalKeys::setEscapeCapture(bool capture) {
  if (!ensureStarted()) return false;
  wantEscapeGrab_ = capture ? 1 : 2;
  [[maybe_unused]] auto n = ::write(wakeFds_[1], "g", 1);
  return true;
}

void X11GlobalKeys::run() {
  Connection& c = *connection_;
  KeyEventDecoder decoder;
  const int xfd = ConnectionNumber(c.display);
  while (!stop_) {
    if (const int want = wantEscapeGrab_.exchange(0)) {
      const bool grab = want == 1;
      if (grab != c.grabbed) {
        grabEscape(c.display, grab);
        c.grabbed = grab;
      }
    }
    while (XPending(c.display)) {
      XEvent ev;
      XNextEvent(c.display, &ev);
      XGenericEventCookie* cookie = &ev.xcookie;
      if (cookie->type != GenericEvent || cookie->extension != c.xiOpcode || !XGetEventData(c.display, cookie)) continue;
      if (cookie->evtype == XI_RawKeyPress || cookie->evtype == XI_RawKeyRelease) {
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        const bool repeat = raw->flags & XIKeyRepeat;
        const bool synthetic = c.xtestDevices.count(raw->sourceid) > 0;
        if (!repeat && (!synthetic || options_.acceptXTest) && raw->detail >= kX11KeycodeOffset) {
          // Server time is in milliseconds on the monotonic clock (Xorg, Xvfb).
          const double uptime = static_cast<double>(raw->time) / 1000.0;
          const auto code = static_cast<std::uint16_t>(raw->detail - kX11KeycodeOffset);
          if (auto e = decoder.decode(code, cookie->evtype == XI_RawKeyPress, uptime)) dispatcher_.deliver(*e);
        }
      }
      XFreeEventData(c.display, cookie);
    }
    pollfd fds[2] = {{xfd, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    ::poll(fds, 2, 200);
    if (fds[1].revents & POLLIN) {
      char buf[64];
      while (::read(wakeFds_[0], buf, sizeof buf) > 0) {
      }
    }
  }
  if (c.grabbed) grabEscape(c.display, false);
}

}  // namespace zorel::platform
