// End to end on the test X server: Right Ctrl held for a second through
// XTEST reaches the hotkey manager through the XInput 2 key source, starts one
// recording and hands it to the processor at release.
#include "hotkeys/tests/HotkeysTestFixture.h"
#include "platform/globalkeys/X11GlobalKeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

// Last: Xlib macros clash with C++ headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace zorel::testing {
namespace {

class HotkeyEndToEnd : public HotkeyManagerFixture {};

TEST_F(HotkeyEndToEnd, RightCtrlHeldOneSecondRecordsOnceAndReachesTheProcessor) {
  const char* name = std::getenv("ZOREL_TEST_X11_DISPLAY");
  if (!name || !*name) GTEST_SKIP() << "no test X server (ZOREL_TEST_X11_DISPLAY is set by scripts/test)";
  Display* display = XOpenDisplay(name);
  if (!display) GTEST_SKIP() << "cannot open " << name;
  auto x11 = std::make_shared<platform::X11GlobalKeys>(platform::X11GlobalKeys::Options{name, /*acceptXTest=*/true});
  keys.reset();
  makeStore();
  auto env = managerEnvironment();
  env.keys = x11;
  manager = GlobalHotkeyManager::create(env, HotkeyShortcut::defaultDictate());
  manager->overlayDelegate = overlay;
  manager->stopAndProcessCallback = [this]() -> runtime::Task<void> {
    asr.calls.push_back("process");
    asr.state = ASRServiceProtocol::RecordingState::idle;
    co_return;
  };
  settle();
  ASSERT_TRUE(manager->arm(HotkeyShortcut::defaultDictate(), std::nullopt, std::nullopt));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto pump = [&](std::chrono::milliseconds d) {
    const auto until = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < until) {
      settle();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  const KeyCode rightCtrl = XKeysymToKeycode(display, XK_Control_R);
  XTestFakeKeyEvent(display, rightCtrl, True, CurrentTime);
  XSync(display, False);
  pump(std::chrono::milliseconds(1000));
  XTestFakeKeyEvent(display, rightCtrl, False, CurrentTime);
  XSync(display, False);
  pump(std::chrono::milliseconds(300));
  advance(0.2);  // any hot tail
  settle();
  EXPECT_EQ(asr.count("start"), 1);
  EXPECT_EQ(asr.count("process"), 1);
  manager->teardown();
  XCloseDisplay(display);
}

}  // namespace
}  // namespace zorel::testing
