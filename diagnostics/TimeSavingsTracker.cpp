#include "diagnostics/TimeSavingsTracker.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace zorel {

namespace {

constexpr double kReferenceDateUnixSeconds = 978307200.0;  // 2001-01-01 00:00:00 UTC

double secondsSinceReferenceDate(std::chrono::system_clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count() - kReferenceDateUnixSeconds;
}

std::chrono::system_clock::time_point fromReferenceSeconds(double seconds) {
  using namespace std::chrono;
  return system_clock::time_point(duration_cast<system_clock::duration>(duration<double>(seconds + kReferenceDateUnixSeconds)));
}

std::optional<std::int64_t> integerMember(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end()) return std::nullopt;
  if (it->is_number_integer()) return it->get<std::int64_t>();
  if (it->is_number_float()) {
    const double d = it->get<double>();
    // An integral number written with a fraction part ("12.0") still reads.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

std::optional<double> numberMember(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

}  // namespace

std::string TimeSavingsSummary::toJson() const {
  nlohmann::json j = {
      {"totalWords", totalWords},
      {"totalVoiceSeconds", totalVoiceSeconds},
      {"totalManualSeconds", totalManualSeconds},
      {"sessionCount", sessionCount},
      {"lastUpdated", secondsSinceReferenceDate(lastUpdated)},
  };
  return j.dump();
}

std::optional<TimeSavingsSummary> TimeSavingsSummary::fromJson(std::string_view json) {
  const nlohmann::json j = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (!j.is_object()) return std::nullopt;
  const auto words = integerMember(j, "totalWords");
  const auto voice = numberMember(j, "totalVoiceSeconds");
  const auto manual = numberMember(j, "totalManualSeconds");
  const auto sessions = integerMember(j, "sessionCount");
  const auto updated = numberMember(j, "lastUpdated");
  if (!words || !voice || !manual || !sessions || !updated) return std::nullopt;
  return TimeSavingsSummary{*words, *voice, *manual, *sessions, fromReferenceSeconds(*updated)};
}

std::int64_t TimeSavingsSummary::timeSavedSeconds() const {
  const double saved = std::max(0.0, totalManualSeconds - totalVoiceSeconds);
  return static_cast<std::int64_t>(std::llround(saved));
}

TimeSavingsTracker::TimeSavingsTracker(platform::UserDefaults& defaults, double wordsPerMinute, WallClock now)
    : defaults_(defaults),
      wordsPerMinute_(wordsPerMinute),
      now_(now ? std::move(now) : WallClock(&std::chrono::system_clock::now)) {
  if (!(wordsPerMinute > 0) || !std::isfinite(wordsPerMinute)) {
    throw std::invalid_argument("wordsPerMinute must be a positive finite number");
  }
  std::optional<TimeSavingsSummary> stored;
  if (auto text = defaults_.dataAsText(kDefaultsKey)) stored = TimeSavingsSummary::fromJson(*text);
  if (!stored) {
    stored = TimeSavingsSummary{};
    stored->lastUpdated = now_();
  }
  summary_.set(*stored);
}

std::optional<TimeSavingsSummary> TimeSavingsTracker::recordDictation(std::int64_t words, double voiceSeconds) {
  // A non-finite duration would poison the stored totals (JSON has no
  // infinity), so it counts as "no speech time".
  if (words < 1 || !(voiceSeconds > 0) || !std::isfinite(voiceSeconds)) return std::nullopt;
  TimeSavingsSummary next = summary_.get();
  next.totalWords += words;
  next.totalVoiceSeconds += voiceSeconds;
  next.totalManualSeconds += static_cast<double>(words) * 60.0 / wordsPerMinute_;
  next.sessionCount += 1;
  next.lastUpdated = now_();
  summary_.set(next);
  save();
  return summary_.get();
}

void TimeSavingsTracker::save() {
  std::string json;
  try {
    json = summary_.get().toJson();
  } catch (const std::exception&) {
    return;  // leave the stored value as it was
  }
  defaults_.setData(kDefaultsKey, json);
}

}  // namespace zorel
