#include "platform/applaunch/GioAppLauncher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/applaunch/FakeAppLauncher.h"

namespace zorel::platform {
namespace {

namespace fs = std::filesystem;

// A private applications folder; GIO reads XDG_DATA_DIRS once per process,
// and every test runs in its own process.
class GioAppLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("zorel-applaunch-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "data/applications");
    fs::create_directories(root_ / "home");
    ::setenv("XDG_DATA_DIRS", (root_ / "data").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "home").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root_); }

  void writeEntry(const std::string& id, const std::string& body) {
    std::ofstream(root_ / "data/applications" / id) << "[Desktop Entry]\nType=Application\n" << body;
  }

  fs::path root_;
};

TEST_F(GioAppLauncherTest, ExecArgumentsReachTheProgramAsOneElement) {
  const fs::path script = root_ / "record.sh";
  const fs::path out = root_ / "args.txt";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << out.string() << ".part && mv " << out.string()
                        << ".part " << out.string() << "\n";
  fs::permissions(script, fs::perms::owner_all);
  // In the file, \\" is a quote escaped for the Exec line's own quoting.
  writeEntry("org.example.Recorder.desktop",
             "Name=Recorder\nExec=" + script.string() + " \"a b \\\\\"q\\\\\" ;c\" plain\n");

  GioAppLauncher launcher;
  const auto app = launcher.find("org.example.Recorder");
  ASSERT_TRUE(app);
  EXPECT_EQ(app->name, "Recorder");
  EXPECT_EQ(launcher.launch(*app), std::nullopt);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(out) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(out));
  std::stringstream got;
  got << std::ifstream(out).rdbuf();
  EXPECT_EQ(got.str(), "a b \"q\" ;c\nplain\n");
}

TEST_F(GioAppLauncherTest, MissingTryExecProgramMeansNotInstalled) {
  writeEntry("org.example.Gone.desktop", "Name=Gone\nTryExec=/nonexistent/zorel-gone\nExec=/bin/true\n");
  writeEntry("org.example.Here.desktop", "Name=Here\nTryExec=/bin/true\nExec=/bin/true\n");
  GioAppLauncher launcher;
  EXPECT_FALSE(launcher.find("org.example.Gone"));
  EXPECT_FALSE(launcher.find("org.example.Absent"));
  EXPECT_FALSE(launcher.find("../data/applications/org.example.Here"));
  EXPECT_TRUE(launcher.find("org.example.Here.desktop"));
}

TEST_F(GioAppLauncherTest, KnownIdentitiesUseTheirLinuxEntriesFirstInstalledWinning) {
  writeEntry("com.slack.Slack.desktop", "Name=Slack (Flatpak)\nExec=/bin/true\n");
  GioAppLauncher launcher;
  EXPECT_EQ(launcher.find("com.tinyspeck.slackmacgap"), (InstalledApp{"com.slack.Slack.desktop", "Slack (Flatpak)"}));
  writeEntry("slack.desktop", "Name=Slack\nExec=/bin/true\n");
  // An identity with no Linux counterpart and no entry of its own is not installed.
  EXPECT_FALSE(launcher.find("com.apple.Safari"));
}

TEST(FakeAppLauncher, RecordsAndFailsAsTold) {
  FakeAppLauncher fake;
  fake.install("com.spotify.client", {"spotify.desktop", "Spotify"});
  ASSERT_TRUE(fake.find("com.spotify.client"));
  EXPECT_EQ(fake.launch(*fake.find("com.spotify.client")), std::nullopt);
  fake.failLaunchesWith("boom");
  EXPECT_EQ(fake.launch({"x.desktop", "X"}), std::optional<std::string>("boom"));
  EXPECT_EQ(fake.launched().size(), 1u);
}

}  // namespace
}  // namespace zorel::platform
