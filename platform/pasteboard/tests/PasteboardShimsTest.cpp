#include "platform/pasteboard/PasteboardShims.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/log/RecordingLogSink.h"
#include "platform/pasteboard/InMemoryPasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"

namespace zorel {
namespace {

using platform::InMemoryPasteboard;
using platform::PasteboardData;
using platform::PasteboardItem;
namespace type = platform::pasteboard_type;

struct NoReason : std::exception {
  const char* what() const noexcept override { return ""; }
};

PasteboardItem textItem(std::string_view text) {
  PasteboardItem item;
  item.setStringForType(text, type::kString);
  return item;
}

class PasteboardShimsTest : public ::testing::Test {
 protected:
  std::shared_ptr<platform::RecordingLogSink> log = std::make_shared<platform::RecordingLogSink>();
  platform::ScopedProcessLogSink scope{log};
  InMemoryPasteboard pb;

  std::vector<std::string> loggedLines() const {
    std::vector<std::string> out;
    for (const auto& r : log->records("com.tolqa.zorel2", "PasteboardExceptionCatcher")) out.push_back(r.message);
    return out;
  }
};

TEST_F(PasteboardShimsTest, NormalCallsPassThroughAsCopies) {
  pb.clearContents();
  EXPECT_TRUE(guardedPasteboardSetStringForType(pb, "abc", type::kString));
  EXPECT_TRUE(guardedPasteboardSetDataForType(pb, PasteboardData{1, 2}, "application/x-t"));
  EXPECT_EQ(guardedPasteboardChangeCount(pb, kPasteboardChangeCountSentinel), pb.changeCount());
  EXPECT_EQ(guardedPasteboardStringForType(pb, type::kString), "abc");
  EXPECT_EQ(guardedPasteboardDataForType(pb, "application/x-t"), (PasteboardData{1, 2}));
  auto items = guardedPasteboardItems(pb);
  ASSERT_TRUE(items.has_value());
  ASSERT_EQ(items->size(), 1u);
  EXPECT_EQ(guardedPasteboardItemTypes(items->at(0)), (std::vector<std::string>{"text/plain", "application/x-t"}));
  EXPECT_EQ(guardedPasteboardItemStringForType(items->at(0), type::kString), "abc");
  EXPECT_TRUE(guardedPasteboardItemSetDataForType(items->at(0), PasteboardData{9}, "application/x-t"));
  EXPECT_EQ(guardedPasteboardItemDataForType(items->at(0), "application/x-t"), PasteboardData{9});
  // The copy changed; the clipboard did not.
  EXPECT_EQ(guardedPasteboardDataForType(pb, "application/x-t"), (PasteboardData{1, 2}));
  EXPECT_TRUE(loggedLines().empty());
}

TEST_F(PasteboardShimsTest, EmptyClipboardGivesEmptyItemListNotNone) {
  pb.clearContents();
  auto items = guardedPasteboardItems(pb);
  ASSERT_TRUE(items.has_value());
  EXPECT_TRUE(items->empty());
}

TEST_F(PasteboardShimsTest, EachShimReturnsItsFallbackAndLogsItsLabelOnException) {
  const auto boom = std::make_exception_ptr(std::runtime_error("server gone"));
  for (const char* op : {"changeCount", "stringForType", "dataForType", "clearContents", "setStringForType",
                         "setDataForType", "pasteboardItems"})
    pb.throwOn(op, boom);

  EXPECT_EQ(guardedPasteboardChangeCount(pb, kPasteboardChangeCountSentinel), kPasteboardChangeCountSentinel);
  EXPECT_EQ(guardedPasteboardChangeCount(pb, 7), 7);
  EXPECT_FALSE(guardedPasteboardStringForType(pb, type::kString).has_value());
  EXPECT_FALSE(guardedPasteboardDataForType(pb, type::kString).has_value());
  EXPECT_FALSE(guardedPasteboardClearContents(pb));
  EXPECT_FALSE(guardedPasteboardSetStringForType(pb, "x", type::kString));
  EXPECT_FALSE(guardedPasteboardSetDataForType(pb, PasteboardData{1}, type::kString));
  EXPECT_FALSE(guardedPasteboardItems(pb).has_value());

  const std::vector<std::string> expected = {
      "[Zorel][PasteboardExceptionCatcher] changeCount raised std::runtime_error: server gone",
      "[Zorel][PasteboardExceptionCatcher] changeCount raised std::runtime_error: server gone",
      "[Zorel][PasteboardExceptionCatcher] stringForType: raised std::runtime_error: server gone",
      "[Zorel][PasteboardExceptionCatcher] dataForType: raised std::runtime_error: server gone",
      "[Zorel][PasteboardExceptionCatcher] clearContents raised std::runtime_error: server gone",
      "[Zorel][PasteboardExceptionCatcher] setString:forType: raised std::runtime_error: server gone",
      "[Zorel][PasteboardExceptionCatcher] setData:forType: raised std::runtime_error: server gone",
      "[Zorel][PasteboardExceptionCatcher] pasteboardItems raised std::runtime_error: server gone",
  };
  EXPECT_EQ(loggedLines(), expected);
}

TEST_F(PasteboardShimsTest, MissingReasonAndNonStandardExceptionsAreDescribed) {
  pb.throwOn("changeCount", std::make_exception_ptr(NoReason{}));
  pb.throwOn("stringForType", std::make_exception_ptr(42));
  guardedPasteboardChangeCount(pb, 0);
  guardedPasteboardStringForType(pb, type::kString);
  const auto lines = loggedLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("changeCount raised zorel::(anonymous namespace)::NoReason: No reason provided"),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(lines[1], "[Zorel][PasteboardExceptionCatcher] stringForType: raised int: No reason provided");
}

TEST_F(PasteboardShimsTest, ConditionalReplaceOutcomes) {
  struct Case {
    const char* name;
    bool requireMatch;
    bool countMatches;
    std::vector<PasteboardItem> objects;
    bool refuse;
    PasteboardReplaceResult result;
    bool clearRan;
    std::optional<std::string> textAfter;
  };
  const std::vector<Case> cases = {
      {"match and write", true, true, {textItem("new")}, false, PasteboardReplaceResult::written, true, "new"},
      {"stale count", true, false, {textItem("new")}, false, PasteboardReplaceResult::stale, false, "old"},
      {"unconditional ignores count", false, false, {textItem("new")}, false, PasteboardReplaceResult::written,
       true, "new"},
      {"empty objects only clear", true, true, {}, false, PasteboardReplaceResult::written, true, std::nullopt},
      {"refused write", true, true, {textItem("new")}, true, PasteboardReplaceResult::writeFailed, true,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InMemoryPasteboard board;
    board.clearContents();
    board.setStringForType("old", type::kString);
    board.refuseWrites(c.refuse);
    const auto recorded = board.changeCount();
    std::int64_t out = kPasteboardChangeCountSentinel;
    const auto result =
        guardedPasteboardConditionalReplace(board, c.objects, c.requireMatch, c.countMatches ? recorded : recorded - 5, &out);
    EXPECT_EQ(result, c.result);
    if (c.clearRan) {
      EXPECT_EQ(out, recorded + 1);
      EXPECT_EQ(board.changeCount(), out);
    } else {
      EXPECT_EQ(out, kPasteboardChangeCountSentinel);
      EXPECT_EQ(board.changeCount(), recorded);
    }
    EXPECT_EQ(board.stringForType(type::kString), c.textAfter);
  }
}

TEST_F(PasteboardShimsTest, ConditionalReplaceExceptionsGiveWriteFailedAndKeepOutValueWhenClearDidNotRun) {
  pb.throwOn("clearContents", std::make_exception_ptr(std::runtime_error("locked")));
  std::int64_t out = kPasteboardChangeCountSentinel;
  EXPECT_EQ(guardedPasteboardConditionalReplace(pb, {textItem("x")}, false, 0, &out),
            PasteboardReplaceResult::writeFailed);
  EXPECT_EQ(out, kPasteboardChangeCountSentinel);

  pb.clearFaults();
  pb.throwOn("writeObjects", std::make_exception_ptr(std::runtime_error("locked")));
  EXPECT_EQ(guardedPasteboardConditionalReplace(pb, {textItem("x")}, false, 0, &out),
            PasteboardReplaceResult::writeFailed);
  EXPECT_EQ(out, pb.changeCount());  // the clear ran before the write threw
  EXPECT_EQ(loggedLines().back(),
            "[Zorel][PasteboardExceptionCatcher] conditional clear/writeObjects: raised std::runtime_error: locked");
  // Without an out-parameter the replace still works.
  pb.clearFaults();
  EXPECT_EQ(guardedPasteboardConditionalReplace(pb, {textItem("y")}, false, 0, nullptr),
            PasteboardReplaceResult::written);
}

}  // namespace
}  // namespace zorel
