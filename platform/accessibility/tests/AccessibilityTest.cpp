#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/accessibility/AtspiAccessibilityTree.h"
#include "platform/accessibility/FakeAccessibilityTree.h"
#include "platform/accessibility/FakeAccessibilityTrust.h"
#include "platform/accessibility/LinuxAccessibilityTrust.h"

namespace zorel::platform {
namespace {

namespace fs = std::filesystem;

TEST(FakeAccessibilityTree, ElementsAttributesChildrenAndFailures) {
  FakeAccessibilityTree tree;
  auto app = tree.addElement({{"AXRole", "AXApplication"}});
  auto window = tree.addElement({{"AXRole", "AXWindow"}, {"AXTitle", "Inbox"}}, app);
  auto field = tree.addElement({{"AXRole", "AXTextArea"}, {"AXValue", "draft"}}, window);
  tree.setFocused(field);

  EXPECT_TRUE(tree.isSameElement(tree.focusedElement(), field));
  EXPECT_EQ(tree.stringAttribute(window, attr::kTitle), "Inbox");
  EXPECT_EQ(tree.stringAttribute(window, attr::kSubrole), std::nullopt);
  auto kids = tree.children(app);
  ASSERT_TRUE(kids);
  ASSERT_EQ(kids->size(), 1u);
  EXPECT_TRUE(tree.isSameElement(kids->at(0), window));
  EXPECT_TRUE(tree.isSameElement(tree.application(field), app));

  tree.makeUnreadable(window);
  EXPECT_EQ(tree.stringAttribute(window, attr::kTitle), std::nullopt);
  EXPECT_EQ(tree.children(window), std::nullopt);
  EXPECT_EQ(tree.attributeReads(), 3);
  EXPECT_EQ(tree.childListings(), 2);
  tree.setMessagingTimeout(std::chrono::duration<double>(0));
  EXPECT_DOUBLE_EQ(tree.messagingTimeout().count(), 0.001);
}

TEST(AtspiAccessibilityTree, WithoutASessionBusTheTreeIsEmpty) {
  const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string savedValue = saved ? saved : "";
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::setenv("XDG_RUNTIME_DIR", "/nonexistent-zorel-test", 1);
  AtspiAccessibilityTree tree;
  EXPECT_FALSE(tree.isAvailable());
  EXPECT_EQ(tree.focusedElement(), nullptr);
  EXPECT_EQ(tree.stringAttribute(nullptr, attr::kRole), std::nullopt);
  EXPECT_EQ(tree.children(nullptr), std::nullopt);
  EXPECT_FALSE(tree.isSameElement(nullptr, nullptr));
  if (saved) ::setenv("DBUS_SESSION_BUS_ADDRESS", savedValue.c_str(), 1);
}

class TrustDevices : public ::testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() / ("zorel-trust-" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(root / "input"); }
  void TearDown() override { fs::remove_all(root); }
  void touch(const fs::path& p, fs::perms perms) {
    std::ofstream(p).put('x');
    fs::permissions(p, perms);
  }
};

TEST_F(TrustDevices, InputDevicePermissionsAreReadFromTheDeviceFolder) {
  LinuxAccessibilityTrust trust(root.string());
  EXPECT_FALSE(trust.canReadInputDevices());
  EXPECT_FALSE(trust.canWriteUinput());
  touch(root / "input" / "mouse0", fs::perms::owner_read);  // not an event device
  EXPECT_FALSE(trust.canReadInputDevices());
  touch(root / "input" / "event3", fs::perms::owner_read);
  touch(root / "uinput", fs::perms::owner_read | fs::perms::owner_write);
  if (::geteuid() != 0) {
    touch(root / "input" / "event4", fs::perms::none);
  }
  EXPECT_TRUE(trust.canReadInputDevices());
  EXPECT_TRUE(trust.canWriteUinput());
}

TEST(AccessibilityTrustFacts, TrustNeedsTheBusAndAWayToReadAndPostKeys) {
  struct Case {
    AccessibilityTrustFacts facts;
    bool trusted;
  };
  const std::vector<Case> cases = {
      {{true, true, true, false}, true},    // evdev + uinput
      {{true, false, false, true}, true},   // X11 with XTEST
      {{true, true, false, false}, false},  // can read but not post
      {{true, false, true, false}, false},  // can post but not read
      {{false, true, true, true}, false},   // bus off
  };
  for (const auto& c : cases) EXPECT_EQ(c.facts.isTrusted(), c.trusted);
}

TEST(FakeAccessibilityTrust, RequestGrantsOnlyWhenTold) {
  FakeAccessibilityTrust trust;
  EXPECT_FALSE(trust.requestTrust());
  trust.setRequestGrants(true);
  EXPECT_TRUE(trust.requestTrust());
  EXPECT_TRUE(trust.isProcessTrusted());
  EXPECT_EQ(trust.requests(), 2);
}

}  // namespace
}  // namespace zorel::platform
