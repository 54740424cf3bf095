#include "overlay/OverlayPhase.h"
#include "overlay/OverlaySurfaceState.h"
#include "platform/defaults/InMemoryUserDefaults.h"

#include <gtest/gtest.h>

namespace zorel {
namespace {

using K = OverlayPhase::Kind;
using N = OverlayNotice::Kind;

OverlayPhase sample(K kind) {
  switch (kind) {
    case K::hidden: return OverlayPhase::hidden();
    case K::recording: return OverlayPhase::recording(DictationMode::dictate, std::nullopt);
    case K::processing: return OverlayPhase::processing("transcribing\u2026", DictationMode::dictate);
    case K::delivering: return OverlayPhase::delivering(DictationMode::dictate);
    case K::recovery: return OverlayPhase::recovery(DeliveryRecovery{});
    case K::draftActions: return OverlayPhase::draftActions(DraftStrip{});
    case K::notice: return OverlayPhase::notice(OverlayNotice{N::returnNotSent, {}, {}});
    case K::tip: return OverlayPhase::tip(OverlayTip{"lesson", {}, {}});
    case K::milestone: return OverlayPhase::milestone(OverlayMilestone{1000});
    case K::learnedWord: return OverlayPhase::learnedWord(OverlayLearnedWord{});
    case K::cancelled: return OverlayPhase::cancelled(OverlayCancelledRecording{});
  }
  return OverlayPhase::hidden();
}

TEST(OverlayPhase, KindsRoundTripAndCards) {
  for (auto k : OverlayPhase::allKinds()) {
    EXPECT_EQ(sample(k).kind(), k);
    EXPECT_EQ(OverlayPhase::kindFromRawValue(OverlayPhase::rawValue(k)), k);
  }
  EXPECT_EQ(OverlayPhase::kindFromRawValue("Hidden"), std::nullopt);
  EXPECT_FALSE(sample(K::delivering).isCard());
  EXPECT_TRUE(sample(K::tip).isCard());
}

TEST(OverlayPhase, LingerDurations) {
  EXPECT_EQ(sample(K::recording).lingerDuration(), std::nullopt);
  EXPECT_EQ(sample(K::recovery).lingerDuration(), 8);
  EXPECT_EQ(OverlayPhase::cancelled({{}, OverlayCancelledRecording::Reason::escape}).lingerDuration(), 3);
  EXPECT_EQ(OverlayPhase::cancelled({{}, OverlayCancelledRecording::Reason::transcriptionFailed}).lingerDuration(),
            std::nullopt);
  DraftStrip strip;
  strip.rating = DraftRating{"case", std::nullopt, true, ""};
  EXPECT_EQ(OverlayPhase::draftActions(strip).lingerDuration(), std::nullopt);
  strip.rating->isEditingNote = false;
  EXPECT_EQ(OverlayPhase::draftActions(strip).lingerDuration(), 6);
  EXPECT_EQ(OverlayPhase::notice({N::draftFailed, {}, {}}).lingerDuration(), 8);
  EXPECT_EQ(OverlayPhase::notice({N::aiKeyLocked, {}, {}}).lingerDuration(), 4);
  EXPECT_EQ(sample(K::milestone).lingerDuration(), 7);
  EXPECT_EQ(sample(K::learnedWord).lingerDuration(), 6);
}

TEST(OverlayPhase, EqualityCoversEveryPayloadField) {
  EXPECT_NE(OverlayPhase::recording(DictationMode::dictate, std::nullopt),
            OverlayPhase::recording(DictationMode::dictate, DraftBadge::draft));
  EXPECT_NE(OverlayPhase::processing("a", DictationMode::dictate), OverlayPhase::processing("b", DictationMode::dictate));
}

TEST(OverlayPhase, CopyIdentifiers) {
  DraftStrip a;
  a.sessionID = platform::Uuid::random();
  a.versionIndex = 0;
  DraftStrip b = a;
  b.versionIndex = 1;
  const auto idA = OverlayPhase::draftActions(a).copyIdentifier();
  EXPECT_EQ(idA, "draft-" + a.sessionID.toString() + "-0");
  EXPECT_NE(idA, OverlayPhase::draftActions(b).copyIdentifier());
  DeliveryRecovery r;
  r.id = platform::Uuid::random();
  EXPECT_EQ(OverlayPhase::recovery(r).copyIdentifier(), "recovery-" + r.id.toString());
  for (auto k : {K::tip, K::notice, K::hidden}) EXPECT_EQ(sample(k).copyIdentifier(), std::nullopt);
}

TEST(OverlayPhase, MilestoneCrossingAndCaptions) {
  using M = OverlayMilestone;
  EXPECT_EQ(M::crossedMilestone(900, 10'500, 0), M{10'000});
  EXPECT_EQ(M::crossedMilestone(9'000, 10'500, 10'000), std::nullopt);
  EXPECT_EQ(M::crossedMilestone(999, 1'000, 999), M{1'000});
  EXPECT_EQ(M::crossedMilestone(1'000, 1'000, 0), std::nullopt);
  EXPECT_EQ(M::caption(999'999), "About the length of The Lord of the Rings.");
  EXPECT_EQ(M::caption(1'000'000), "Nearly the whole Harry Potter series.");
  EXPECT_EQ(M::caption(500), "That's about 25 minutes of typing you got back.");
}

TEST(OverlayPhase, NoticeTexts) {
  OverlayNotice ai{N::aiFailed, {}, {}};
  EXPECT_EQ(ai.message(), "The AI didn\u2019t answer.");
  EXPECT_EQ(ai.actionTitle(), std::nullopt);
  ai.aiFailure = OverlayNotice::AIFailure{"Out of credits.",
                                          OverlayNotice::AIFailure::UnlockKey{AIProviderSource::custom}};
  EXPECT_EQ(ai.message(), "Out of credits.");
  EXPECT_EQ(ai.actionTitle(), "Unlock");
  OverlayNotice dl{N::voiceModelDownloading, 0.426, {}};
  EXPECT_EQ(dl.message(), "The voice model is still downloading (42%). Dictation works once it\u2019s done.");
  dl.downloadProgress = 0.999;
  EXPECT_NE(dl.message().find("(99%)"), std::string::npos);
  dl.downloadProgress = 1.0;
  EXPECT_NE(dl.message().find("(100%)"), std::string::npos);
  dl.downloadProgress.reset();
  EXPECT_EQ(dl.message(), "The voice model is still downloading. Dictation works once it\u2019s done.");
  EXPECT_EQ(OverlayNotice({N::accessibilityOff, {}, {}}).message(),
            "Accessibility is off, so Zorel can't hear your shortcut.");
  EXPECT_EQ(OverlayNotice({N::draftFailed, {}, {}}).actionTitle(), "Try again");
  EXPECT_EQ(OverlayNotice::kindFromIdentifier("aiKeyLocked"), N::aiKeyLocked);
}

TEST(OverlayPhase, LingerClock) {
  const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::seconds(100);
  OverlayLingerClock clock{8, t0 - std::chrono::seconds(2), false};
  EXPECT_DOUBLE_EQ(clock.remainingFraction(t0), 0.75);
  clock.startedAt = t0 - std::chrono::seconds(9);
  EXPECT_DOUBLE_EQ(clock.remainingFraction(t0), 0);
  clock.startedAt = t0 + std::chrono::seconds(1);
  EXPECT_DOUBLE_EQ(clock.remainingFraction(t0), 1);
  clock.startedAt.reset();
  EXPECT_TRUE(clock.isPaused());
  EXPECT_DOUBLE_EQ(clock.remainingFraction(t0), 1);
}

TEST(OverlayPhase, MaterialReadsOnlyExactRegular) {
  platform::InMemoryUserDefaults d;
  EXPECT_EQ(currentOverlayMaterial(d), OverlayMaterial::legacy);
  d.set("OverlayMaterial", "Regular");
  EXPECT_EQ(currentOverlayMaterial(d), OverlayMaterial::legacy);
  d.set("OverlayMaterial", "regular");
  EXPECT_EQ(currentOverlayMaterial(d), OverlayMaterial::regular);
}

// The edge table as a matrix: rows are the current kind, columns the requested
// kind, in the order of allKinds().
TEST(OverlaySurfaceState, EdgeMatrix) {
  const char* rows[] = {
      // hid rec pro del rcv dra not tip mil lea can
      "yyn" "yyyyyyyy",  // hidden
      "yyy" "ynnnnnny",  // recording
      "yyy" "yyyynnny",  // processing
      "yyy" "yyyyyyyy",  // delivering
      "yyn" "nynnnnnn",  // recovery
      "yyn" "nyynnnnn",  // draftActions
      "yyn" "nyyynnnn",  // notice
      "yyn" "nyyynyyy",  // tip
      "yyn" "nyyynyyy",  // milestone
      "yyn" "nyyynnyy",  // learnedWord
      "yyy" "yynynnny",  // cancelled
  };
  const auto& kinds = OverlayPhase::allKinds();
  for (std::size_t r = 0; r < kinds.size(); ++r) {
    for (std::size_t c = 0; c < kinds.size(); ++c) {
      EXPECT_EQ(OverlayPhase::canTransition(kinds[r], kinds[c]), rows[r][c] == 'y')
          << OverlayPhase::rawValue(kinds[r]) << " -> " << OverlayPhase::rawValue(kinds[c]);
    }
  }
}

TEST(OverlaySurfaceState, SessionsAndRejections) {
  OverlaySurfaceState s;
  EXPECT_EQ(s.apply(sample(K::recording), std::nullopt), std::nullopt);
  EXPECT_EQ(s.session, 1u);
  EXPECT_EQ(s.apply(sample(K::recording), std::nullopt), std::nullopt);
  EXPECT_EQ(s.session, 1u);
  EXPECT_EQ(s.apply(sample(K::recovery), std::nullopt),
            OverlaySurfaceState::Rejection(OverlaySurfaceState::InvalidEdge{K::recording, K::recovery}));
  // Stale wins over a missing edge, and changes nothing.
  EXPECT_EQ(s.apply(sample(K::recovery), 7),
            OverlaySurfaceState::Rejection(OverlaySurfaceState::StaleSession{7, 1}));
  EXPECT_EQ(s.phase.kind(), K::recording);
  EXPECT_EQ(s.apply(sample(K::hidden), 1), std::nullopt);
  EXPECT_EQ(s.apply(sample(K::recording), std::nullopt), std::nullopt);
  EXPECT_EQ(s.session, 2u);
}

}  // namespace
}  // namespace zorel
