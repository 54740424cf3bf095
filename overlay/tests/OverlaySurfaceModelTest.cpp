#include "overlay/OverlaySurfaceModel.h"

#include "ai/DraftController.h"
#include "runtime/Sleep.h"
#include "runtime/TestRuntime.h"

#include <gtest/gtest.h>

namespace zorel {
namespace {

using namespace std::chrono_literals;
using N = OverlayNotice::Kind;

class RecordingHandler : public OverlaySurfaceActionHandler {
 public:
  void perform(const OverlaySurfaceAction& action) override { actions.push_back(action); }
  std::vector<OverlaySurfaceAction> actions;
};

class OverlaySurfaceModelTest : public ::testing::Test {
 protected:
  OverlaySurfaceModelTest() : model(OverlaySurfaceModel::create()), handler(std::make_shared<RecordingHandler>()) {
    model->setActionHandler(handler);
  }
  ~OverlaySurfaceModelTest() override {
    model->transition(OverlayPhase::hidden(), std::nullopt);
    rt.runUntilIdle();
  }
  static OverlayPhase notice(N kind) { return OverlayPhase::notice({kind, {}, {}}); }
  static OverlayPhase recovery() {
    DeliveryRecovery r;
    r.id = platform::Uuid::random();
    r.text = "kept text";
    return OverlayPhase::recovery(r);
  }

  runtime::TestRuntime rt;
  std::shared_ptr<OverlaySurfaceModel> model;
  std::shared_ptr<RecordingHandler> handler;
};

TEST_F(OverlaySurfaceModelTest, FreshEntranceThenAnimatedReplacement) {
  ASSERT_TRUE(model->transition(notice(N::returnNotSent), std::nullopt));
  EXPECT_EQ(model->entranceCount(), 1);
  EXPECT_FALSE(model->presentation()->animated);
  ASSERT_TRUE(model->transition(notice(N::clipboardHadNoText), std::nullopt));
  EXPECT_TRUE(model->presentation()->animated);
  EXPECT_EQ(model->entranceCount(), 1);
}

TEST_F(OverlaySurfaceModelTest, DeliveringCountsAsNothingShown) {
  model->transition(OverlayPhase::delivering(DictationMode::dictate), std::nullopt);
  model->transition(OverlayPhase::draftActions(DraftStrip{}), std::nullopt);
  EXPECT_EQ(model->entranceCount(), 2);
  EXPECT_FALSE(model->presentation()->animated);
}

TEST_F(OverlaySurfaceModelTest, RefusedTransitionChangesNothing) {
  model->transition(OverlayPhase::learnedWord({}), std::nullopt);
  const auto presentation = model->presentation();
  const auto linger = model->linger();
  const auto generation = model->copyGeneration();
  EXPECT_FALSE(model->transition(OverlayPhase::tip({"l", {}, {}}), std::nullopt));
  EXPECT_EQ(model->presentation(), presentation);
  EXPECT_EQ(model->linger(), linger);
  EXPECT_EQ(model->copyGeneration(), generation);
  EXPECT_NE(model->lastTrace().find("Overlay transition rejected: learnedWord \u2192 tip"), std::string::npos);
}

TEST_F(OverlaySurfaceModelTest, LingerExpirySendsCloseOnlyForTheSamePhase) {
  model->transition(notice(N::returnNotSent), std::nullopt);  // 4 s
  rt.advance(3900ms);
  EXPECT_TRUE(handler->actions.empty());
  rt.advance(200ms);
  ASSERT_EQ(handler->actions.size(), 1u);
  EXPECT_EQ(handler->actions[0], OverlaySurfaceAction(overlay_action::Close{}));
  // A linger that runs out after another phase was presented sends nothing.
  model->transition(notice(N::draftFailed), std::nullopt);  // 8 s
  rt.advance(1s);
  model->transition(notice(N::returnNotSent), std::nullopt);
  rt.advance(3500ms);
  EXPECT_EQ(handler->actions.size(), 1u);
}

TEST_F(OverlaySurfaceModelTest, PointerPausesAndRestartsFullLinger) {
  model->transition(notice(N::returnNotSent), std::nullopt);
  rt.advance(3s);
  model->setPointerInside(true);
  EXPECT_TRUE(model->linger()->isPaused());
  rt.advance(10s);
  EXPECT_TRUE(handler->actions.empty());
  model->setPointerInside(false);
  rt.advance(3900ms);
  EXPECT_TRUE(handler->actions.empty());
  rt.advance(200ms);
  EXPECT_EQ(handler->actions.size(), 1u);
}

TEST_F(OverlaySurfaceModelTest, DragKeepsPointerCountedInside) {
  model->transition(notice(N::returnNotSent), std::nullopt);
  model->setPointerInside(true);
  model->setIsBeingRepositioned(true);
  model->setPointerInside(false);
  EXPECT_TRUE(model->pointerInside());
  EXPECT_TRUE(model->linger()->isPaused());
}

TEST_F(OverlaySurfaceModelTest, HiddenKeepsPresentationUntilFinishLeaving) {
  model->transition(notice(N::returnNotSent), std::nullopt);
  model->transition(OverlayPhase::hidden(), std::nullopt);
  EXPECT_TRUE(model->presentation());
  EXPECT_DOUBLE_EQ(model->exitDelay(), 0.18);
  model->beginLeavingIfHidden();
  EXPECT_TRUE(model->isLeaving());
  model->finishLeavingIfHidden();
  EXPECT_FALSE(model->presentation());
  EXPECT_FALSE(model->isLeaving());
  model->transition(OverlayPhase::recording(DictationMode::dictate, {}), std::nullopt);
  model->transition(OverlayPhase::hidden(), std::nullopt);
  model->beginLeavingIfHidden();
  EXPECT_FALSE(model->isLeaving());  // a recording row has no exit
}

TEST_F(OverlaySurfaceModelTest, CopyGenerationFollowsCopyIdentifier) {
  model->transition(recovery(), std::nullopt);
  const auto g = model->copyGeneration();
  model->transition(recovery(), std::nullopt);
  EXPECT_EQ(model->copyGeneration(), g + 1);
  DraftStrip strip;
  strip.sessionID = platform::Uuid::random();
  model->transition(OverlayPhase::draftActions(strip), std::nullopt);
  const auto g2 = model->copyGeneration();
  strip.rating = DraftRating{"c", DraftVerdict::good, false, ""};
  model->transition(OverlayPhase::draftActions(strip), std::nullopt);
  EXPECT_EQ(model->copyGeneration(), g2);
}

TEST_F(OverlaySurfaceModelTest, RecoveryCopySucceedsThenHides) {
  model->transition(recovery(), std::nullopt);
  std::vector<std::string> hides;
  int copies = 0;
  auto work = [&copies]() -> runtime::Task<bool> {
    ++copies;
    co_return true;
  };
  auto hide = [&hides](const std::string& reason) { hides.push_back(reason); };
  auto flow = [&]() -> runtime::Task<void> { co_await model->runRecoveryCopy(model->copyGeneration(), work, hide); };
  auto h = runtime::spawnOnMain(flow);
  rt.runUntilIdle();
  EXPECT_EQ(model->copyState(), OverlayCopyState::succeeded);
  EXPECT_TRUE(model->linger()->isPaused());
  rt.advance(950ms);
  EXPECT_TRUE(h.isDone());
  EXPECT_EQ(hides, std::vector<std::string>{"recovery_copied"});
  EXPECT_EQ(copies, 1);
}

TEST_F(OverlaySurfaceModelTest, FailedCopyKeepsCardAndAllowsRetry) {
  model->transition(recovery(), std::nullopt);
  std::vector<std::string> hides;
  bool succeed = false;
  auto work = [&succeed]() -> runtime::Task<bool> { co_return succeed; };
  auto hide = [&hides](const std::string& reason) { hides.push_back(reason); };
  auto flow = [&]() -> runtime::Task<void> { co_await model->runRecoveryCopy(model->copyGeneration(), work, hide); };
  rt.run(flow);
  EXPECT_EQ(model->copyState(), OverlayCopyState::failed);
  rt.advance(20s);
  EXPECT_TRUE(hides.empty());
  EXPECT_TRUE(handler->actions.empty());  // clock stays paused
  succeed = true;
  auto h = runtime::spawnOnMain(flow);
  rt.runUntilIdle();
  EXPECT_EQ(model->copyState(), OverlayCopyState::succeeded);
  rt.advance(1s);
  EXPECT_TRUE(h.isDone());
  EXPECT_EQ(hides, std::vector<std::string>{"recovery_copied"});
}

TEST_F(OverlaySurfaceModelTest, CopyFinishingAfterReplacementChangesNothing) {
  model->transition(recovery(), std::nullopt);
  std::vector<std::string> hides;
  bool release = false;
  auto work = [&release]() -> runtime::Task<bool> {
    while (!release) co_await runtime::sleepFor(10ms);
    co_return true;
  };
  auto hide = [&hides](const std::string& reason) { hides.push_back(reason); };
  auto flow = [&]() -> runtime::Task<void> { co_await model->runRecoveryCopy(model->copyGeneration(), work, hide); };
  auto h = runtime::spawnOnMain(flow);
  rt.runUntilIdle();
  EXPECT_EQ(model->copyState(), OverlayCopyState::pending);
  // Starting a copy while one is pending does nothing.
  int second = 0;
  auto work2 = [&second]() -> runtime::Task<bool> {
    ++second;
    co_return true;
  };
  auto flow2 = [&]() -> runtime::Task<void> { co_await model->runRecoveryCopy(model->copyGeneration(), work2, hide); };
  rt.run(flow2);
  EXPECT_EQ(second, 0);
  model->transition(recovery(), std::nullopt);
  release = true;
  rt.advance(2s);
  EXPECT_TRUE(h.isDone());
  EXPECT_EQ(model->copyState(), OverlayCopyState::ready);
  EXPECT_TRUE(hides.empty());
}

TEST_F(OverlaySurfaceModelTest, SurfaceSizeReports) {
  std::vector<OverlaySurfaceSize> sizes;
  model->addSurfaceSizeObserver([&](OverlaySurfaceSize s) { sizes.push_back(s); });
  model->transition(notice(N::returnNotSent), std::nullopt);
  model->reportSurfaceSize(model->presentation(), 0.5, 40);
  model->reportSurfaceSize(model->presentation(), 200, 40);
  model->reportSurfaceSize(model->presentation(), 200, 40);
  model->reportSurfaceSize(OverlaySurfaceModel::Presentation{OverlayPhase::hidden(), 9, false}, 300, 40);
  EXPECT_EQ(sizes, (std::vector<OverlaySurfaceSize>{{200, 40}}));
}

TEST_F(OverlaySurfaceModelTest, DraftActionCurrency) {
  DraftStrip strip;
  strip.sessionID = platform::Uuid::random();
  strip.versionIndex = 1;
  model->transition(OverlayPhase::draftActions(strip), std::nullopt);
  DraftSession session{strip.sessionID, std::nullopt, {"a", "b"}, 1};
  EXPECT_TRUE(model->isActionCurrent(overlay_action::DraftRate{strip.sessionID, 1, DraftVerdict::good}, session));
  EXPECT_FALSE(model->isActionCurrent(overlay_action::DraftRate{strip.sessionID, 0, DraftVerdict::good}, session));
  EXPECT_FALSE(model->isActionCurrent(overlay_action::DraftRate{strip.sessionID, 1, DraftVerdict::good}, std::nullopt));
  EXPECT_TRUE(model->isActionCurrent(overlay_action::DraftNoteDone{strip.sessionID, true}, session));
  EXPECT_TRUE(model->isActionCurrent(overlay_action::Close{}, std::nullopt));
}

}  // namespace
}  // namespace zorel
