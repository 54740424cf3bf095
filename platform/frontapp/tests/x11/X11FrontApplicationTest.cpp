// Against the private X server that scripts/test starts (with openbox as
// the window manager); skipped without it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/frontapp/LinuxRunningApplications.h"
#include "platform/frontapp/X11FrontApplication.h"

extern char** environ;

namespace zorel::platform {
namespace {

using namespace std::chrono_literals;

std::string testDisplay() {
  const char* display = std::getenv("ZOREL_TEST_X11_DISPLAY");
  return display ? display : "";
}

template <class Predicate>
bool waitFor(Predicate predicate, std::chrono::milliseconds limit = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (predicate()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return predicate();
}

// A child program with a window of its own, started by argv.
class Child {
 public:
  explicit Child(std::vector<std::string> argv, const std::string& display) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> env{"DISPLAY=" + display, "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) pid_ = 0;
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
};

// A mapped top-level window of this process on its own connection.
class OwnWindow {
 public:
  explicit OwnWindow(const std::string& display) {
    connection_ = xcb_connect(display.c_str(), nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const char wmClass[] = "zorel-probe\0ZorelProbe";
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof wmClass, wmClass);
    xcb_map_window(connection_, window_);
    xcb_flush(connection_);
  }
  ~OwnWindow() { xcb_disconnect(connection_); }
  std::uint32_t id() const { return window_; }

 private:
  xcb_connection_t* connection_;
  xcb_window_t window_;
};

class X11FrontApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testDisplay().empty()) GTEST_SKIP() << "no test X server (ZOREL_TEST_X11_DISPLAY unset)";
    front_ = X11FrontApplication::connect(testDisplay());
    ASSERT_NE(front_, nullptr);
  }
  std::unique_ptr<X11FrontApplication> front_;
};

TEST_F(X11FrontApplicationTest, FollowsTheActiveWindowAcrossProcessesAndReportsEachActivation) {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::optional<ProcessId>> seen;
  auto subscription = front_->subscribeActivations([&](std::optional<ProcessId> pid) {
    std::lock_guard lock(mutex);
    seen.push_back(pid);
    changed.notify_all();
  });
  auto sawPid = [&](ProcessId pid) {
    std::lock_guard lock(mutex);
    return std::find(seen.begin(), seen.end(), std::optional<ProcessId>(pid)) != seen.end();
  };

  Child xterm({"xterm", "-class", "ZorelTerm", "-e", "sleep", "30"}, testDisplay());
  ASSERT_GT(xterm.pid(), 0) << "xterm could not be started";
  ASSERT_TRUE(waitFor([&] { return front_->frontmostProcess() == xterm.pid(); }))
      << "front process " << front_->frontmostProcess().value_or(-1);
  EXPECT_TRUE(waitFor([&] { return sawPid(xterm.pid()); }));
  EXPECT_EQ(front_->windowClass(xterm.pid()), (WindowClass{"xterm", "ZorelTerm"}));

  LinuxRunningApplications apps([&](ProcessId pid) { return front_->windowClass(pid); });
  auto app = apps.application(xterm.pid());
  ASSERT_TRUE(app.has_value());
  EXPECT_TRUE(app->identity.has_value());
  EXPECT_TRUE(app->name.has_value());

  OwnWindow own(testDisplay());
  ASSERT_TRUE(waitFor([&] { return front_->frontmostProcess() == ::getpid(); }));
  EXPECT_TRUE(waitFor([&] { return sawPid(::getpid()); }));
  EXPECT_EQ(front_->windowClass(::getpid()), (WindowClass{"zorel-probe", "ZorelProbe"}));
  EXPECT_EQ(front_->processOfWindow(own.id()), ::getpid());
}

TEST(X11FrontApplication, NoDisplayGivesNoFrontApplication) {
  EXPECT_EQ(X11FrontApplication::connect(":987654"), nullptr);
}

}  // namespace
}  // namespace zorel::platform
