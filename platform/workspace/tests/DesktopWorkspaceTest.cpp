#include "platform/workspace/DesktopWorkspace.h"

#include <gtest/gtest.h>

#include <set>

namespace zorel::platform {
namespace {

struct Launch {
  std::string program;
  std::vector<std::string> args;
  bool operator==(const Launch&) const = default;
};

class DesktopWorkspaceTest : public ::testing::Test {
 protected:
  std::vector<Launch> launches;
  std::set<std::string> installed = {"xdg-open"};
  DesktopWorkspace workspace{[this](const std::string& p, const std::vector<std::string>& a) {
                               launches.push_back({p, a});
                               return true;
                             },
                             [this](const std::string& p) { return installed.count(p) ? "/usr/bin/" + p : ""; }};
};

TEST_F(DesktopWorkspaceTest, WebUrlsGoToXdgOpenAsOneArgument) {
  EXPECT_TRUE(workspace.openUrl("https://example.com/a b?q=1;rm -rf"));
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].program, "/usr/bin/xdg-open");
  ASSERT_EQ(launches[0].args.size(), 1u);
  EXPECT_EQ(launches[0].args[0], "https://example.com/a%20b?q=1;rm%20-rf");
}

TEST_F(DesktopWorkspaceTest, RelativeAndOptionLikeUrlsAreRefused) {
  for (const char* url : {"", "-h", "--help", "file", "some/path", "http://exa mple.com:notaport"}) {
    EXPECT_FALSE(workspace.openUrl(url)) << url;
  }
  EXPECT_TRUE(launches.empty());
  EXPECT_TRUE(workspace.openUrl("zoommtg://zoom.us/join?confno=1"));  // handlers of other schemes
  EXPECT_EQ(launches.size(), 1u);
  launches.clear();
  installed.clear();
  EXPECT_FALSE(workspace.openUrl("https://example.com"));
}

TEST_F(DesktopWorkspaceTest, SettingsPanesUseTheFirstInstalledSettingsApplication) {
  struct Case {
    std::set<std::string> installed;
    SettingsPane pane;
    std::optional<Launch> launch;
  };
  const std::vector<Case> cases = {
      {{"gnome-control-center", "systemsettings"}, SettingsPane::accessibility,
       Launch{"/usr/bin/gnome-control-center", {"universal-access"}}},
      {{"systemsettings"}, SettingsPane::keyboard, Launch{"/usr/bin/systemsettings", {"kcm_keyboard"}}},
      {{"xfce4-accessibility-settings"}, SettingsPane::accessibility,
       Launch{"/usr/bin/xfce4-accessibility-settings", {}}},
      {{}, SettingsPane::keyboard, std::nullopt},
      {{"gnome-control-center"}, SettingsPane::trackpad, Launch{"/usr/bin/gnome-control-center", {"mouse"}}},
      {{"systemsettings5"}, SettingsPane::sound, Launch{"/usr/bin/systemsettings5", {"kcm_pulseaudio"}}},
      {{"blueman-manager"}, SettingsPane::bluetooth, Launch{"/usr/bin/blueman-manager", {}}},
      {{"systemsettings", "xfce4-display-settings"}, SettingsPane::privacy, std::nullopt},
  };
  for (const auto& c : cases) {
    installed = c.installed;
    launches.clear();
    EXPECT_EQ(workspace.openSettingsPane(c.pane), c.launch.has_value());
    if (c.launch) {
      ASSERT_EQ(launches.size(), 1u);
      EXPECT_EQ(launches[0], *c.launch);
    } else {
      EXPECT_TRUE(launches.empty());
    }
  }
}

}  // namespace
}  // namespace zorel::platform
