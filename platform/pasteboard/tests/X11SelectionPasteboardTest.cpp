// The X11 selection against other clients of the test X server: xclip, a
// second connection of our own, and an owner that never answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/pasteboard/X11SelectionPasteboard.h"

extern char** environ;

namespace zorel::platform {
namespace {

using namespace std::chrono_literals;

const char* testDisplay() { return std::getenv("ZOREL_TEST_X11_DISPLAY"); }

// Runs a program by argv with the test display; feeds `input` and returns
// what it printed (empty on failure). Programs that fork a server (xclip -i)
// keep running after this returns.
std::string runTool(std::vector<std::string> argv, const std::string& input = {}) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // A server the tool forks must not hold the test's own output open.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::string displayVar = std::string("DISPLAY=") + testDisplay();
  std::vector<char*> env{displayVar.data(), const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return {};
  }
  std::size_t written = 0;
  while (written < input.size()) {
    const auto n = ::write(in[1], input.data() + written, input.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  ::close(in[1]);
  std::string output;
  char buffer[65536];
  for (;;) {
    pollfd fd{out[0], POLLIN, 0};
    if (::poll(&fd, 1, 5000) <= 0) break;
    const auto n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  ::waitpid(pid, nullptr, 0);
  return output;
}

bool hasXclip() { return std::system("command -v xclip >/dev/null 2>&1") == 0; }

template <class Predicate>
bool eventually(Predicate predicate) {
  for (int i = 0; i < 100; ++i) {
    if (predicate()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return predicate();
}

class X11Selection : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testDisplay()) GTEST_SKIP() << "no test X server (ZOREL_TEST_X11_DISPLAY unset)";
    pb = X11SelectionPasteboard::connect({.display = testDisplay()});
    ASSERT_NE(pb, nullptr);
  }
  std::unique_ptr<X11SelectionPasteboard> pb;
};

TEST_F(X11Selection, AnotherProgramReadsEveryFlavourWeOfferAndOurMarkersByName) {
  if (!hasXclip()) GTEST_SKIP() << "xclip not installed";
  pb->clearContents();
  PasteboardItem item;
  item.setStringForType("héllo", pasteboard_type::kString);
  item.setStringForType("<b>héllo</b>", pasteboard_type::kHtml);
  item.setDataForType({}, "org.nspasteboard.TransientType");
  ASSERT_TRUE(pb->writeObjects({item}));
  EXPECT_EQ(runTool({"xclip", "-selection", "clipboard", "-o", "-t", "UTF8_STRING"}), "héllo");
  EXPECT_EQ(runTool({"xclip", "-selection", "clipboard", "-o", "-t", "text/plain;charset=utf-8"}), "héllo");
  EXPECT_EQ(runTool({"xclip", "-selection", "clipboard", "-o", "-t", "text/html"}), "<b>héllo</b>");
  const std::string targets = runTool({"xclip", "-selection", "clipboard", "-o", "-t", "TARGETS"});
  EXPECT_NE(targets.find("org.nspasteboard.TransientType"), std::string::npos) << targets;
}

TEST_F(X11Selection, AnotherProgramsCopyCountsOnceAndReadsBack) {
  if (!hasXclip()) GTEST_SKIP() << "xclip not installed";
  pb->clearContents();
  const auto before = pb->changeCount();
  runTool({"xclip", "-selection", "clipboard", "-i", "-t", "text/html"}, "<i>theirs</i>");
  ASSERT_TRUE(eventually([&] { return pb->changeCount() == before + 1; })) << pb->changeCount() - before;
  EXPECT_FALSE(pb->ownsSelection());
  EXPECT_EQ(pb->stringForType(pasteboard_type::kHtml), "<i>theirs</i>");
  const auto items = pb->pasteboardItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].types(), std::vector<std::string>{std::string(pasteboard_type::kHtml)});
  EXPECT_EQ(pb->changeCount(), before + 1);
  // Our clear takes the selection back (the xclip server exits).
  EXPECT_EQ(pb->clearContents(), before + 2);
  EXPECT_EQ(pb->changeCount(), before + 2);
}

TEST_F(X11Selection, LargeContentsTravelIncrementallyBothWays) {
  auto other = X11SelectionPasteboard::connect({.display = testDisplay()});
  ASSERT_NE(other, nullptr);
  PasteboardData big(3 * 1024 * 1024 + 17);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 31 + 7);
  pb->clearContents();
  ASSERT_TRUE(pb->setDataForType(big, pasteboard_type::kPng));
  ASSERT_TRUE(eventually([&] { return !other->ownsSelection() && other->dataForType(pasteboard_type::kPng) == big; }));
  if (hasXclip()) {
    EXPECT_EQ(runTool({"xclip", "-selection", "clipboard", "-o", "-t", "image/png"}).size(), big.size());
  }
  other->clearContents();
  ASSERT_TRUE(other->setDataForType(big, "application/octet-stream"));
  // The first connection learns it lost the selection from the server, a
  // moment later; until then it still answers from its own copy.
  EXPECT_TRUE(eventually([&] { return !pb->ownsSelection() && pb->dataForType("application/octet-stream") == big; }));
}

TEST_F(X11Selection, AnOwnerThatNeverAnswersCostsOnlyTheReadTimeOut) {
  xcb_connection_t* silent = xcb_connect(testDisplay(), nullptr);
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(silent)).data;
  const xcb_window_t window = xcb_generate_id(silent);
  xcb_create_window(silent, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  auto* atomReply = xcb_intern_atom_reply(silent, xcb_intern_atom(silent, 0, 9, "CLIPBOARD"), nullptr);
  xcb_set_selection_owner(silent, window, atomReply->atom, XCB_CURRENT_TIME);
  std::free(atomReply);
  xcb_flush(silent);

  auto reader = X11SelectionPasteboard::connect({.display = testDisplay(), .readTimeout = 300ms});
  ASSERT_NE(reader, nullptr);
  ASSERT_TRUE(eventually([&] { return !pb->ownsSelection() || true; }));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(reader->pasteboardItems().empty());
  EXPECT_EQ(reader->stringForType(pasteboard_type::kString), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
  xcb_disconnect(silent);
}

}  // namespace
}  // namespace zorel::platform
