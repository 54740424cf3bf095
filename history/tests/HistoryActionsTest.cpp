#include "history/HistoryActions.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "diagnostics/RecordingErrorReportSink.h"
#include "history/HistoryPersistenceStatus.h"
#include "history/HistoryStore.h"
#include "platform/persistence/HistoryModelContainer.h"
#include "platform/persistence/ModelContainer.h"
#include "runtime/Continuation.h"
#include "runtime/TestRuntime.h"

namespace zorel {
namespace {

using namespace std::chrono_literals;

class HistoryActionsTest : public ::testing::Test {
 protected:
  HistoryActionsTest() {
    HistoryActions::Services s;
    s.acquireClipboard = [this]() -> runtime::Task<std::optional<std::uint64_t>> {
      if (gateFull) co_return std::nullopt;
      co_return ++owners;
    };
    s.releaseClipboard = [this](std::uint64_t) { ++releases; };
    s.writeItems = [this](std::vector<PasteboardRestorableItemSnapshot> items, std::string name,
                          double timeout) -> runtime::Task<HistoryActions::WriteResult> {
      EXPECT_EQ(timeout, 0.35);
      written.push_back(items);
      names.push_back(name);
      if (writeThrows) throw std::runtime_error("owner lost the selection");
      co_return writeResult;
    };
    s.deliverPasteLast = [this](std::string text, pid_t pid, std::chrono::steady_clock::time_point,
                                double window) -> runtime::Task<void> {
      EXPECT_EQ(window, 2.0);
      delivered.push_back(text + "@" + std::to_string(pid));
      if (holdDelivery) {
        co_await runtime::withContinuation<void>([this](runtime::Continuation<void> c) { held = c; });
      }
      if (deliveryThrows) throw std::runtime_error("target gone");
    };
    s.frontmostPid = [this] { return front; };
    s.noteUserInteraction = [this] { ++interactions; };
    s.practiceCaptures = [this] { return practice; };
    s.practicePastedLast = [this](std::string text) { practiced.push_back(text); };
    actions = std::make_unique<HistoryActions>(std::move(s), store);
  }

  template <class T>
  T run(std::function<runtime::Task<T>()> f) {
    return rt.run(f);
  }

  runtime::TestRuntime rt;
  std::unique_ptr<platform::ModelContainer> container =
      platform::ModelContainer::inMemory(platform::HistoryModelContainer::migrations());
  HistoryPersistenceStatus status;
  bool saveOn = true;
  HistoryStore store{{*container, status, nullptr, [this] { return saveOn; }, nullptr, [] {}, nullptr}};
  std::unique_ptr<HistoryActions> actions;

  bool gateFull = false, writeThrows = false, holdDelivery = false, deliveryThrows = false, practice = false;
  HistoryActions::WriteResult writeResult = HistoryActions::WriteResult::succeeded;
  std::optional<pid_t> front = 4242;
  std::uint64_t owners = 0;
  int releases = 0, interactions = 0;
  std::vector<std::vector<PasteboardRestorableItemSnapshot>> written;
  std::vector<std::string> names, delivered, practiced;
  std::optional<runtime::Continuation<void>> held;
};

std::vector<std::string> types(const PasteboardRestorableItemSnapshot& item) {
  std::vector<std::string> out;
  for (const auto& r : item.representations) out.push_back(r.typeRawValue);
  return out;
}

TEST(PasteLastTranscriptionRequestGate, OneRequestAtATime) {
  PasteLastTranscriptionRequestGate gate;
  auto first = gate.begin();
  ASSERT_TRUE(first);
  EXPECT_FALSE(gate.begin());
  gate.finish(*first);
  auto second = gate.begin();
  ASSERT_TRUE(second);
  gate.finish(*first);  // a late finish of the old request
  EXPECT_TRUE(gate.isActive());
}

TEST_F(HistoryActionsTest, PasteLastDeliversOneRequestAtATimeAndTouchesTheStoredEntry) {
  store.recordTranscription({"stored dictation"}, platform::currentDate());
  holdDelivery = true;
  actions->pasteLastTranscription();
  rt.runUntilIdle();
  actions->pasteLastTranscription();  // still delivering: dropped
  rt.runUntilIdle();
  EXPECT_EQ(delivered, std::vector<std::string>{"stored dictation@4242"});
  EXPECT_EQ(interactions, 1);
  EXPECT_TRUE(container->mainContext().fetch<TranscriptionEntry>().front()->lastAccessedAt().has_value());

  held->resume();
  held.reset();
  rt.runUntilIdle();
  holdDelivery = false;
  deliveryThrows = true;  // a failed delivery still frees the gate
  actions->pasteLastTranscription();
  rt.runUntilIdle();
  EXPECT_EQ(delivered.size(), 2u);
  EXPECT_FALSE(actions->requestGate().isActive());
}

TEST_F(HistoryActionsTest, PasteLastWithNothingToPasteOrNowhereToPasteIt) {
  actions->pasteLastTranscription();  // no dictation yet
  saveOn = false;
  store.recordTranscription({"unsaved"}, platform::currentDate());
  front.reset();
  actions->pasteLastTranscription();  // no front application
  rt.runUntilIdle();
  EXPECT_TRUE(delivered.empty());
  EXPECT_FALSE(actions->requestGate().isActive());

  front = 7;  // the unsaved dictation is pasted; no entry to touch
  actions->pasteLastTranscription();
  rt.runUntilIdle();
  EXPECT_EQ(delivered, std::vector<std::string>{"unsaved@7"});

  practice = true;  // onboarding practice takes it instead
  actions->pasteLastTranscription();
  rt.runUntilIdle();
  EXPECT_EQ(practiced, std::vector<std::string>{"unsaved"});
  EXPECT_EQ(delivered.size(), 1u);
  EXPECT_FALSE(actions->requestGate().isActive());
}

TEST_F(HistoryActionsTest, WaitingForTheTargetToComeToTheFront) {
  front = 1;
  auto wait = [this]() -> runtime::Task<void> { co_await actions->pasteLastTranscriptionWhenFrontmost(99); };
  store.recordTranscription({"text"}, platform::currentDate());
  auto h = runtime::spawnOnMain(wait);
  rt.runUntilIdle();
  rt.advance(100ms);
  front = 99;
  rt.advance(25ms);
  EXPECT_TRUE(h.isDone());
  EXPECT_EQ(delivered, std::vector<std::string>{"text@99"});

  front = 1;
  auto h2 = runtime::spawnOnMain(wait);
  rt.runUntilIdle();
  rt.advance(475ms);
  EXPECT_FALSE(h2.isDone());
  rt.advance(25ms);  // the 20th sleep: give up
  EXPECT_TRUE(h2.isDone());
  EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(HistoryActionsTest, EntriesAreWrittenByKindWithAFreshOriginMarker) {
  auto entry = [](const char* type, std::string text, std::optional<platform::Blob> rtf,
                  std::optional<platform::Blob> png) {
    auto e = std::make_shared<ClipboardEntry>();
    e->setContentType(type);
    e->setText(std::move(text));
    e->setRtfData(std::move(rtf));
    e->setImageData(std::move(png));
    return e;
  };
  const auto write = [this](const std::shared_ptr<ClipboardEntry>& e) {
    auto job = [&]() -> runtime::Task<bool> { co_return co_await actions->writeClipboardEntry(*e, "CLIPBOARD"); };
    return rt.run(job);
  };
  EXPECT_TRUE(write(entry("rtf", "plain", platform::Blob{'{'}, std::nullopt)));
  EXPECT_TRUE(write(entry("rtfd", "", platform::Blob{'r'}, std::nullopt)));
  EXPECT_TRUE(write(entry("image", "", std::nullopt, platform::Blob{0x89})));
  EXPECT_TRUE(write(entry("plain", "hello", std::nullopt, std::nullopt)));
  ASSERT_EQ(written.size(), 4u);
  const std::string marker = "com.vorstane.history-origin";
  EXPECT_EQ(types(written[0][0]), (std::vector<std::string>{"text/rtf", "text/plain;charset=utf-8", marker}));
  EXPECT_EQ(types(written[1][0]), (std::vector<std::string>{"com.apple.flat-rtfd", marker}));
  EXPECT_EQ(types(written[2][0]), (std::vector<std::string>{"image/png", marker}));
  EXPECT_EQ(types(written[3][0]), (std::vector<std::string>{"text/plain;charset=utf-8", marker}));
  EXPECT_EQ(written[3][0].representations.back().data.size(), 36u);
  EXPECT_NE(written[2][0].representations.back().data, written[3][0].representations.back().data);

  auto sink = std::make_shared<RecordingErrorReportSink>();
  ScopedErrorReportSink scope(sink);
  EXPECT_FALSE(write(entry("image", "", std::nullopt, std::nullopt)));
  EXPECT_EQ(written.size(), 4u);  // the clipboard was not touched
  ASSERT_EQ(sink->captures().size(), 1u);
  EXPECT_EQ(sink->captures()[0].text, "[HistoryActions] Failed to populate pasteboard for entry type: image");
}

TEST_F(HistoryActionsTest, WriteOutcomes) {
  const auto copy = [this]() {
    auto job = [&]() -> runtime::Task<bool> { co_return co_await actions->copyToClipboard("same text"); };
    return rt.run(job);
  };
  EXPECT_TRUE(copy());
  EXPECT_EQ(names.back(), "CLIPBOARD");
  writeResult = HistoryActions::WriteResult::stale;
  EXPECT_FALSE(copy());
  gateFull = true;
  const auto before = written.size();
  EXPECT_FALSE(copy());
  EXPECT_EQ(written.size(), before);
  gateFull = false;

  auto sink = std::make_shared<RecordingErrorReportSink>();
  ScopedErrorReportSink scope(sink);
  writeThrows = true;
  EXPECT_FALSE(copy());
  ASSERT_EQ(sink->captures().size(), 1u);
  EXPECT_EQ(sink->captures()[0].text, "[HistoryActions] Failed to populate pasteboard: owner lost the selection");
  EXPECT_EQ(releases, static_cast<int>(owners));  // every owner released

  // A cancelled task reports false even after a good write.
  writeThrows = false;
  writeResult = HistoryActions::WriteResult::succeeded;
  auto job = [this]() -> runtime::Task<bool> { co_return co_await actions->copyToClipboard("x"); };
  auto h = runtime::spawnOnMain(job);
  h.cancel();
  rt.runUntilIdle();
  EXPECT_FALSE(h.get());
}

}  // namespace
}  // namespace zorel
