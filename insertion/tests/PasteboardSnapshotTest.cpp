#include <gtest/gtest.h>

#include "insertion/PasteboardIO.h"
#include "insertion/tests/ScriptedPasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"

namespace zorel {
namespace {

namespace type = platform::pasteboard_type;
using testing::bytes;
using testing::item;
using testing::ScriptedPasteboard;
using Kind = PasteboardIOError::Kind;

std::vector<std::string> savedTypes(const PasteboardRestorableItemSnapshot& snapshot) {
  std::vector<std::string> types;
  for (const auto& r : snapshot.representations) types.push_back(r.typeRawValue);
  return types;
}

template <class F>
std::optional<PasteboardIOError> errorOf(F&& f) {
  try {
    f();
  } catch (const PasteboardIOError& e) {
    return e;
  }
  return std::nullopt;
}

TEST(PasteboardSnapshot, SelectiveCaptureKeepsOneFileOrImageFlavourEveryTextFlavourAndTheMarkers) {
  struct Case {
    const char* name;
    platform::PasteboardItem item;
    std::vector<std::string> saved;  // empty: unsupportedContent
  };
  const Case cases[] = {
      {"file with promise and text",
       item({{type::kFileUrl, "file:///a"}, {"application/x-file-promise", ""}, {type::kString, "a"}}),
       {std::string(type::kFileUrl), std::string(type::kString)}},
      {"promise with text, no file", item({{"application/x-file-promise", ""}, {type::kString, "a"}}), {}},
      {"only an unsupported image", item({{"image/jpeg", "jpg"}}), {}},
      {"image before text, custom types dropped",
       item({{"application/x-custom", "c"}, {type::kHtml, "<b>a</b>"}, {type::kPng, "png"}, {type::kString, "a"},
             {type::kTiff, "tiff"}}),
       {std::string(type::kPng), std::string(type::kString), std::string(type::kHtml)}},
      {"password manager item",
       item({{type::kString, "hunter2"}, {concealedPasteboardType, "x"}, {kdePasswordManagerHintType, "secret"}}),
       {std::string(type::kString), std::string(concealedPasteboardType), std::string(kdePasswordManagerHintType)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPasteboard pb;
    pb.inner.simulateExternalChange({c.item});
    if (c.saved.empty()) {
      EXPECT_EQ(errorOf([&] { PasteboardIO::captureRestorableSnapshot(pb, {}, true); }),
                PasteboardIOError::unsupportedContent());
      continue;
    }
    const auto snapshot = PasteboardIO::captureRestorableSnapshot(pb, {}, true);
    ASSERT_EQ(snapshot.items.size(), 1u);
    EXPECT_EQ(savedTypes(snapshot.items[0]), c.saved);
  }
}

TEST(PasteboardSnapshot, MarkersComeBackEmptyButThePasswordHintKeepsItsValue) {
  ScriptedPasteboard pb;
  pb.inner.simulateExternalChange(
      {item({{type::kString, "hunter2"}, {concealedPasteboardType, "x"}, {kdePasswordManagerHintType, "secret"}})});
  const auto snapshot = PasteboardIO::captureRestorableSnapshot(pb, {}, true);
  const auto& r = snapshot.items[0].representations;
  EXPECT_EQ(r[0].data, bytes("hunter2"));
  EXPECT_TRUE(r[1].data.empty());
  EXPECT_EQ(r[2].data, bytes("secret"));
}

TEST(PasteboardSnapshot, LimitsAreInclusive) {
  struct Case {
    const char* name;
    std::vector<platform::PasteboardItem> items;
    PasteboardSnapshotLimits limits;
    std::optional<PasteboardIOError> error;
  };
  auto many = [](std::size_t n) { return std::vector<platform::PasteboardItem>(n, item({{type::kString, "a"}})); };
  auto withTypes = [](int n) {
    platform::PasteboardItem it;
    it.setDataForType(bytes("a"), type::kString);
    for (int i = 1; i < n; ++i) it.setDataForType(bytes("x"), "application/x-" + std::to_string(i));
    return std::vector<platform::PasteboardItem>{it};
  };
  auto ofSize = [](std::initializer_list<std::size_t> sizes) {
    std::vector<platform::PasteboardItem> items;
    for (auto n : sizes) {
      platform::PasteboardItem it;
      it.setDataForType(PasteboardData(n, 'a'), type::kString);
      items.push_back(it);
    }
    return items;
  };
  const PasteboardSnapshotLimits small{64, 32, 64, 128};
  const Case cases[] = {
      {"64 items pass", many(64), {}, std::nullopt},
      {"65 items", many(65), {}, PasteboardIOError::tooManyItems(65)},
      {"32 types pass", withTypes(32), {}, std::nullopt},
      {"33 types", withTypes(33), {}, PasteboardIOError::tooManyTypes(33)},
      {"a representation at the limit", ofSize({64}), small, std::nullopt},
      {"one byte over", ofSize({65}), small, PasteboardIOError::representationTooLarge(std::string(type::kString), 65)},
      {"60 + 60 pass", ofSize({60, 60}), small, std::nullopt},
      {"60 + 60 + 10", ofSize({60, 60, 10}), small, PasteboardIOError::snapshotTooLarge(130)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPasteboard pb;
    pb.inner.simulateExternalChange(c.items);
    EXPECT_EQ(errorOf([&] { PasteboardIO::captureRestorableSnapshot(pb, c.limits, false); }), c.error);
  }
}

TEST(PasteboardSnapshot, FullCaptureRefusesPromisesAndEveryCaptureNoticesAConcurrentCopy) {
  ScriptedPasteboard pb;
  pb.inner.simulateExternalChange({item({{type::kFileUrl, "file:///a"}, {"x-promise", ""}, {type::kString, "a"}})});
  EXPECT_EQ(errorOf([&] { PasteboardIO::captureRestorableSnapshot(pb, {}, false); }),
            PasteboardIOError::promisedRepresentation("x-promise"));

  pb.inner.simulateExternalChange({item({{type::kString, "a"}})});
  pb.before = [&](const std::string& op) {
    if (op == "pasteboardItems") pb.copyByAnotherProgram("b");
  };
  EXPECT_EQ(errorOf([&] { PasteboardIO::captureRestorableSnapshot(pb, {}, true); }),
            PasteboardIOError::changedDuringRead());
  EXPECT_EQ(errorOf([&] { PasteboardIO::historySnapshot(pb, std::nullopt); }), PasteboardIOError::changedDuringRead());
}

TEST(PasteboardSnapshot, UnreadablePasteboardsFailTheCapture) {
  ScriptedPasteboard pb;
  pb.inner.throwOn("changeCount", std::make_exception_ptr(std::runtime_error("gone")));
  EXPECT_EQ(errorOf([&] { PasteboardIO::captureRestorableSnapshot(pb, {}, true); }), PasteboardIOError::unreadable());
  pb.inner.clearFaults();
  pb.inner.throwOn("pasteboardItems", std::make_exception_ptr(std::runtime_error("gone")));
  EXPECT_EQ(errorOf([&] { PasteboardIO::captureRestorableSnapshot(pb, {}, true); }), PasteboardIOError::unreadable());
}

TEST(PasteboardHistorySnapshot, RecordsOneContentPerItemAndNothingOfMarkedItems) {
  ScriptedPasteboard pb;
  pb.inner.simulateExternalChange({
      item({{type::kString, "hello"}, {type::kHtml, "<i>hello</i>"}}),
      item({{type::kString, "mine"}, {historyOriginPasteboardType, "TOKEN"}}),
      item({{type::kString, "hunter2"}, {concealedPasteboardType, ""}}),
      item({{type::kPng, "PNG"}, {type::kString, "alt"}}),
  });
  const auto snapshot = PasteboardIO::historySnapshot(pb, pb.inner.changeCount());
  ASSERT_EQ(snapshot.items.size(), 4u);
  EXPECT_EQ(snapshot.items[0].text, "hello");
  EXPECT_TRUE(snapshot.items[1].hasOriginMarker);
  EXPECT_FALSE(snapshot.items[1].text.has_value());
  EXPECT_FALSE(snapshot.items[2].text.has_value());
  EXPECT_EQ(snapshot.items[2].types.size(), 2u);
  EXPECT_EQ(snapshot.items[3].png, bytes("PNG"));
  EXPECT_FALSE(snapshot.items[3].text.has_value());
}

TEST(PasteboardHistorySnapshot, LimitsAndAStaleExpectation) {
  ScriptedPasteboard pb;
  pb.inner.simulateExternalChange(std::vector<platform::PasteboardItem>(5, item({{type::kString, "a"}})));
  EXPECT_EQ(errorOf([&] { PasteboardIO::historySnapshot(pb, std::nullopt); }), PasteboardIOError::tooManyItems(5));

  platform::PasteboardItem big;
  big.setDataForType(PasteboardData(1048576, 'a'), type::kString);
  pb.inner.simulateExternalChange({big});
  EXPECT_EQ(PasteboardIO::historySnapshot(pb, std::nullopt).items[0].text->size(), 1048576u);
  big.setDataForType(PasteboardData(1048577, 'a'), type::kString);
  pb.inner.simulateExternalChange({big});
  EXPECT_EQ(errorOf([&] { PasteboardIO::historySnapshot(pb, std::nullopt); }),
            PasteboardIOError::representationTooLarge(std::string(type::kString), 1048577));

  const int reads = pb.inner.callCount("pasteboardItems");
  EXPECT_EQ(errorOf([&] { PasteboardIO::historySnapshot(pb, pb.inner.changeCount() - 1); }),
            PasteboardIOError::changedDuringRead());
  EXPECT_EQ(pb.inner.callCount("pasteboardItems"), reads);
}

// A clock the write-back loop sleeps on without really waiting.
struct FakeClock {
  std::chrono::steady_clock::time_point now{};
  std::vector<double> attempts;  // seconds since the start, one per write
  PasteboardIO::Clock clock() {
    return {[this] { return now; }, [this](std::chrono::nanoseconds d) { now += d; }};
  }
};

TEST(PasteboardWriteBack, RetriesWithGrowingPausesUntilTheWindowEnds) {
  ScriptedPasteboard pb;
  FakeClock clock;
  const auto start = clock.now;
  pb.before = [&](const std::string& op) {
    if (op == "writeObjects") {
      clock.attempts.push_back(std::chrono::duration<double>(clock.now - start).count());
    }
  };
  pb.refuseWrites = 1000000;
  PasteboardIO io([&](std::string_view) { return &pb; }, clock.clock());
  const auto items = PasteboardIO::makePasteboardItems({{{{std::string(type::kString), bytes("a")}}}});
  const auto outcome = io.writeBack(pb, items, pb.inner.changeCount());
  EXPECT_EQ(outcome.kind, PasteboardIO::WriteBackOutcome::Kind::windowEnded);
  EXPECT_EQ(outcome.changeCount, pb.inner.changeCount());
  const std::vector<double> expected{0, 0.02, 0.06, 0.14, 0.30, 0.55, 0.80};
  ASSERT_GT(clock.attempts.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(clock.attempts[i], expected[i], 1e-9) << i;
  EXPECT_GE(clock.attempts.back(), 15.0);
  EXPECT_LT(clock.attempts.back(), 15.3);
}

TEST(PasteboardWriteWithRollback, PutsThePreviousContentsBackWhenAWriteFailsAfterItsClear) {
  ScriptedPasteboard pb;
  FakeClock clock;
  pb.inner.simulateExternalChange({item({{type::kString, "before"}, {type::kHtml, "<p>before</p>"}})});
  const auto before = pb.inner.changeCount();
  PasteboardIO io([&](std::string_view) { return &pb; }, clock.clock());
  pb.refuseWrites = 1;
  const auto result = io.writeWithRollback({{{{std::string(type::kString), bytes("new")}}}}, "CLIPBOARD");
  EXPECT_EQ(result, PasteboardConditionalWriteResult::rolledBack());
  EXPECT_EQ(pb.inner.stringForType(type::kString), "before");
  EXPECT_EQ(pb.inner.stringForType(type::kHtml), "<p>before</p>");
  std::lock_guard hold(io.republications().lock());
  EXPECT_EQ(io.republications().ancestry("CLIPBOARD", pb.inner.changeCount()), std::set<std::int64_t>{before});
}

TEST(PasteboardWriteWithRollback, LeavesAnotherProgramsCopyDuringTheRetries) {
  ScriptedPasteboard pb;
  FakeClock clock;
  pb.inner.simulateExternalChange({item({{type::kString, "before"}})});
  // The new write fails after its clear, then the first write-back attempt
  // fails too; during the pause another program copies.
  pb.refuseWrites = 2;
  bool copied = false;
  auto sleep = clock.clock().blockingSleep;
  PasteboardIO racing([&](std::string_view) { return &pb; },
                      {[&] { return clock.now; },
                       [&](std::chrono::nanoseconds d) {
                         sleep(d);
                         if (!copied) pb.copyByAnotherProgram("theirs");
                         copied = true;
                       }});
  EXPECT_EQ(racing.writeWithRollback({{{{std::string(type::kString), bytes("new")}}}}, "CLIPBOARD"),
            PasteboardConditionalWriteResult::failed());
  EXPECT_EQ(pb.inner.stringForType(type::kString), "theirs");
}

TEST(PasteboardWriteWithRollback, AnUnsnapshottablePasteboardIsWrittenUnconditionally) {
  ScriptedPasteboard pb;
  pb.inner.simulateExternalChange({item({{type::kFileUrl, "file:///a"}, {"x-promise", ""}})});
  PasteboardIO io([&](std::string_view) { return &pb; });
  const auto result = io.writeWithRollback({{{{std::string(type::kString), bytes("new")}}}}, "CLIPBOARD");
  EXPECT_EQ(result, PasteboardConditionalWriteResult::succeeded(pb.inner.changeCount()));
  EXPECT_EQ(pb.inner.stringForType(type::kString), "new");
}

TEST(PasteboardIOError, Codes) {
  EXPECT_EQ(PasteboardIOError::timedOut().code(), "timed_out");
  EXPECT_EQ(PasteboardIOError::representationTooLarge("t", 1).code(), "representation_too_large");
  EXPECT_EQ(PasteboardIOError::unsupportedContent().code(), "unsupported_content");
  EXPECT_EQ(PasteboardIOError::changedDuringRead().code(), "changed_during_read");
}

}  // namespace
}  // namespace zorel
