#include "platform/globalkeys/X11GlobalKeys.h"
#include "runtime/TestRuntime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

// Last: Xlib macros clash with C++ headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace zorel::platform {
namespace {

using Type = GlobalKeyEvent::Type;

class X11GlobalKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* name = std::getenv("ZOREL_TEST_X11_DISPLAY");
    if (!name || !*name) GTEST_SKIP() << "no test X server (ZOREL_TEST_X11_DISPLAY is set by scripts/test)";
    displayName = name;
    display = XOpenDisplay(name);
    if (!display) GTEST_SKIP() << "cannot open " << displayName;
  }
  void TearDown() override {
    if (display) XCloseDisplay(display);
  }
  void fake(KeySym sym, bool press) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), press ? True : False, CurrentTime);
    XSync(display, False);
  }
  // Runs the main actor until `done` holds or a second has passed.
  void waitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i) {
      rt.runUntilIdle();
      if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    rt.runUntilIdle();
  }

  runtime::TestRuntime rt;
  std::string displayName;
  Display* display = nullptr;
};

TEST_F(X11GlobalKeysTest, ReportsModifiersAndKeyDownsFromRawEvents) {
  X11GlobalKeys keys({displayName, /*acceptXTest=*/true});
  ASSERT_EQ(keys.unavailableReason(), std::nullopt);
  std::vector<GlobalKeyEvent> events;
  auto sub = keys.subscribe([&](const GlobalKeyEvent& e) { events.push_back(e); });
  ASSERT_TRUE(sub);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  fake(XK_Control_R, true);
  fake(XK_c, true);
  fake(XK_c, false);
  fake(XK_Control_R, false);
  waitFor([&] { return events.size() >= 3; });
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].type, Type::flagsChanged);
  EXPECT_EQ(events[0].keyCode, 62);
  EXPECT_EQ(events[0].flags, (1ull << 18) | 0x2000);
  EXPECT_EQ(events[1].type, Type::keyDown);
  EXPECT_EQ(events[1].keyCode, 8);
  EXPECT_EQ(events[2].flags, 0u);
  EXPECT_GE(events[2].uptime, events[0].uptime);
}

TEST_F(X11GlobalKeysTest, DropsXTestKeysByDefault) {
  X11GlobalKeys keys({displayName, false});
  std::vector<GlobalKeyEvent> events;
  auto sub = keys.subscribe([&](const GlobalKeyEvent& e) { events.push_back(e); });
  ASSERT_TRUE(sub);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  fake(XK_a, true);
  fake(XK_a, false);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  rt.runUntilIdle();
  EXPECT_TRUE(events.empty());
}

TEST_F(X11GlobalKeysTest, EscapeReachesTheFocusedWindowOnlyWhileNotCaptured) {
  X11GlobalKeys keys({displayName, true});
  std::vector<GlobalKeyEvent> events;
  auto sub = keys.subscribe([&](const GlobalKeyEvent& e) { events.push_back(e); });
  ASSERT_TRUE(sub);
  const Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
  XSelectInput(display, w, KeyPressMask | StructureNotifyMask);
  XMapRaised(display, w);
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  XSetInputFocus(display, w, RevertToParent, CurrentTime);
  XSync(display, False);
  auto escapesSeenByWindow = [&] {
    int n = 0;
    XSync(display, False);
    while (XPending(display)) {
      XEvent ev;
      XNextEvent(display, &ev);
      if (ev.type == KeyPress && XLookupKeysym(&ev.xkey, 0) == XK_Escape) ++n;
    }
    return n;
  };
  escapesSeenByWindow();
  fake(XK_Escape, true);
  fake(XK_Escape, false);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(escapesSeenByWindow(), 1);
  ASSERT_TRUE(keys.setEscapeCapture(true));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  fake(XK_Escape, true);
  fake(XK_Escape, false);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(escapesSeenByWindow(), 0);
  keys.setEscapeCapture(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  fake(XK_Escape, true);
  fake(XK_Escape, false);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(escapesSeenByWindow(), 1);
  waitFor([&] { return events.size() >= 3; });
  EXPECT_EQ(events.size(), 3u);  // every Escape was reported, captured or not
  for (const auto& e : events) EXPECT_EQ(e.keyCode, 53);
  XDestroyWindow(display, w);
}

TEST(X11GlobalKeysNoDisplay, CannotObserveWithoutAServer) {
  X11GlobalKeys keys({":987654", false});
  EXPECT_EQ(keys.unavailableReason(), std::string(kCannotReadKeyboardMessage));
  EXPECT_FALSE(keys.subscribe([](const GlobalKeyEvent&) {}));
}

}  // namespace
}  // namespace zorel::platform
