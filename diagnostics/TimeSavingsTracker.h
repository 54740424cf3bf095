// Running totals of what dictation saved the user: words dictated, seconds
// spoken, and the seconds typing the same words would have taken at a fixed
// typing speed. Stored as JSON under the defaults key "TimeSavingsSummary"
// (the settings sync sends the same JSON as "timeSavings").
//
//   TimeSavingsTracker tracker(JsonFileUserDefaults::standard(), 50);
//   if (auto totals = tracker.recordDictation(countWords(text), samples / 16000.0)) ...
//
// Main-thread-only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "diagnostics/Published.h"
#include "platform/defaults/UserDefaults.h"

namespace zorel {

struct TimeSavingsSummary {
  std::int64_t totalWords = 0;
  double totalVoiceSeconds = 0;
  double totalManualSeconds = 0;
  std::int64_t sessionCount = 0;
  // Stored as seconds since 2001-01-01 00:00:00 UTC.
  std::chrono::system_clock::time_point lastUpdated{};

  // JSON object with exactly the five keys above; all are required to decode.
  std::string toJson() const;
  // None when the text is not such an object (a key missing or mistyped).
  static std::optional<TimeSavingsSummary> fromJson(std::string_view json);

  // max(0, manual − voice), rounded to whole seconds.
  std::int64_t timeSavedSeconds() const;
  // The saved time as whole hours and the remaining whole minutes.
  std::int64_t timeSavedHours() const { return timeSavedSeconds() / 3600; }
  std::int64_t timeSavedRemainderMinutes() const { return (timeSavedSeconds() % 3600) / 60; }

  bool operator==(const TimeSavingsSummary&) const = default;
};

class TimeSavingsTracker {
 public:
  static constexpr std::string_view kDefaultsKey = "TimeSavingsSummary";
  using WallClock = std::function<std::chrono::system_clock::time_point()>;

  // Loads the stored summary, or starts from zero totals (writing nothing)
  // when there is none or it cannot be read. `wordsPerMinute` must be a
  // positive finite number (std::invalid_argument otherwise). `defaults` must
  // outlive the tracker.
  TimeSavingsTracker(platform::UserDefaults& defaults, double wordsPerMinute = 50, WallClock now = {});

  // Adds one recording and saves; none (and nothing written) when `words` < 1
  // or `voiceSeconds` is not a positive finite number.
  std::optional<TimeSavingsSummary> recordDictation(std::int64_t words, double voiceSeconds);
  void save();

  double wordsPerMinute() const { return wordsPerMinute_; }
  Published<TimeSavingsSummary>& summary() { return summary_; }
  const TimeSavingsSummary& currentSummary() const { return summary_.get(); }

 private:
  platform::UserDefaults& defaults_;
  double wordsPerMinute_;
  WallClock now_;
  Published<TimeSavingsSummary> summary_;
};

}  // namespace zorel
