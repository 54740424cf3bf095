#include "hotkeys/OverlayCoordinator.h"
#include "hotkeys/tests/HotkeysTestFixture.h"

#include <gtest/gtest.h>

namespace zorel::testing {
namespace {

using K = OverlayPhase::Kind;
using NK = OverlayNotice::Kind;
using RS = ASRServiceProtocol::RecordingState;
using MS = ASRServiceProtocol::ModelState;
using Reason = OverlayCancelledRecording::Reason;
namespace A = overlay_action;
using namespace std::chrono_literals;

class FakePresenter : public OverlayPresenting {
 public:
  OverlaySurfaceModel& surface() override { return *model; }
  OverlayState overlayState() const override { return state; }
  void present(const std::string& reason) override {
    presents.push_back(reason);
    state = OverlayState::visible;
  }
  void dismiss(const std::string& reason) override {
    dismisses.push_back(reason);
    state = OverlayState::hidden;
    model->finishLeavingIfHidden();
  }
  std::optional<ScreenRect> cardScreenFrame() const override { return ScreenRect{10, 10, 300, 80}; }
  std::shared_ptr<OverlaySurfaceModel> model = OverlaySurfaceModel::create();
  OverlayState state = OverlayState::hidden;
  std::vector<std::string> presents, dismisses;
};

class FakeConfetti : public ConfettiPresenting {
 public:
  void show(std::int64_t words, const ScreenRect&) override { shown.push_back(words); }
  void dismiss() override { ++dismissed; }
  std::vector<std::int64_t> shown;
  int dismissed = 0;
};

class FakeDrafts : public DraftController {
 public:
  std::optional<DraftSession> session() const override { return session_; }
  std::optional<RevisionRequest> pendingRevision() const override { return pending_; }
  bool awaitsNoteDictation() const override { return awaitsNote_; }
  std::optional<DraftRating> rating() const override { return rating_; }
  std::optional<DraftStrip> strip(bool armed) override {
    if (!session_) return std::nullopt;
    DraftStrip s;
    s.sessionID = session_->id;
    s.canRevise = true;
    s.canUndo = true;
    s.versionIndex = session_->currentIndex;
    s.versionCount = static_cast<int>(session_->versions.size());
    s.reviseArmed = armed;
    s.rating = rating_;
    return s;
  }
  bool armRevision() override { return armed_ = session_.has_value(); }
  void cancelRevision() override { pending_.reset(); }
  std::optional<RevisionRequest> takePendingRevision() override { return std::exchange(pending_, std::nullopt); }
  runtime::Task<PlacementOutcome> applyRevision(std::string) override { co_return outcome; }
  runtime::Task<PlacementOutcome> selectVersion(int index) override {
    while (holdSelect) co_await runtime::sleepFor(1ms);
    if (outcome == PlacementOutcome::placed && session_) session_->currentIndex = index;
    co_return outcome;
  }
  bool undo() override { return undoWorks; }
  std::optional<RatingRecord> rate(DraftVerdict v) override {
    rating_ = DraftRating{"case", v, false, ""};
    return RatingRecord{"case", v, ""};
  }
  void editNote(std::string text) override { rating_->note = std::move(text); }
  std::optional<RatingRecord> saveNote(bool) override { return std::nullopt; }
  bool consumeNoteDictation(const std::string&) override { return awaitsNote_; }
  void reset() override {
    ++resets;
    session_.reset();
    armed_ = false;
  }

  std::optional<DraftSession> session_;
  std::optional<RevisionRequest> pending_;
  bool awaitsNote_ = false;
  std::optional<DraftRating> rating_;
  bool armed_ = false;
  bool undoWorks = false;
  bool holdSelect = false;
  PlacementOutcome outcome = PlacementOutcome::placed;
  int resets = 0;
};

class OverlayCoordinatorTest : public HotkeyManagerFixture {
 protected:
  OverlayCoordinatorTest() {
    makeStore();
    OverlayCoordinator::Environment env;
    env.controller = presenter;
    env.confetti = confetti;
    env.asr = &asr;
    env.settings = store_.get();
    env.drafts = drafts;
    env.modelState = [this] { return modelState; };
    env.processorIsBusy = [this] { return busy; };
    env.takeDraftSessionsStarted = [this] { return draftCounter++; };
    env.writeText = [this](std::string text) -> runtime::Task<bool> {
      copied.push_back(text);
      co_return true;
    };
    env.showTextRecoveryWindow = [this](const std::string& text, const std::string&) { recoveryWindows.push_back(text); };
    env.failureMessage = [](TextInsertionFailure) { return std::string("long message"); };
    env.openSettings = [this] { ++settingsOpened; };
    env.unlockKey = [this](AIProviderSource p) { unlocked.push_back(p); };
    env.undoLearnedWord = [this](const LearnedWordReceipt&, double block) { undoneBlocks.push_back(block); };
    coordinator = OverlayCoordinator::create(env);
  }
  ~OverlayCoordinatorTest() override {
    coordinator->teardown();
    advance(120);
    settle();
  }

  // A recording of `seconds` that stops with a transcription to follow.
  void recordFor(double seconds) {
    coordinator->showRecording(false, false);
    asr.state = RS::recording;
    advance(seconds);
    asr.state = RS::transcribing;
    coordinator->recordingStopped();
  }

  std::shared_ptr<FakePresenter> presenter = std::make_shared<FakePresenter>();
  std::shared_ptr<FakeConfetti> confetti = std::make_shared<FakeConfetti>();
  std::shared_ptr<FakeDrafts> drafts = std::make_shared<FakeDrafts>();
  MS modelState = MS::ready;
  bool busy = false;
  std::int64_t draftCounter = 0;
  std::vector<std::string> copied, recoveryWindows;
  int settingsOpened = 0;
  std::vector<AIProviderSource> unlocked;
  std::vector<double> undoneBlocks;
  std::shared_ptr<OverlayCoordinator> coordinator;
};

TEST_F(OverlayCoordinatorTest, TooShortRecordingHidesAtThreeTenthsDelivers) {
  recordFor(0.29);
  EXPECT_EQ(presenter->dismisses.back(), "recording_too_short");
  recordFor(0.3);
  EXPECT_EQ(coordinator->phase().kind(), K::delivering);
}

TEST_F(OverlayCoordinatorTest, DeliveringFallbackHidesAfter30sUnlessANewSessionStarted) {
  recordFor(1);
  advance(29.9);
  EXPECT_EQ(coordinator->phase().kind(), K::delivering);
  advance(0.2);
  EXPECT_EQ(presenter->dismisses.back(), "delivering_timeout");
  recordFor(1);
  advance(10);
  coordinator->showRecording(false, false);  // a newer session
  advance(25);
  EXPECT_EQ(coordinator->phase().kind(), K::recording);
}

TEST_F(OverlayCoordinatorTest, KeepOverlayOffHidesAtStop) {
  defaults_.set(SettingsStore::Key::keepOverlayDuringDelivery, false);
  recordFor(1);
  EXPECT_EQ(presenter->dismisses.back(), "asr_stopped");
}

TEST_F(OverlayCoordinatorTest, ModelLoadingRowFollowsTheModelAndTimesOut) {
  modelState = MS::loadingIntoMemory;
  recordFor(1);
  EXPECT_EQ(coordinator->phase(), OverlayPhase::processing("initializing model\u2026", DictationMode::dictate));
  busy = true;
  coordinator->modelStateChanged(MS::ready);
  EXPECT_EQ(coordinator->phase(), OverlayPhase::processing("transcribing\u2026", DictationMode::dictate));
  advance(30.1);
  EXPECT_EQ(presenter->dismisses.back(), "transcribing_timeout");
}

TEST_F(OverlayCoordinatorTest, NonHotkeyStartOverRecordingChangesNothing) {
  coordinator->recordingStarted();
  EXPECT_EQ(presenter->presents, std::vector<std::string>{"recording"});
  coordinator->recordingStarted();
  EXPECT_EQ(presenter->presents.size(), 1u);
  EXPECT_EQ(coordinator->session(), 1u);
}

TEST_F(OverlayCoordinatorTest, StaleAndAIFailureGuardsOfProcessingComplete) {
  recordFor(1);
  const auto old = coordinator->session();
  coordinator->processingComplete(old);
  EXPECT_EQ(coordinator->phase().kind(), K::hidden);
  recordFor(1);
  coordinator->processingComplete(old);
  EXPECT_EQ(coordinator->phase().kind(), K::delivering);
  EXPECT_EQ(coordinator->showAIFailureNotice("No credits.", OverlayNotice::AIFailure::AddCredits{}),
            OverlayOfferOutcome::shown);
  coordinator->processingComplete(std::nullopt);
  EXPECT_EQ(coordinator->phase().kind(), K::notice);
}

TEST_F(OverlayCoordinatorTest, StoppedWithoutTranscriptionShowsTheRightCard) {
  coordinator->showRecording(false, false);
  asr.kept = ASRServiceProtocol::CancelledCapture{platform::Uuid::random(), false};
  asr.state = RS::idle;
  coordinator->recordingStopped();
  EXPECT_EQ(coordinator->phase(), OverlayPhase::cancelled({asr.kept->id, Reason::escape}));
  EXPECT_EQ(presenter->presents.back(), "recording");  // the panel stayed up
  coordinator->hide("closed");
  EXPECT_EQ(asr.count("discard"), 1);  // the card left the screen with its recording
  coordinator->showRecording(false, false);
  asr.kept = ASRServiceProtocol::CancelledCapture{platform::Uuid::random(), true};
  coordinator->recordingStopped();
  EXPECT_EQ(coordinator->phase(), OverlayPhase::cancelled({asr.kept->id, Reason::transcriptionFailed}));
}

TEST_F(OverlayCoordinatorTest, FailedCardSurvivesSleepAndNotices) {
  asr.kept = ASRServiceProtocol::CancelledCapture{platform::Uuid::random(), true};
  const auto id = asr.kept->id;
  coordinator->showTranscriptionFailed(id, std::nullopt, [](std::optional<std::uint64_t>) -> runtime::Task<bool> {
    co_return true;
  });
  ASSERT_EQ(coordinator->phase(), OverlayPhase::cancelled({id, Reason::transcriptionFailed}));
  coordinator->showNotice(NK::returnNotSent);
  EXPECT_EQ(coordinator->phase().kind(), K::cancelled);
  coordinator->handleSystemSleep();
  EXPECT_EQ(coordinator->phase().kind(), K::cancelled);
  EXPECT_EQ(coordinator->showRecovery(DeliveryRecovery{}, std::nullopt), OverlayOfferOutcome::notShown);
  // A recording covers the card without releasing it; when that recording is
  // cleared the card comes back while its recording is still kept.
  coordinator->showRecording(false, false);
  coordinator->clearFailedTranscription();
  EXPECT_EQ(coordinator->phase(), OverlayPhase::cancelled({id, Reason::transcriptionFailed}));
  // Cleared while on screen, it goes with its recording.
  coordinator->clearFailedTranscription();
  EXPECT_EQ(coordinator->phase().kind(), K::hidden);
  EXPECT_FALSE(asr.kept);
}

TEST_F(OverlayCoordinatorTest, TranscriptionFailedCardThatCannotShowDropsItsRecording) {
  coordinator->showRecording(false, false);
  asr.kept = ASRServiceProtocol::CancelledCapture{platform::Uuid::random(), true};
  coordinator->showTranscriptionFailed(asr.kept->id, 99, nullptr);  // stale
  EXPECT_EQ(coordinator->phase().kind(), K::recording);
  coordinator->processingComplete(std::nullopt);
  presenter->state = OverlayPresenting::OverlayState::hiding;  // not up: present over a shown phase refuses
  coordinator->showProcessing("x", std::nullopt, false);
  EXPECT_EQ(asr.count("discard"), 0);
}

TEST_F(OverlayCoordinatorTest, NoticesWhileRecordingAreRefusedAndAIFailureHeldBack) {
  coordinator->showRecording(false, false);
  coordinator->showNotice(NK::returnNotSent);
  EXPECT_EQ(coordinator->phase().kind(), K::recording);
  EXPECT_EQ(coordinator->showAIFailureNotice("x", std::nullopt), OverlayOfferOutcome::heldBack);
  EXPECT_EQ(coordinator->showRecovery(DeliveryRecovery{}, std::nullopt), OverlayOfferOutcome::heldBack);
}

TEST_F(OverlayCoordinatorTest, LearnedWordsQueueExpireAndFollowEachOther) {
  recordFor(1);  // delivering
  LearnedWordReceipt a{platform::Uuid::random(), "Zorel", "zorrel", true, false};
  LearnedWordReceipt b{platform::Uuid::random(), "Kubernetes", "kubernetis", true, false};
  EXPECT_FALSE(coordinator->showLearnedWord(a));
  EXPECT_FALSE(coordinator->showLearnedWord(b));
  EXPECT_TRUE(coordinator->presentLearnedWord(true));
  EXPECT_EQ(coordinator->phase(), OverlayPhase::learnedWord({a, false}));
  coordinator->perform(A::Close{});
  EXPECT_EQ(coordinator->phase().kind(), K::hidden);
  advance(0.2);  // exit delay 0.18 + 0.03 not yet over
  EXPECT_EQ(coordinator->phase().kind(), K::hidden);
  advance(0.02);
  settle();
  EXPECT_EQ(coordinator->phase(), OverlayPhase::learnedWord({b, false}));
  // Undo twice: undone once, the card stays 0.9 s then closes.
  coordinator->perform(A::LearnedWordUndo{b.entryId});
  coordinator->perform(A::LearnedWordUndo{b.entryId});
  EXPECT_EQ(undoneBlocks, std::vector<double>{2'592'000});
  advance(0.85);
  EXPECT_EQ(coordinator->phase(), OverlayPhase::learnedWord({b, true}));
  advance(0.1);
  EXPECT_EQ(presenter->dismisses.back(), "learned_word_undone");
  // Expiry: 90 s is still shown, 91 s is dropped.
  coordinator->showRecording(false, false);
  coordinator->showLearnedWord(a);
  advance(91);
  coordinator->hide("x");
  EXPECT_FALSE(coordinator->presentLearnedWord(false));
  coordinator->showRecording(false, false);
  coordinator->showLearnedWord(a);
  advance(90);
  coordinator->hide("x");
  EXPECT_TRUE(coordinator->presentLearnedWord(false));
}

TEST_F(OverlayCoordinatorTest, MilestoneConfettiAndTipGuards) {
  EXPECT_TRUE(coordinator->showMilestone(10'000, std::nullopt));
  advance(0.16);
  EXPECT_EQ(confetti->shown, std::vector<std::int64_t>{10'000});
  EXPECT_FALSE(coordinator->showTip({"lesson", {}, {}}, std::nullopt));
  coordinator->hide("x");
  EXPECT_EQ(confetti->dismissed, 1);
  coordinator->showNotice(NK::returnNotSent);
  EXPECT_FALSE(coordinator->showMilestone(1'000, std::nullopt));
  // A milestone replaced within 0.15 s shows no confetti.
  coordinator->hide("x");
  EXPECT_TRUE(coordinator->showMilestone(1'000, std::nullopt));
  coordinator->showNotice(NK::returnNotSent);
  advance(0.2);
  EXPECT_EQ(confetti->shown.size(), 1u);
}

TEST_F(OverlayCoordinatorTest, DraftBadgeCounterAndRevise) {
  store_->storeShortcut(HotkeyShortcut{HotkeyShortcut::kNoKey, HotkeyShortcut::kOption}, SettingsStore::Key::aiHotkeyShortcut);
  draftCounter = 4;
  coordinator->showRecording(true, true);
  EXPECT_EQ(coordinator->phase(), OverlayPhase::recording(DictationMode::draft, DraftBadge::draft));
  coordinator->hide("x");
  coordinator->showRecording(true, true);
  EXPECT_EQ(coordinator->phase(), OverlayPhase::recording(DictationMode::draft, DraftBadge::pencil));
  coordinator->hide("x");
  drafts->session_ = DraftSession{platform::Uuid::random(), 7, {"one"}, 0};
  ASSERT_TRUE(coordinator->present(OverlayPhase::draftActions(*drafts->strip(false)), "draft_actions"));
  coordinator->showRecording(true, true);
  EXPECT_EQ(coordinator->phase(), OverlayPhase::recording(DictationMode::draft, DraftBadge::revise));
  EXPECT_TRUE(drafts->session_);
}

TEST_F(OverlayCoordinatorTest, UnplacedRevisionBecomesRecoveryOrWindow) {
  drafts->session_ = DraftSession{platform::Uuid::random(), 7, {"one"}, 0};
  drafts->outcome = DraftController::PlacementOutcome::unplaced;
  int shownHook = 0;
  rt().run([&]() -> runtime::Task<void> { co_await coordinator->applyDraftRevision("revised", [&] { ++shownHook; }); });
  ASSERT_EQ(coordinator->phase().kind(), K::recovery);
  EXPECT_EQ(coordinator->phase().as<DeliveryRecovery>()->text, "revised");
  EXPECT_EQ(shownHook, 1);
  // Over a recording the card is refused: the text opens in the recovery window.
  coordinator->showRecording(false, false);
  rt().run([&]() -> runtime::Task<void> { co_await coordinator->applyDraftRevision("second", nullptr); });
  EXPECT_EQ(recoveryWindows, std::vector<std::string>{"second"});
}

TEST_F(OverlayCoordinatorTest, OnlyTheLatestVersionSelectionActs) {
  drafts->session_ = DraftSession{platform::Uuid::random(), 7, {"one", "two", "three"}, 0};
  coordinator->present(OverlayPhase::draftActions(*drafts->strip(false)), "draft_actions");
  drafts->holdSelect = true;
  drafts->outcome = DraftController::PlacementOutcome::unplaced;
  const auto sid = drafts->session_->id;
  coordinator->perform(A::DraftSelectVersion{sid, 0, 1});
  coordinator->perform(A::DraftSelectVersion{sid, 0, 2});
  settle();
  drafts->holdSelect = false;
  advance(0.01);
  settle();
  ASSERT_EQ(coordinator->phase().kind(), K::recovery);
  EXPECT_EQ(coordinator->phase().as<DeliveryRecovery>()->text, "three");
  EXPECT_EQ(presenter->presents.back(), "draft_actions");
}

TEST_F(OverlayCoordinatorTest, NoticeActions) {
  int retries = 0;
  coordinator->showDraftFailedNotice(std::nullopt, [&] { ++retries; });
  coordinator->perform(A::NoticeAction{NK::draftFailed});
  EXPECT_EQ(presenter->dismisses.back(), "draft_retry");
  EXPECT_EQ(retries, 1);
  coordinator->perform(A::NoticeAction{NK::draftFailed});  // replaced already: nothing
  EXPECT_EQ(retries, 1);
  defaults_.set(SettingsStore::Key::selectedAIProvider, "chatgpt");
  coordinator->showNotice(NK::aiKeyLocked);
  coordinator->perform(A::NoticeAction{NK::aiKeyLocked});
  EXPECT_EQ(presenter->dismisses.back(), "notice_action");
  EXPECT_TRUE(unlocked.empty());
  defaults_.set(SettingsStore::Key::selectedAIProvider, "custom");
  coordinator->showNotice(NK::aiKeyLocked);
  coordinator->perform(A::NoticeAction{NK::aiKeyLocked});
  EXPECT_EQ(unlocked, std::vector<AIProviderSource>{AIProviderSource::custom});
  coordinator->showNotice(NK::draftNeedsProvider);
  coordinator->perform(A::NoticeAction{NK::draftNeedsProvider});
  EXPECT_EQ(settingsOpened, 1);
}

TEST_F(OverlayCoordinatorTest, RecoveryCopyWritesTheTextAndHides) {
  DeliveryRecovery r;
  r.id = platform::Uuid::random();
  r.text = "undelivered";
  ASSERT_EQ(coordinator->showRecovery(r, std::nullopt), OverlayOfferOutcome::shown);
  coordinator->perform(A::CopyRecovery{r});
  settle();
  EXPECT_EQ(copied, std::vector<std::string>{"undelivered"});
  advance(1);
  EXPECT_EQ(presenter->dismisses.back(), "recovery_copied");
}

TEST_F(OverlayCoordinatorTest, CancelledUndoOfEscapeCard) {
  coordinator->showRecording(false, false);
  asr.kept = ASRServiceProtocol::CancelledCapture{platform::Uuid::random(), false};
  const auto id = asr.kept->id;
  asr.state = RS::idle;
  coordinator->recordingStopped();
  coordinator->perform(A::CancelledUndo{id});  // no hook installed
  EXPECT_EQ(presenter->dismisses.back(), "cancelled_undo_unavailable");
  coordinator->showRecording(false, false);
  asr.kept = ASRServiceProtocol::CancelledCapture{platform::Uuid::random(), false};
  const auto id2 = asr.kept->id;
  coordinator->recordingStopped();
  std::vector<platform::Uuid> undone;
  coordinator->undoCancelledRecording = [&](platform::Uuid u) -> runtime::Task<bool> {
    undone.push_back(u);
    co_return true;
  };
  coordinator->perform(A::CancelledUndo{id2});
  settle();
  EXPECT_EQ(undone, std::vector<platform::Uuid>{id2});
}

TEST_F(OverlayCoordinatorTest, FailedTryAgainKeepsTheCardWithItsRetry) {
  asr.kept = ASRServiceProtocol::CancelledCapture{platform::Uuid::random(), true};
  const auto id = asr.kept->id;
  int attempts = 0;
  coordinator->showTranscriptionFailed(id, std::nullopt, [&](std::optional<std::uint64_t>) -> runtime::Task<bool> {
    ++attempts;
    co_return false;
  });
  coordinator->perform(A::CancelledUndo{id});
  settle();
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(coordinator->phase(), OverlayPhase::cancelled({id, Reason::transcriptionFailed}));
  coordinator->perform(A::CancelledUndo{id});  // the retry is available again
  settle();
  EXPECT_EQ(attempts, 2);
}

}  // namespace
}  // namespace zorel::testing
