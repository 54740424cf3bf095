// The insertion transaction in the pasteboard lane, on a fake clock with every
// task run on the test's thread.
#include <gtest/gtest.h>

#include "insertion/PasteboardIO.h"
#include "insertion/tests/ScriptedPasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "runtime/Continuation.h"
#include "runtime/TestRuntime.h"

namespace zorel {
namespace {

namespace type = platform::pasteboard_type;
using namespace std::chrono_literals;
using runtime::Task;
using testing::bytes;
using testing::item;
using testing::ScriptedPasteboard;

class PasteboardInsertion : public ::testing::Test {
 protected:
  PasteboardInsertion() : io([this](std::string_view) { return &pb; }) {
    pb.inner.simulateExternalChange({item({{type::kString, "user's copy"}, {type::kHtml, "<b>user's copy</b>"}})});
    userCount = pb.inner.changeCount();
  }

  PasteboardInsertRequest request(std::function<Task<bool>()> prepare = nullptr,
                                  std::function<Task<bool>(std::string, std::int64_t)> post = nullptr) {
    PasteboardInsertRequest r;
    r.text = "dictated text";
    r.pasteboardName = "CLIPBOARD";
    r.prepareTarget = prepare ? prepare : [] { return ready(true); };
    r.postCommand = post ? post : [this](std::string, std::int64_t) { return recordPaste(); };
    return r;
  }
  static Task<bool> ready(bool answer) { co_return answer; }
  Task<bool> recordPaste() {
    seenAtPaste = pb.inner.pasteboardItems();
    ++posts;
    co_return true;
  }

  // Runs the insertion to its end (fake time moves on as far as needed).
  std::variant<ClipboardPasteResult, PasteboardIOError, std::string> run(PasteboardInsertRequest r) {
    auto handle = runtime::spawnOnMain([this, r]() { return io.insertText(r); });
    for (int i = 0; i < 100 && !handle.isDone(); ++i) rt.advance(50ms);
    if (!handle.isDone()) return std::string("still running");
    try {
      return handle.get();
    } catch (const PasteboardIOError& e) {
      return e;
    } catch (const runtime::CancellationError&) {
      return std::string("cancelled");
    }
  }

  runtime::TestRuntime rt{true};
  ScriptedPasteboard pb;
  PasteboardIO io;
  std::int64_t userCount = 0;
  std::vector<platform::PasteboardItem> seenAtPaste;
  int posts = 0;
};

TEST_F(PasteboardInsertion, PastesAMarkedTransientItemAndPutsTheUsersClipboardBack) {
  EXPECT_EQ(std::get<ClipboardPasteResult>(run(request())), ClipboardPasteResult::commandPosted);
  ASSERT_EQ(seenAtPaste.size(), 1u);
  const auto types = seenAtPaste[0].types();
  EXPECT_EQ(types, (std::vector<std::string>{std::string(type::kString), std::string(historyOriginPasteboardType),
                                             std::string(transientPasteboardType), std::string(pasteboardSourceType)}));
  EXPECT_EQ(seenAtPaste[0].stringForType(type::kString), "dictated text");
  EXPECT_EQ(seenAtPaste[0].stringForType(historyOriginPasteboardType)->size(), 36u);
  EXPECT_EQ(seenAtPaste[0].stringForType(pasteboardSourceType), "com.tolqa.zorel2");

  EXPECT_EQ(pb.inner.stringForType(type::kString), "user's copy");
  EXPECT_EQ(pb.inner.stringForType(type::kHtml), "<b>user's copy</b>");
  std::lock_guard hold(io.republications().lock());
  EXPECT_EQ(io.republications().ancestry("CLIPBOARD", pb.inner.changeCount()), std::set<std::int64_t>{userCount});
}

TEST_F(PasteboardInsertion, ATargetThatIsNotReadyGetsNoPasteAndTheClipboardComesBack) {
  EXPECT_EQ(std::get<ClipboardPasteResult>(run(request([] { return ready(false); }))), ClipboardPasteResult::notPosted);
  EXPECT_EQ(posts, 0);
  EXPECT_EQ(pb.inner.stringForType(type::kString), "user's copy");
}

TEST_F(PasteboardInsertion, AnEmptyClipboardIsEmptyAgainAfterwards) {
  pb.inner.simulateExternalChange({});
  EXPECT_EQ(std::get<ClipboardPasteResult>(run(request())), ClipboardPasteResult::commandPosted);
  EXPECT_TRUE(pb.inner.pasteboardItems().empty());
}

TEST_F(PasteboardInsertion, ACopyBetweenSnapshotAndWriteWins) {
  int reads = 0;
  pb.before = [&](const std::string& op) {
    // The snapshot reads the count twice; the third read is the write's check.
    if (op == "changeCount" && ++reads == 3) pb.copyByAnotherProgram("newer copy");
  };
  EXPECT_EQ(std::get<ClipboardPasteResult>(run(request())), ClipboardPasteResult::clipboardChanged);
  EXPECT_EQ(posts, 0);
  EXPECT_EQ(pb.inner.stringForType(type::kString), "newer copy");
}

TEST_F(PasteboardInsertion, ACopyWhileTheReceiverReadsIsLeftAlone) {
  auto post = [this](std::string, std::int64_t) -> Task<bool> {
    pb.copyByAnotherProgram("copied during the paste");
    co_return true;
  };
  EXPECT_EQ(std::get<ClipboardPasteResult>(run(request(nullptr, post))), ClipboardPasteResult::commandPosted);
  EXPECT_EQ(pb.inner.stringForType(type::kString), "copied during the paste");
}

TEST_F(PasteboardInsertion, AnUnreadableTextBeforeThePasteMeansNoPaste) {
  auto prepare = [this]() -> Task<bool> {
    pb.inner.throwOn("stringForType", std::make_exception_ptr(std::runtime_error("gone")));
    co_return true;
  };
  EXPECT_EQ(std::get<ClipboardPasteResult>(run(request(prepare))), ClipboardPasteResult::notPosted);
  EXPECT_EQ(posts, 0);
  pb.inner.clearFaults();
  EXPECT_EQ(pb.inner.stringForType(type::kString), "user's copy");
}

TEST_F(PasteboardInsertion, AnUnsupportedClipboardIsNeverTouched) {
  pb.inner.simulateExternalChange({item({{"application/x-file-promise", ""}})});
  const auto before = pb.inner.changeCount();
  EXPECT_EQ(std::get<PasteboardIOError>(run(request())), PasteboardIOError::unsupportedContent());
  EXPECT_EQ(pb.inner.changeCount(), before);
}

TEST_F(PasteboardInsertion, ABusyLaneIsPolledFor400MillisecondsAndAMonitorReadFailsAtOnce) {
  // A paste that hangs holds the lane.
  std::optional<runtime::Continuation<bool>> release;
  auto hang = [&](std::string, std::int64_t) -> Task<bool> {
    auto* slot = &release;
    co_return co_await runtime::withContinuation<bool>([slot](runtime::Continuation<bool> c) { slot->emplace(c); });
  };
  auto first = runtime::spawnOnMain([this, r = request(nullptr, hang)]() { return io.insertText(r); });
  rt.advance(100ms);
  ASSERT_TRUE(release.has_value());

  auto monitor = runtime::spawnOnMain([this]() { return io.readChangeCount("CLIPBOARD", 0.1); });
  rt.runUntilIdle();
  ASSERT_TRUE(monitor.isDone());
  EXPECT_THROW(
      try { monitor.get(); } catch (const PasteboardIOError& e) {
        EXPECT_EQ(e, PasteboardIOError::busy());
        throw;
      },
      PasteboardIOError);

  auto second = runtime::spawnOnMain([this, r = request()]() { return io.insertText(r); });
  rt.advance(390ms);
  EXPECT_FALSE(second.isDone());
  rt.advance(40ms);
  ASSERT_TRUE(second.isDone());
  EXPECT_THROW(second.get(), PasteboardIOError);

  // The first insertion's caller gives up at 3 s; its body still owns the
  // lane until the paste returns and the clipboard is back.
  rt.advance(3s);
  ASSERT_TRUE(first.isDone());
  EXPECT_THROW(
      try { first.get(); } catch (const PasteboardIOError& e) {
        EXPECT_EQ(e, PasteboardIOError::timedOut());
        throw;
      },
      PasteboardIOError);
  EXPECT_TRUE(io.gate()->isReserved(LaneKey::appKitPasteboard));
  release->resume(true);
  rt.advance(1s);
  EXPECT_FALSE(io.gate()->isReserved(LaneKey::appKitPasteboard));
  EXPECT_EQ(pb.inner.stringForType(type::kString), "user's copy");
}

TEST_F(PasteboardInsertion, QuickActionTextIsMarkedAsTheApplicationsOwn) {
  auto handle = runtime::spawnOnMain([this]() { return io.writeText("https://example.org", "CLIPBOARD", 0.25); });
  rt.runUntilIdle();
  ASSERT_TRUE(handle.isDone());
  EXPECT_EQ(handle.get().kind, PasteboardConditionalWriteResult::Kind::succeeded);
  EXPECT_EQ(pb.inner.stringForType(type::kString), "https://example.org");
  EXPECT_TRUE(pb.inner.dataForType(historyOriginPasteboardType).has_value());
}

}  // namespace
}  // namespace zorel
