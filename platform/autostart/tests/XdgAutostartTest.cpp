#include "platform/autostart/XdgAutostart.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace zorel::platform {
namespace {

struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zorel-autostart-XXXXXX").string();
    path = ::mkdtemp(tmpl.data());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(XdgAutostart, EnableWritesEntryAndDisableRemovesIt) {
  TempFolder tmp;
  XdgAutostart a({"com.tolqa.zorel2", "Zorel", "/opt/zorel/bin/zorel"}, tmp.path / "autostart");
  EXPECT_FALSE(a.isEnabled());
  a.setEnabled(true);
  EXPECT_TRUE(a.isEnabled());
  auto text = readAll(tmp.path / "autostart" / "com.tolqa.zorel2.desktop");
  EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos);
  EXPECT_NE(text.find("Exec=\"/opt/zorel/bin/zorel\"\n"), std::string::npos);
  a.setEnabled(true);  // idempotent
  a.setEnabled(false);
  EXPECT_FALSE(a.isEnabled());
  a.setEnabled(false);  // nothing to remove is fine
}

TEST(XdgAutostart, ExecPathIsQuotedAndEscaped) {
  XdgAutostart a({"id", "Zorel", "/home/a b/100%/$x\"y"}, "/unused");
  EXPECT_NE(a.desktopEntryText().find(R"(Exec="/home/a b/100%%/\\$x\\"y")"), std::string::npos)
      << a.desktopEntryText();
}

TEST(XdgAutostart, FailuresThrowAndLeaveTheRegistration) {
  TempFolder tmp;
  XdgAutostart noPath({"id", "Zorel", ""}, tmp.path);
  EXPECT_THROW(noPath.setEnabled(true), LaunchAtLoginError);
  // A file where the folder should be.
  std::ofstream(tmp.path / "blocked") << "x";
  XdgAutostart blocked({"id", "Zorel", "/bin/true"}, tmp.path / "blocked");
  EXPECT_THROW(blocked.setEnabled(true), LaunchAtLoginError);
  EXPECT_FALSE(blocked.isEnabled());
}

}  // namespace
}  // namespace zorel::platform
