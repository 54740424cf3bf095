#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/frontapp/LinuxRunningApplications.h"

namespace zorel::platform {
namespace {

namespace fs = std::filesystem;

TEST(LinuxRunningApplications, IdentityFromCgroup) {
  struct Case {
    const char* cgroup;
    std::optional<std::string> identity;
  };
  const Case cases[] = {
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-flatpak-org.mozilla.firefox-12345.scope\n",
       "org.mozilla.firefox"},
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/snap.firefox.firefox-3a5e-44.scope\n", "firefox"},
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.gnome.TextEditor-4242.scope\n",
       "org.gnome.TextEditor"},
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.kde.konsole-9f8e7d.scope\n",
       "org.kde.konsole"},
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-firefox-77.scope\n", "firefox"},
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-dbus-org.gnome.Nautilus@2.service\n",
       "org.gnome.Nautilus"},
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.gnome.Console.service\n",
       "org.gnome.Console"},
      // systemd escapes a dash inside the id.
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-my\\x2dtool-12.scope\n", "my-tool"},
      // A terminal's shell sits in a scope of its own under the terminal's slice.
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.gnome.Terminal.slice/vte-spawn-1f2e.scope\n",
       "org.gnome.Terminal"},
      // Legacy hierarchies: systemd's named one.
      {"12:pids:/user.slice\n1:name=systemd:/user.slice/user-1000.slice/user@1000.service/app.slice/"
       "app-gnome-org.gnome.Calculator-5.scope\n",
       "org.gnome.Calculator"},
      {"0::/user.slice/user-1000.slice/session-2.scope\n", std::nullopt},
      {"0::/system.slice/docker-abc.scope\n", std::nullopt},
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-.scope\n", std::nullopt},
      {"0::/\n", std::nullopt},
      {"", std::nullopt},
      {"garbage without structure", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LinuxRunningApplications::identityFromCgroup(c.cgroup), c.identity) << c.cgroup;
  }
}

TEST(LinuxRunningApplications, DesktopEntryNameReadsOnlyTheMainGroup) {
  EXPECT_EQ(LinuxRunningApplications::desktopEntryName("[Desktop Entry]\nType=Application\nName[de]=Texteditor\n"
                                                       "Name = Text Editor \nExec=te\n"),
            "Text Editor");
  EXPECT_EQ(LinuxRunningApplications::desktopEntryName("[Desktop Action new]\nName=New Window\n[Desktop Entry]\n"
                                                       "Exec=x\n"),
            std::nullopt);
  EXPECT_EQ(LinuxRunningApplications::desktopEntryName("# comment\n"), std::nullopt);
}

class FakeProcTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("zorel-proc-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "proc");
    fs::create_directories(root_ / "apps");
  }
  void TearDown() override { fs::remove_all(root_); }

  void process(ProcessId pid, const std::string& comm, char state, const std::string& cgroup) {
    const fs::path dir = root_ / "proc" / std::to_string(pid);
    fs::create_directories(dir);
    std::ofstream(dir / "stat") << pid << " (" << comm << ") " << state << " 1 1 1 0 -1\n";
    std::ofstream(dir / "comm") << comm << "\n";
    std::ofstream(dir / "cgroup") << cgroup;
  }
  void desktopEntry(const std::string& file, const std::string& name) {
    std::ofstream(root_ / "apps" / file) << "[Desktop Entry]\nType=Application\nName=" << name << "\n";
  }
  LinuxRunningApplications apps(LinuxRunningApplications::WindowClassLookup lookup = {}) {
    return LinuxRunningApplications(std::move(lookup), root_ / "proc", {root_ / "apps"});
  }

  fs::path root_;
};

TEST_F(FakeProcTree, NamesComeFromTheDesktopEntryThenTheWindowClassThenTheProcess) {
  process(100, "gnome-text-edit", 'S', "0::/app.slice/app-gnome-org.gnome.TextEditor-1.scope\n");
  desktopEntry("org.gnome.TextEditor.desktop", "Text Editor");
  process(200, "xterm", 'R', "0::/session-1.scope\n");
  process(300, "my (odd) tool", 'S', "0::/session-1.scope\n");
  auto lookup = [](ProcessId pid) -> std::optional<WindowClass> {
    if (pid == 200) return WindowClass{"xterm", "XTerm"};
    return std::nullopt;
  };
  auto running = apps(lookup);
  EXPECT_EQ(running.application(100), (RunningApplication{100, "org.gnome.TextEditor", "Text Editor"}));
  EXPECT_EQ(running.application(200), (RunningApplication{200, "XTerm", "XTerm"}));
  EXPECT_EQ(running.application(300), (RunningApplication{300, std::nullopt, "my (odd) tool"}));
}

TEST_F(FakeProcTree, AWindowClassFindsItsDesktopEntryByLowerCaseName) {
  process(400, "firefox-esr", 'S', "0::/session-1.scope\n");
  desktopEntry("firefox.desktop", "Firefox");
  auto running = apps([](ProcessId) { return WindowClass{"Navigator", "Firefox"}; });
  EXPECT_EQ(running.application(400), (RunningApplication{400, "Firefox", "Firefox"}));
}

TEST_F(FakeProcTree, ZombiesAndMissingProcessesAreNotAlive) {
  process(500, "gone", 'Z', "");
  process(501, "dead", 'X', "");
  process(502, "sleeping", 'D', "");
  auto running = apps();
  EXPECT_FALSE(running.isAlive(500));
  EXPECT_FALSE(running.isAlive(501));
  EXPECT_TRUE(running.isAlive(502));
  EXPECT_FALSE(running.isAlive(503));
  EXPECT_FALSE(running.isAlive(0));
  EXPECT_FALSE(running.isAlive(-1));
  EXPECT_EQ(running.application(500), std::nullopt);
}

TEST(LinuxRunningApplications, ThisProcessIsAliveOnTheRealProcessTable) {
  LinuxRunningApplications running;
  EXPECT_TRUE(running.isAlive(::getpid()));
  auto app = running.application(::getpid());
  ASSERT_TRUE(app.has_value());
  EXPECT_TRUE(app->name.has_value());
}

}  // namespace
}  // namespace zorel::platform
