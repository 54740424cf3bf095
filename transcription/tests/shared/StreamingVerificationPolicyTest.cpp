#include <gtest/gtest.h>

#include "transcription/StreamingVerificationPolicy.h"

namespace zorel {
namespace {

TranscriptionResult live(std::string text, std::optional<double> confidence = std::nullopt) {
  auto r = TranscriptionResult::ofText(std::move(text));
  r.confidence = confidence;
  return r;
}

std::string wordsText(int n, const char* stem = "word") {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? " " : "") + std::string(stem) + std::to_string(i);
  return s;
}

std::string chars(int n) { return std::string(static_cast<std::size_t>(n), 'x'); }

using Diagnostics = LiveStreamingSessionDiagnostics;

TEST(StreamingVerificationPolicy, VerificationTriggers) {
  const StreamingVerificationPolicy policy;
  struct Case {
    const char* name;
    TranscriptionResult result;
    std::optional<Diagnostics> diagnostics;
    std::int64_t drops;
    double seconds;
    std::optional<std::string> reason;
  };
  const std::vector<Case> cases{
      {"blank text, drops", live(" \n "), std::nullopt, 3, 20, std::nullopt},
      {"drops first", live("hello"), Diagnostics{0, 1, 0, 999}, 1, 20, "ingest_drops_detected"},
      {"confirmed regression", live(chars(30)), Diagnostics{0, 1, 0, 60}, 0, 1,
       "final_regressed_from_confirmed_streaming_update"},
      {"three updates never", live(chars(30)), Diagnostics{3, 0, 200, 0}, 0, 1, std::nullopt},
      {"four updates, delta 36", live(chars(30)), Diagnostics{4, 0, 66, 0}, 0, 1,
       "final_regressed_from_streaming_updates"},
      {"four updates, delta 35", live(chars(30)), Diagnostics{4, 0, 65, 0}, 0, 1, std::nullopt},
      {"12 s, 4 words", live(wordsText(4)), std::nullopt, 0, 12.0, "duration_output_mismatch"},
      {"11.9 s, 1 word", live(wordsText(1)), std::nullopt, 0, 11.9, std::nullopt},
      {"20 s, 8 words", live(wordsText(8)), std::nullopt, 0, 20, "duration_output_mismatch"},
      {"20 s, 9 words", live(wordsText(9)), std::nullopt, 0, 20, std::nullopt},
      {"low confidence", live(wordsText(8), 0.44), std::nullopt, 0, 8, "low_confidence_low_output"},
      {"low confidence, 9 words", live(wordsText(9), 0.44), std::nullopt, 0, 8, std::nullopt},
      {"low confidence, 7.9 s", live(wordsText(8), 0.44), std::nullopt, 0, 7.9, std::nullopt},
      {"no confidence", live(wordsText(8)), std::nullopt, 0, 8, std::nullopt},
  };
  for (const auto& c : cases) {
    auto t = policy.verificationTrigger(c.result, c.diagnostics, c.drops, c.seconds);
    ASSERT_EQ(t.has_value(), c.reason.has_value()) << c.name;
    if (t) {
      EXPECT_EQ(t->reason, *c.reason) << c.name;
    }
  }
}

TEST(StreamingVerificationPolicy, TriggerCarriesItsMeasures) {
  const StreamingVerificationPolicy policy;
  auto t = policy.verificationTrigger(live("  Grüße, café! ", 0.9), std::nullopt, 1, 2.5);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->liveWordCount, 2);
  EXPECT_EQ(t->liveCharacterCount, 12);
  EXPECT_EQ(t->confidence, 0.9);
  EXPECT_FALSE(t->diagnosticMaxObservedCharacterCount);
  auto withDiagnostics = policy.verificationTrigger(live("a"), Diagnostics{1, 2, 3, 4}, 1, 1);
  EXPECT_EQ(withDiagnostics->diagnosticMaxObservedCharacterCount, 3);
  EXPECT_EQ(withDiagnostics->diagnosticMaxConfirmedCharacterCount, 4);
}

TEST(StreamingVerificationPolicy, Coverage) {
  using P = StreamingVerificationPolicy;
  EXPECT_DOUBLE_EQ(P::tokenCoverage({"hello", "world"}, {"world", "hello", "there"}), 0.5);
  EXPECT_DOUBLE_EQ(P::tokenCoverage({"the", "cat", "sat"}, {"the", "big", "cat", "sat"}), 1.0);
  EXPECT_DOUBLE_EQ(P::tokenCoverage({}, {"a"}), 0.0);
  EXPECT_DOUBLE_EQ(P::tokenCoverage({"a"}, {}), 0.0);
}

TEST(StreamingVerificationPolicy, SuspicionTriggers) {
  const StreamingVerificationPolicy policy;
  // 17 live words; 22 batch words holding them in order (coverage 1 >= 0.85).
  const std::string live17 = wordsText(17, "w");
  auto batchWith = [&](int extraChars) {
    // Five extra words whose lengths add up to extraChars with their spaces.
    std::string extra;
    const int each = (extraChars - 5) / 5;
    for (int i = 0; i < 5; ++i) extra += " " + std::string(static_cast<std::size_t>(each + (i < (extraChars - 5) % 5)), 'z');
    return live17 + extra;
  };
  struct Case {
    const char* name;
    std::string liveText, batchText;
    std::int64_t drops;
    double seconds;
    std::optional<std::string> reason;
  };
  const std::vector<Case> cases{
      {"the big cat", "the cat sat", "the big cat sat", 0, 9, std::nullopt},
      {"the big cat with a drop", "the cat sat", "the big cat sat", 1, 9, std::nullopt},
      {"equal after trimming", " same words here ", "same words here", 1, 9, std::nullopt},
      {"canonically equal", "caf\u00e9", "cafe\u0301", 1, 9, std::nullopt},
      {"fewer batch words", "one two three", "one two", 1, 9, std::nullopt},
      {"empty live", "", "one two", 1, 9, std::nullopt},
      {"17 to 22, +20 chars, 9 s", live17, batchWith(20), 0, 9, "suspected_streaming_text_loss"},
      {"17 to 22, +10 chars, 9 s", live17, batchWith(10), 0, 9, std::nullopt},
      {"17 to 22, +20 chars, 7 s", live17, batchWith(20), 0, 7, std::nullopt},
      {"17 to 22, 7 s with drops", live17, batchWith(20), 1, 7, "suspected_streaming_tail_drop"},
      {"ratio 2, few characters", "alpha beta gamma", "alpha beta gamma d e f", 0, 1, std::nullopt},
      {"ratio 2, +19 characters", "alpha beta gamma", "alpha beta gamma delta epsilon zeta", 0, 1,
       "suspected_streaming_text_loss"},
      {"strong delta by ratio", "alpha beta gamma", "alpha beta gamma delta epsilon zeta eta theta", 0, 1,
       "suspected_streaming_text_loss"},
  };
  for (const auto& c : cases) {
    auto f = policy.suspicionTrigger(live(c.liveText), live(c.batchText), c.drops, c.seconds);
    ASSERT_EQ(f.has_value(), c.reason.has_value()) << c.name;
    if (f) {
      EXPECT_EQ(f->reason, *c.reason) << c.name;
      EXPECT_EQ(f->result.text, c.batchText) << c.name;
    }
  }
}

TEST(StreamingVerificationPolicy, FallbackCarriesCounts) {
  const StreamingVerificationPolicy policy;
  auto f = policy.suspicionTrigger(live("Hello World"), live("hello world and then some more words"), 0, 1);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->liveWordCount, 2);
  EXPECT_EQ(f->fallbackWordCount, 7);
  EXPECT_DOUBLE_EQ(f->liveTokenCoverageInFallback, 1.0);
}

}  // namespace
}  // namespace zorel
