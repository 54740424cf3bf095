#include "platform/globalkeys/EvdevGlobalKeys.h"

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>

namespace zorel::platform {

namespace {

bool testBit(const unsigned long* bits, int bit) {
  constexpr int kBitsPerLong = sizeof(unsigned long) * 8;
  return (bits[bit / kBitsPerLong] >> (bit % kBitsPerLong)) & 1UL;
}

bool isEventNode(const std::string& name) { return name.rfind("event", 0) == 0; }

struct Source {
  std::string path;  // empty for an attached stream
  std::vector<std::uint16_t> held;
  std::vector<unsigned char> pending;  // a partial record from a stream
};

}  // namespace

EvdevGlobalKeys::EvdevGlobalKeys() : EvdevGlobalKeys(Options{}) {}

EvdevGlobalKeys::EvdevGlobalKeys(Options options) : options_(std::move(options)) {
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

EvdevGlobalKeys::~EvdevGlobalKeys() {
  stop_ = true;
  if (wakeFd_ >= 0) {
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
  }
  if (reader_.joinable()) reader_.join();
  if (wakeFd_ >= 0) ::close(wakeFd_);
  // Streams never handed to a reader are still ours to close.
  for (int fd : options_.extraStreams) ::close(fd);
}

bool EvdevGlobalKeys::isUserKeyboard(int fd) {
  unsigned long evBits[(EV_MAX + 1 + 63) / 64] = {};
  if (::ioctl(fd, EVIOCGBIT(0, sizeof evBits), evBits) < 0 || !testBit(evBits, EV_KEY)) return false;
  unsigned long keyBits[(KEY_MAX + 1 + 63) / 64] = {};
  if (::ioctl(fd, EVIOCGBIT(EV_KEY, sizeof keyBits), keyBits) < 0) return false;
  const bool hasKeys = testBit(keyBits, KEY_A) || testBit(keyBits, KEY_LEFTCTRL) || testBit(keyBits, KEY_RIGHTCTRL) ||
                       testBit(keyBits, KEY_LEFTMETA) || testBit(keyBits, KEY_FN);
  if (!hasKeys) return false;
  char name[256] = {};
  if (::ioctl(fd, EVIOCGNAME(sizeof name - 1), name) >= 0 && std::strcmp(name, kOwnVirtualKeyboardName) == 0)
    return false;
  return true;
}

std::optional<std::string> EvdevGlobalKeys::unavailableReason() {
  if (!options_.extraStreams.empty()) return std::nullopt;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(options_.inputDirectory, ec)) {
    const auto name = entry.path().filename().string();
    if (!isEventNode(name)) continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    const bool keyboard = isUserKeyboard(fd);
    ::close(fd);
    if (keyboard) return std::nullopt;
  }
  return std::string(kCannotReadKeyboardMessage);
}

std::unique_ptr<GlobalKeys::Subscription> EvdevGlobalKeys::subscribe(Handler handler) {
  if (unavailableReason()) return nullptr;
  auto sub = dispatcher_.add(std::move(handler));
  ensureReader();
  return sub;
}

bool EvdevGlobalKeys::setEscapeCapture(bool) { return false; }

void EvdevGlobalKeys::ensureReader() {
  std::lock_guard lock(mutex_);
  if (reader_.joinable() || wakeFd_ < 0) return;
  reader_ = std::thread([this] { run(); });
}

void EvdevGlobalKeys::run() {
  KeyEventDecoder decoder;
  std::map<int, Source> sources;
  for (int fd : options_.extraStreams) sources[fd] = Source{};
  options_.extraStreams.clear();

  auto openDevice = [&](const std::string& path) {
    for (const auto& [fd, s] : sources)
      if (s.path == path) return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    if (!isUserKeyboard(fd)) {
      ::close(fd);
      return;
    }
    int clock = CLOCK_MONOTONIC;
    ::ioctl(fd, EVIOCSCLOCKID, &clock);
    sources[fd] = Source{path, {}, {}};
  };
  auto closeSource = [&](int fd) {
    for (auto code : sources[fd].held) decoder.release(code);
    ::close(fd);
    sources.erase(fd);
  };

  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(options_.inputDirectory, ec))
    if (isEventNode(entry.path().filename().string())) openDevice(entry.path().string());

  const int inotifyFd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (inotifyFd >= 0) ::inotify_add_watch(inotifyFd, options_.inputDirectory.c_str(), IN_CREATE | IN_ATTRIB);

  auto handleRecord = [&](Source& src, const input_event& ev) {
    if (ev.type != EV_KEY || ev.value == 2) return;  // only presses and releases; repeats never count
    const bool pressed = ev.value == 1;
    if (pressed) {
      // A press of a key this keyboard already holds (a dropped release) is no news.
      if (std::find(src.held.begin(), src.held.end(), ev.code) != src.held.end()) return;
      src.held.push_back(ev.code);
    } else {
      auto it = std::find(src.held.begin(), src.held.end(), ev.code);
      if (it == src.held.end()) return;
      src.held.erase(it);
    }
    const double uptime = static_cast<double>(ev.input_event_sec) + static_cast<double>(ev.input_event_usec) * 1e-6;
    if (auto event = decoder.decode(ev.code, pressed, uptime)) dispatcher_.deliver(*event);
  };

  while (!stop_) {
    std::vector<pollfd> fds;
    fds.push_back({wakeFd_, POLLIN, 0});
    if (inotifyFd >= 0) fds.push_back({inotifyFd, POLLIN, 0});
    for (const auto& [fd, s] : sources) fds.push_back({fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (stop_) break;
    std::size_t i = 1;
    if (inotifyFd >= 0) {
      if (fds[1].revents & POLLIN) {
        alignas(inotify_event) char buf[4096];
        const auto n = ::read(inotifyFd, buf, sizeof buf);
        for (ssize_t off = 0; off < n;) {
          const auto* e = reinterpret_cast<const inotify_event*>(buf + off);
          if (e->len && isEventNode(e->name)) openDevice(options_.inputDirectory + "/" + e->name);
          off += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
      }
      i = 2;
    }
    std::vector<int> gone;
    for (; i < fds.size(); ++i) {
      const int fd = fds[i].fd;
      if (!fds[i].revents) continue;
      auto& src = sources[fd];
      unsigned char buf[sizeof(input_event) * 64];
      const auto n = ::read(fd, buf, sizeof buf);
      if (n <= 0) {
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        gone.push_back(fd);  // unplugged, or the stream ended
        continue;
      }
      src.pending.insert(src.pending.end(), buf, buf + n);
      std::size_t off = 0;
      while (src.pending.size() - off >= sizeof(input_event)) {
        input_event ev;
        std::memcpy(&ev, src.pending.data() + off, sizeof ev);
        off += sizeof ev;
        handleRecord(src, ev);
      }
      src.pending.erase(src.pending.begin(), src.pending.begin() + static_cast<std::ptrdiff_t>(off));
    }
    for (int fd : gone) closeSource(fd);
  }
  for (auto& [fd, s] : sources) ::close(fd);
  if (inotifyFd >= 0) ::close(inotifyFd);
}

}  // namespace zorel::platform
