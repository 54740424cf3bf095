// Runs the same contract against the in-memory fake, the QClipboard layer and
// the X11 selection (on the test X server; skipped without one).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/pasteboard/InMemoryPasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/pasteboard/QClipboardPasteboard.h"
#include "platform/pasteboard/X11SelectionPasteboard.h"

namespace zorel::platform {
namespace {

using Factory = std::function<std::unique_ptr<Pasteboard>()>;

class PasteboardConformance : public ::testing::TestWithParam<std::pair<const char*, Factory>> {
 protected:
  void SetUp() override {
    pb = GetParam().second();
    if (!pb) GTEST_SKIP() << "no test X server (ZOREL_TEST_X11_DISPLAY unset)";
    pb->clearContents();
  }
  std::unique_ptr<Pasteboard> pb;
};

PasteboardItem textItem(std::string_view text, std::string_view extraType = {}, std::string_view extra = {}) {
  PasteboardItem item;
  item.setStringForType(text, pasteboard_type::kString);
  if (!extraType.empty()) item.setStringForType(extra, extraType);
  return item;
}

TEST_P(PasteboardConformance, ClearBumpsCountAndEmptiesButWritesKeepCount) {
  const auto before = pb->changeCount();
  const auto afterClear = pb->clearContents();
  EXPECT_EQ(afterClear, before + 1);
  EXPECT_EQ(pb->changeCount(), afterClear);
  EXPECT_TRUE(pb->pasteboardItems().empty());
  EXPECT_FALSE(pb->stringForType(pasteboard_type::kString).has_value());

  EXPECT_TRUE(pb->setStringForType("héllo", pasteboard_type::kString));
  EXPECT_EQ(pb->changeCount(), afterClear);
  EXPECT_EQ(pb->stringForType(pasteboard_type::kString), "héllo");
}

TEST_P(PasteboardConformance, DataOfCustomTypesRoundTripsBytesExactly) {
  const PasteboardData bytes{0x00, 0xff, 0x10, 0x80};
  EXPECT_TRUE(pb->setDataForType(bytes, "application/x-zorel-test"));
  EXPECT_TRUE(pb->setStringForType("plain", pasteboard_type::kString));
  EXPECT_EQ(pb->dataForType("application/x-zorel-test"), bytes);
  EXPECT_EQ(pb->stringForType(pasteboard_type::kString), "plain");
  EXPECT_FALSE(pb->dataForType("image/png").has_value());
  const auto items = pb->pasteboardItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].dataForType("application/x-zorel-test"), bytes);
}

TEST_P(PasteboardConformance, WriteObjectsAfterClearPublishesTheItemsTypes) {
  pb->clearContents();
  EXPECT_TRUE(pb->writeObjects({textItem("one", pasteboard_type::kHtml, "<b>one</b>")}));
  EXPECT_EQ(pb->stringForType(pasteboard_type::kString), "one");
  EXPECT_EQ(pb->stringForType(pasteboard_type::kHtml), "<b>one</b>");
}

INSTANTIATE_TEST_SUITE_P(
    Implementations, PasteboardConformance,
    ::testing::Values(
        std::pair<const char*, Factory>{"InMemory", [] { return std::make_unique<InMemoryPasteboard>(); }},
        std::pair<const char*, Factory>{"QClipboard", [] { return std::make_unique<QClipboardPasteboard>(); }},
        std::pair<const char*, Factory>{"X11Selection",
                                        []() -> std::unique_ptr<Pasteboard> {
                                          const char* display = std::getenv("ZOREL_TEST_X11_DISPLAY");
                                          if (!display) return nullptr;
                                          return X11SelectionPasteboard::connect({.display = display});
                                        }}),
    [](const auto& info) { return std::string(info.param.first); });

TEST(InMemoryPasteboard, ArmedFaultsThrowAndRefusedWritesReturnFalse) {
  InMemoryPasteboard pb;
  pb.throwOn("pasteboardItems", std::make_exception_ptr(std::runtime_error("gone")));
  EXPECT_THROW(pb.pasteboardItems(), std::runtime_error);
  EXPECT_EQ(pb.callCount("pasteboardItems"), 1);
  pb.refuseWrites(true);
  EXPECT_FALSE(pb.setStringForType("x", pasteboard_type::kString));
  EXPECT_FALSE(pb.writeObjects({textItem("y")}));
  pb.clearFaults();
  EXPECT_TRUE(pb.pasteboardItems().empty());
}

TEST(InMemoryPasteboard, ExternalChangeBumpsCountOnce) {
  InMemoryPasteboard pb;
  const auto c = pb.changeCount();
  pb.simulateExternalChange({textItem("a"), textItem("b")});
  EXPECT_EQ(pb.changeCount(), c + 1);
  EXPECT_EQ(pb.pasteboardItems().size(), 2u);
  EXPECT_EQ(pb.stringForType(pasteboard_type::kString), "a");
}

TEST(QClipboardPasteboard, SeveralItemsMergeIntoOneWithFirstRepresentationWinning) {
  QClipboardPasteboard pb;
  pb.clearContents();
  EXPECT_TRUE(pb.writeObjects({textItem("first"), textItem("second", pasteboard_type::kHtml, "<i>2</i>")}));
  const auto items = pb.pasteboardItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(pb.stringForType(pasteboard_type::kString), "first");
  EXPECT_EQ(pb.stringForType(pasteboard_type::kHtml), "<i>2</i>");
}

TEST(QClipboardPasteboard, ChangeFromAnotherWriterCounts) {
  QClipboardPasteboard ours;
  const auto base = ours.changeCount();
  {
    QClipboardPasteboard other;  // stands in for another application
    other.clearContents();
  }
  EXPECT_EQ(ours.changeCount(), base + 1);
}

}  // namespace
}  // namespace zorel::platform
