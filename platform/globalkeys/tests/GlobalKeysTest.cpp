#include "platform/globalkeys/EvdevGlobalKeys.h"
#include "platform/globalkeys/FakeGlobalKeys.h"
#include "platform/globalkeys/KeyCodeMap.h"
#include "platform/globalkeys/KeyEventDecoder.h"
#include "runtime/TestRuntime.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/input.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

namespace zorel::platform {
namespace {

using Type = GlobalKeyEvent::Type;
constexpr std::uint64_t kControl = 1ull << 18, kCommand = 1ull << 20, kFunction = 1ull << 23;

TEST(KeyCodeMap, LinuxKeysToMacCodes) {
  struct Case {
    std::uint16_t evdev;
    std::uint16_t mac;
  };
  const Case cases[] = {
      {KEY_RIGHTMETA, 54}, {KEY_LEFTMETA, 55}, {KEY_LEFTALT, 58},  {KEY_RIGHTALT, 61}, {KEY_LEFTCTRL, 59},
      {KEY_RIGHTCTRL, 62}, {KEY_LEFTSHIFT, 56}, {KEY_RIGHTSHIFT, 60}, {KEY_CAPSLOCK, 57}, {KEY_FN, 63},
      {KEY_ESC, 53},       {KEY_V, 9},          {KEY_C, 8},          {KEY_F13, mac_key::kUnmapped},
  };
  for (const auto& c : cases) EXPECT_EQ(macKeyCodeFromEvdev(c.evdev), c.mac) << c.evdev;
  EXPECT_EQ(kX11KeycodeOffset, 8);
  EXPECT_EQ(modifierFlagsOfEvdevKey(KEY_RIGHTCTRL), kControl | 0x2000);
  EXPECT_EQ(modifierFlagsOfEvdevKey(KEY_FN), kFunction);
  EXPECT_EQ(modifierFlagsOfEvdevKey(KEY_A), std::nullopt);
}

TEST(KeyEventDecoder, MergesKeyboardsAndReportsKeyDownsOnly) {
  KeyEventDecoder d;
  auto e = d.decode(KEY_RIGHTCTRL, true, 1.0);
  ASSERT_TRUE(e);
  EXPECT_EQ(*e, (GlobalKeyEvent{Type::flagsChanged, 62, kControl | 0x2000, 1.0}));
  EXPECT_EQ(d.decode(KEY_RIGHTCTRL, true, 1.1)->flags, kControl | 0x2000);  // second keyboard
  EXPECT_EQ(d.decode(KEY_RIGHTCTRL, false, 1.2)->flags, kControl | 0x2000); // one still holds it
  EXPECT_EQ(d.decode(KEY_RIGHTCTRL, false, 1.3)->flags, 0u);
  EXPECT_FALSE(d.decode(KEY_RIGHTCTRL, false, 1.4));  // a release we never saw pressed
  d.decode(KEY_LEFTMETA, true, 2.0);
  auto v = d.decode(KEY_V, true, 2.1);
  EXPECT_EQ(*v, (GlobalKeyEvent{Type::keyDown, 9, kCommand | 0x08, 2.1}));
  EXPECT_FALSE(d.decode(KEY_V, false, 2.2));
}

// Runs a scripted sequence through a key source and collects what reaches the
// main actor.
class Collector {
 public:
  explicit Collector(GlobalKeys& keys) {
    sub_ = keys.subscribe([this](const GlobalKeyEvent& e) { events.push_back(e); });
  }
  bool subscribed() const { return sub_ != nullptr; }
  void drop() { sub_.reset(); }
  std::vector<GlobalKeyEvent> events;

 private:
  std::unique_ptr<GlobalKeys::Subscription> sub_;
};

void waitFor(runtime::TestRuntime& rt, const std::function<bool()>& done) {
  for (int i = 0; i < 400 && !done(); ++i) {
    rt.runUntilIdle();
    if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  rt.runUntilIdle();
}

// The sequence every source must report the same way: Right Ctrl down, C down
// and up, a repeat that must not show, Right Ctrl up.
const std::vector<GlobalKeyEvent> kExpected = {
    {Type::flagsChanged, 62, kControl | 0x2000, 10.0},
    {Type::keyDown, 8, kControl | 0x2000, 10.1},
    {Type::flagsChanged, 62, 0, 10.3},
};

void writeEvent(int fd, std::uint16_t type, std::uint16_t code, std::int32_t value, double t) {
  input_event ev{};
  ev.input_event_sec = static_cast<long>(t);
  ev.input_event_usec = static_cast<long>(std::lround((t - std::floor(t)) * 1e6));
  ev.type = type;
  ev.code = code;
  ev.value = value;
  ASSERT_EQ(::write(fd, &ev, sizeof ev), static_cast<ssize_t>(sizeof ev));
}

TEST(GlobalKeysConformance, Fake) {
  runtime::TestRuntime rt;
  FakeGlobalKeys keys;
  Collector c(keys);
  ASSERT_TRUE(c.subscribed());
  keys.key(KEY_RIGHTCTRL, true, 10.0);
  keys.key(KEY_C, true, 10.1);
  keys.key(KEY_C, false, 10.2);
  keys.key(KEY_RIGHTCTRL, false, 10.3);
  rt.runUntilIdle();
  EXPECT_EQ(c.events, kExpected);
  c.drop();
  keys.key(KEY_C, true, 11.0);
  rt.runUntilIdle();
  EXPECT_EQ(c.events.size(), kExpected.size());
  keys.setAvailable(false);
  EXPECT_EQ(keys.unavailableReason(), std::string(kCannotReadKeyboardMessage));
  EXPECT_FALSE(keys.subscribe([](const GlobalKeyEvent&) {}));
}

TEST(GlobalKeysConformance, EvdevStreamThroughAPipe) {
  runtime::TestRuntime rt;
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  EvdevGlobalKeys::Options options;
  options.inputDirectory = "/nonexistent-input";
  options.extraStreams = {fds[0]};
  EvdevGlobalKeys keys(options);
  EXPECT_EQ(keys.unavailableReason(), std::nullopt);
  EXPECT_FALSE(keys.setEscapeCapture(true));  // evdev never grabs
  Collector c(keys);
  ASSERT_TRUE(c.subscribed());
  writeEvent(fds[1], EV_KEY, KEY_RIGHTCTRL, 1, 10.0);
  writeEvent(fds[1], EV_SYN, SYN_REPORT, 0, 10.0);
  writeEvent(fds[1], EV_KEY, KEY_C, 1, 10.1);
  writeEvent(fds[1], EV_KEY, KEY_C, 2, 10.15);  // auto-repeat
  writeEvent(fds[1], EV_KEY, KEY_C, 0, 10.2);
  writeEvent(fds[1], EV_KEY, KEY_RIGHTCTRL, 1, 10.25);  // a second press of a held key is no news
  writeEvent(fds[1], EV_KEY, KEY_RIGHTCTRL, 0, 10.3);
  writeEvent(fds[1], EV_KEY, KEY_RIGHTCTRL, 0, 10.35);  // nor a second release
  writeEvent(fds[1], EV_KEY, KEY_A, 1, 11.0);            // marks the end of the script
  waitFor(rt, [&] { return c.events.size() >= 4; });
  ASSERT_EQ(c.events.size(), 4u);
  c.events.pop_back();
  EXPECT_EQ(c.events, kExpected);
  // Closing the stream (an unplugged keyboard) drops its held keys quietly.
  ::close(fds[1]);
}

TEST(GlobalKeysConformance, EvdevWithoutReadableKeyboards) {
  EvdevGlobalKeys::Options options;
  options.inputDirectory = "/nonexistent-input";
  EvdevGlobalKeys keys(options);
  EXPECT_EQ(keys.unavailableReason(), std::string(kCannotReadKeyboardMessage));
  EXPECT_FALSE(keys.subscribe([](const GlobalKeyEvent&) {}));
}

TEST(GlobalKeysConformance, EvdevUinputKeyboard) {
  const int ui = ::open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (ui < 0) GTEST_SKIP() << "/dev/uinput cannot be opened here (" << std::strerror(errno) << ")";
  ::ioctl(ui, UI_SET_EVBIT, EV_KEY);
  for (int k : {KEY_RIGHTCTRL, KEY_C, KEY_A}) ::ioctl(ui, UI_SET_KEYBIT, k);
  uinput_setup setup{};
  setup.id.bustype = BUS_VIRTUAL;
  std::strncpy(setup.name, "zorel-test-keyboard", UINPUT_MAX_NAME_SIZE - 1);
  ::ioctl(ui, UI_DEV_SETUP, &setup);
  if (::ioctl(ui, UI_DEV_CREATE) < 0) {
    ::close(ui);
    GTEST_SKIP() << "uinput device creation refused";
  }
  runtime::TestRuntime rt;
  EvdevGlobalKeys keys;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // udev creates the node
  Collector c(keys);
  if (!c.subscribed()) {
    ::ioctl(ui, UI_DEV_DESTROY);
    ::close(ui);
    GTEST_SKIP() << "input devices are not readable here";
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto emit = [&](int code, int value) {
    input_event ev{};
    ev.type = EV_KEY;
    ev.code = static_cast<std::uint16_t>(code);
    ev.value = value;
    [[maybe_unused]] auto n = ::write(ui, &ev, sizeof ev);
    input_event syn{};
    syn.type = EV_SYN;
    syn.code = SYN_REPORT;
    n = ::write(ui, &syn, sizeof syn);
  };
  emit(KEY_RIGHTCTRL, 1);
  emit(KEY_C, 1);
  emit(KEY_C, 0);
  emit(KEY_RIGHTCTRL, 0);
  waitFor(rt, [&] { return c.events.size() >= 3; });
  ::ioctl(ui, UI_DEV_DESTROY);
  ::close(ui);
  ASSERT_EQ(c.events.size(), 3u);
  EXPECT_EQ(c.events[0].keyCode, 62);
  EXPECT_EQ(c.events[1].type, Type::keyDown);
  EXPECT_EQ(c.events[2].flags, 0u);
}

}  // namespace
}  // namespace zorel::platform
