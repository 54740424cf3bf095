// The whole delivery on the test X server: the X11 clipboard, XTEST keys and
// the X11 front application, into a focused window of this process that
// pastes the clipboard on Ctrl+V as an editor would.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "insertion/DefaultTextInsertionOperations.h"
#include "platform/accessibility/FakeAccessibilityTree.h"
#include "platform/accessibility/FakeAccessibilityTrust.h"
#include "platform/frontapp/LinuxRunningApplications.h"
#include "platform/frontapp/X11FrontApplication.h"
#include "platform/keys/XTestKeySender.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/pasteboard/X11SelectionPasteboard.h"
#include "runtime/TestRuntime.h"

namespace zorel {
namespace {

using namespace std::chrono_literals;
namespace type = platform::pasteboard_type;

const char* testDisplay() { return std::getenv("ZOREL_TEST_X11_DISPLAY"); }

// A focused window that, on Ctrl+V, asks for the clipboard's UTF8_STRING and
// keeps what it got.
class PasteSink {
 public:
  PasteSink() {
    c_ = xcb_connect(testDisplay(), nullptr);
    const xcb_setup_t* setup = xcb_get_setup(c_);
    xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    window_ = xcb_generate_id(c_);
    const std::uint32_t mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    xcb_map_window(c_, window_);
    clipboard_ = atom("CLIPBOARD");
    utf8_ = atom("UTF8_STRING");
    property_ = atom("SINK_PASTE");
    auto* map = xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1), nullptr);
    const auto* syms = xcb_get_keyboard_mapping_keysyms(map);
    for (int k = 0; k <= setup->max_keycode - setup->min_keycode; ++k) {
      for (int col = 0; col < map->keysyms_per_keycode; ++col) {
        if (syms[k * map->keysyms_per_keycode + col] == 0x76) vCodes_.push_back(static_cast<xcb_keycode_t>(setup->min_keycode + k));
      }
    }
    std::free(map);
    xcb_flush(c_);
    thread_ = std::thread([this] { run(); });
  }
  ~PasteSink() {
    stop_ = true;
    thread_.join();
    xcb_disconnect(c_);
  }
  bool focus() {
    for (int i = 0; i < 100; ++i) {
      auto* f = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
      const bool ours = f && f->focus == window_;
      std::free(f);
      if (ours) return true;
      xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
      xcb_flush(c_);
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  std::string pasted() {
    std::lock_guard hold(mutex_);
    return pasted_;
  }

 private:
  xcb_atom_t atom(const char* name) {
    auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
  }
  void run() {
    while (!stop_) {
      xcb_generic_event_t* e = xcb_poll_for_event(c_);
      if (!e) {
        std::this_thread::sleep_for(2ms);
        continue;
      }
      const auto type = e->response_type & 0x7f;
      if (type == XCB_KEY_PRESS) {
        const auto* k = reinterpret_cast<xcb_key_press_event_t*>(e);
        const bool v = std::find(vCodes_.begin(), vCodes_.end(), k->detail) != vCodes_.end();
        if (v && (k->state & XCB_MOD_MASK_CONTROL)) {
          xcb_convert_selection(c_, window_, clipboard_, utf8_, property_, k->time);
          xcb_flush(c_);
        }
      } else if (type == XCB_SELECTION_NOTIFY) {
        const auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e);
        if (n->property != XCB_ATOM_NONE) {
          auto* p = xcb_get_property_reply(c_, xcb_get_property(c_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                                                1 << 20),
                                           nullptr);
          if (p) {
            std::lock_guard hold(mutex_);
            pasted_ += std::string(static_cast<const char*>(xcb_get_property_value(p)),
                                   xcb_get_property_value_length(p));
            std::free(p);
          }
        }
      }
      std::free(e);
    }
  }

  xcb_connection_t* c_;
  xcb_window_t window_;
  xcb_atom_t clipboard_, utf8_, property_;
  std::vector<xcb_keycode_t> vCodes_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string pasted_;
};

TEST(PasteIntoAWindow, TheTextLandsAndTheClipboardComesBackByteForByte) {
  if (!testDisplay()) GTEST_SKIP() << "no test X server (ZOREL_TEST_X11_DISPLAY unset)";
  runtime::TestRuntime rt;  // manual main actor and clock, real background pool

  // Another program's clipboard: plain text, HTML and a password manager's hint.
  auto theirs = platform::X11SelectionPasteboard::connect({.display = testDisplay()});
  ASSERT_NE(theirs, nullptr);
  theirs->clearContents();
  platform::PasteboardItem seeded;
  seeded.setStringForType("their text", type::kString);
  seeded.setStringForType("<b>their text</b>", type::kHtml);
  seeded.setStringForType("secret", "x-kde-passwordManagerHint");
  ASSERT_TRUE(theirs->writeObjects({seeded}));

  auto clipboard = platform::X11SelectionPasteboard::connect({.display = testDisplay()});
  auto keys = platform::XTestKeySender::connect(testDisplay());
  auto front = platform::X11FrontApplication::connect(testDisplay());
  ASSERT_TRUE(clipboard && keys && front);
  platform::LinuxRunningApplications apps([&](platform::ProcessId pid) { return front->windowClass(pid); });
  platform::FakeAccessibilityTree tree;  // no accessibility bus: targets are unknown, so likely editable
  platform::FakeAccessibilityTrust trust;
  trust.setTrusted(true);
  RecordingRecoveryPresenting cards;

  PasteSink sink;
  ASSERT_TRUE(sink.focus());
  ASSERT_TRUE([&] {
    for (int i = 0; i < 100; ++i) {
      if (front->frontmostProcess() == ::getpid()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }());

  TextInsertionDependencies deps;
  deps.tree = &tree;
  deps.trust = &trust;
  deps.front = front.get();
  deps.applications = &apps;
  deps.keys = keys.get();
  deps.recovery = &cards;
  auto io = std::make_shared<PasteboardIO>([&](std::string_view) { return clipboard.get(); });
  auto service = std::make_shared<TextInsertionService>(io, std::string(PasteboardIO::generalPasteboardName),
                                                        std::make_shared<ClipboardInsertionTransactionGate>(),
                                                        makeDefaultTextInsertionOperations(deps));
  TextInsertionRequest request;
  request.text = "dictated text";
  request.stillWanted = [] { return true; };
  auto handle = runtime::spawnOnMain([service, request]() { return service->insert(request); });
  for (int i = 0; i < 2000 && !handle.isDone(); ++i) {
    rt.advance(1ms);
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(handle.isDone());
  EXPECT_EQ(handle.get(), TextInsertionOutcome::pasteCommandPosted());
  EXPECT_TRUE(cards.shown.empty());
  for (int i = 0; i < 100 && sink.pasted().empty(); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(sink.pasted(), "dictated text");

  EXPECT_EQ(theirs->stringForType(type::kString), "their text");
  EXPECT_EQ(theirs->stringForType(type::kHtml), "<b>their text</b>");
  EXPECT_EQ(theirs->stringForType("x-kde-passwordManagerHint"), "secret");
}

}  // namespace
}  // namespace zorel
