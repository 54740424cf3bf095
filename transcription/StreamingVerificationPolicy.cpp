#include "transcription/StreamingVerificationPolicy.h"

#include <algorithm>

#include "text/Unicode.h"
#include "text/WordCount.h"

namespace zorel {
namespace {

struct Measured {
  std::string trimmed;
  std::int64_t words = 0;
  std::int64_t characters = 0;
};

Measured measure(std::string_view text) {
  Measured m;
  m.trimmed = std::string(text::trimWhiteSpace(text));
  m.words = static_cast<std::int64_t>(words(m.trimmed).size());
  m.characters = static_cast<std::int64_t>(text::graphemeCount(m.trimmed));
  return m;
}

// Lower-cased and composed, so that canonically equal tokens compare equal as bytes.
std::vector<std::string> tokens(std::string_view trimmed) {
  std::vector<std::string> out;
  for (auto& w : words(trimmed)) out.push_back(text::nfc(text::lowercased(w)));
  return out;
}

}  // namespace

double StreamingVerificationPolicy::tokenCoverage(const std::vector<std::string>& live,
                                                  const std::vector<std::string>& batch) {
  if (live.empty() || batch.empty()) return 0;
  std::size_t position = 0;
  std::size_t matched = 0;
  for (const auto& token : live) {
    auto found = std::find(batch.begin() + static_cast<std::ptrdiff_t>(position), batch.end(), token);
    if (found == batch.end()) break;
    ++matched;
    position = static_cast<std::size_t>(found - batch.begin()) + 1;
  }
  return static_cast<double>(matched) / static_cast<double>(live.size());
}

std::optional<StreamingVerificationTrigger> StreamingVerificationPolicy::verificationTrigger(
    const TranscriptionResult& live, const std::optional<LiveStreamingSessionDiagnostics>& diagnostics,
    std::int64_t ingestDropCount, double voiceDuration) const {
  const Measured m = measure(live.text);
  if (m.trimmed.empty()) return std::nullopt;

  auto trigger = [&](const char* reason) {
    StreamingVerificationTrigger t;
    t.reason = reason;
    t.liveWordCount = m.words;
    t.liveCharacterCount = m.characters;
    t.voiceDuration = voiceDuration;
    t.ingestDropCount = ingestDropCount;
    t.confidence = live.confidence;
    if (diagnostics) {
      t.diagnosticMaxObservedCharacterCount = diagnostics->maxObservedCharacterCount;
      t.diagnosticMaxConfirmedCharacterCount = diagnostics->maxConfirmedCharacterCount;
    }
    return t;
  };

  if (ingestDropCount > 0) return trigger("ingest_drops_detected");
  if (diagnostics) {
    const auto& d = *diagnostics;
    const double floorChars = static_cast<double>(std::max<std::int64_t>(m.characters, 1));
    if (d.confirmedUpdateCount > 0 &&
        d.maxConfirmedCharacterCount - m.characters >= streamingVerificationSuspiciousRegressionMinCharDelta &&
        static_cast<double>(d.maxConfirmedCharacterCount) / floorChars >=
            streamingVerificationSuspiciousRegressionMinRatio)
      return trigger("final_regressed_from_confirmed_streaming_update");
    if (d.updateCount > 3 &&
        d.maxObservedCharacterCount - m.characters >= streamingVerificationSuspiciousRegressionMinCharDelta + 12 &&
        static_cast<double>(d.maxObservedCharacterCount) / floorChars >=
            streamingVerificationSuspiciousRegressionMinRatio + 0.2)
      return trigger("final_regressed_from_streaming_updates");
  }
  if (voiceDuration >= streamingVerificationSuspiciousLowOutputMinDuration &&
      (m.words <= streamingVerificationSuspiciousLowOutputMaxWords ||
       static_cast<double>(m.words) / std::max(voiceDuration, 0.001) < streamingVerificationSuspiciousLowWordRate))
    return trigger("duration_output_mismatch");
  if (live.confidence && *live.confidence < streamingVerificationSuspiciousLowConfidence &&
      voiceDuration >= streamingVerificationLongDictationSeconds &&
      m.words <= streamingVerificationSuspiciousLowOutputMaxWords + 4)
    return trigger("low_confidence_low_output");
  return std::nullopt;
}

std::optional<StreamingVerificationFallback> StreamingVerificationPolicy::suspicionTrigger(
    const TranscriptionResult& live, const TranscriptionResult& batch, std::int64_t ingestDropCount,
    double voiceDuration) const {
  const Measured l = measure(live.text);
  const Measured f = measure(batch.text);
  if (l.trimmed.empty() || f.trimmed.empty() || text::canonicallyEqual(l.trimmed, f.trimmed)) return std::nullopt;
  if (f.words <= l.words) return std::nullopt;

  const std::int64_t d = f.words - l.words;
  const std::int64_t c = f.characters - l.characters;
  const double r = static_cast<double>(f.words) / static_cast<double>(std::max<std::int64_t>(l.words, 1));
  const double k = tokenCoverage(tokens(l.trimmed), tokens(f.trimmed));

  const std::int64_t m = streamingVerificationMinWordDelta;
  const std::int64_t s = streamingVerificationStrongWordDelta;
  const double q = streamingVerificationMinWordRatio;
  const std::int64_t x = streamingVerificationMinCharDelta;
  const double t = streamingVerificationLongDictationSeconds;
  const bool longDictation = voiceDuration >= t;

  bool textLoss = false;
  if (k >= 0.85) {
    if (d >= s) {
      textLoss = r >= q || (longDictation && d >= m && r >= 1.25 && c >= x);
    } else {
      textLoss = d >= m && c >= x && (r >= q + 0.15 || (longDictation && r >= 1.25));
    }
  }
  const char* reason = nullptr;
  if (textLoss) {
    reason = "suspected_streaming_text_loss";
  } else if (ingestDropCount > 0 && k >= 0.7 && d >= 2 && r >= 1.15) {
    reason = "suspected_streaming_tail_drop";
  }
  if (!reason) return std::nullopt;
  return StreamingVerificationFallback{batch, reason, l.words, f.words, k};
}

}  // namespace zorel
