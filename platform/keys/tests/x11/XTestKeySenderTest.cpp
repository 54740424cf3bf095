// Against the test X server (with openbox): a window of our own takes the
// focus and receives what the sender posts.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/keys/XTestKeySender.h"

namespace zorel::platform {
namespace {

using namespace std::chrono_literals;

const char* testDisplay() { return std::getenv("ZOREL_TEST_X11_DISPLAY"); }

int runTool(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::string displayVar = std::string("DISPLAY=") + testDisplay();
  std::vector<char*> env{displayVar.data(), const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), env.data()) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A focused window that reports the keys it receives, as keysyms.
class Receiver {
 public:
  Receiver() {
    c_ = xcb_connect(testDisplay(), nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    const std::uint32_t mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    xcb_map_window(c_, window_);
    xcb_flush(c_);
  }
  ~Receiver() { xcb_disconnect(c_); }

  bool waitForFocus() {
    for (int i = 0; i < 100; ++i) {
      auto* focus = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
      const bool ours = focus && focus->focus == window_;
      std::free(focus);
      if (ours) return true;
      xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
      xcb_flush(c_);
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // "press:v+ctrl", "release:v", ... for every key event until a quiet 200 ms.
  std::vector<std::string> events() {
    std::vector<std::string> seen;
    const xcb_setup_t* setup = xcb_get_setup(c_);
    auto* map = xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1), nullptr);
    const auto* syms = xcb_get_keyboard_mapping_keysyms(map);
    auto deadline = std::chrono::steady_clock::now() + 200ms;
    while (std::chrono::steady_clock::now() < deadline) {
      xcb_generic_event_t* e = xcb_poll_for_event(c_);
      if (!e) {
        std::this_thread::sleep_for(5ms);
        continue;
      }
      const auto type = e->response_type & 0x7f;
      if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
        const auto* k = reinterpret_cast<xcb_key_press_event_t*>(e);
        const xcb_keysym_t sym = syms[(k->detail - setup->min_keycode) * map->keysyms_per_keycode];
        std::string name = sym == 0x76 ? "v" : sym == 0xffe3 ? "ctrl" : sym == 0xffe1 ? "shift" : sym == 0xff0d ? "return"
                                                                                                           : "other";
        if (k->state & XCB_MOD_MASK_CONTROL) name += "+ctrl";
        seen.push_back((type == XCB_KEY_PRESS ? "press:" : "release:") + name);
        deadline = std::chrono::steady_clock::now() + 200ms;
      }
      std::free(e);
    }
    std::free(map);
    return seen;
  }

 private:
  xcb_connection_t* c_;
  xcb_window_t window_;
};

class XTestKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testDisplay()) GTEST_SKIP() << "no test X server (ZOREL_TEST_X11_DISPLAY unset)";
  }
  void TearDown() override {
    if (testDisplay()) runTool({"setxkbmap", "us"});
  }
};

TEST_F(XTestKeys, ControlVReachesTheFocusedWindowInEveryLayout) {
  for (const char* layout : {"us", "dvorak", "ru"}) {
    SCOPED_TRACE(layout);
    if (std::string(layout) == "dvorak") {
      if (runTool({"setxkbmap", "us", "-variant", "dvorak"}) != 0) GTEST_SKIP() << "setxkbmap unavailable";
    } else if (runTool({"setxkbmap", layout}) != 0) {
      GTEST_SKIP() << "setxkbmap unavailable";
    }
    Receiver receiver;
    ASSERT_TRUE(receiver.waitForFocus());
    auto keys = XTestKeySender::connect(testDisplay());
    ASSERT_NE(keys, nullptr);
    EXPECT_FALSE(keys->modifiersHeld());
    ASSERT_TRUE(keys->post(SyntheticKey::control, true));
    EXPECT_TRUE(keys->modifiersHeld());
    EXPECT_FALSE(keys->hardwareModifiersHeld());  // our own Control is not the user's
    ASSERT_TRUE(keys->post(SyntheticKey::v, true));
    ASSERT_TRUE(keys->post(SyntheticKey::v, false));
    ASSERT_TRUE(keys->post(SyntheticKey::control, false));
    EXPECT_FALSE(keys->modifiersHeld());
    EXPECT_EQ(receiver.events(), (std::vector<std::string>{"press:ctrl", "press:v+ctrl", "release:v+ctrl",
                                                            "release:ctrl+ctrl"}));
    EXPECT_EQ(keys->secondsSinceUserInput(), std::nullopt);
  }
}

}  // namespace
}  // namespace zorel::platform
