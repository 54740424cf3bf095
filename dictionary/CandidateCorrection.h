// A correction seen in the user's edits that may later become a dictionary
// word, a persistent row of "History.sqlite". The candidate store is its only
// writer (counting, promotion, merges).
//
// Main-thread-only.
#pragma once

#include "platform/persistence/PersistentModel.h"

#include <string>

namespace zorel {

class CandidateCorrection : public platform::PersistentModel {
 public:
  static const platform::EntitySchema& entity();
  static constexpr const char* kId = "id";
  static constexpr const char* kOriginalWord = "originalWord";
  static constexpr const char* kCorrectedWord = "correctedWord";
  static constexpr const char* kOccurrences = "occurrences";
  static constexpr const char* kFirstSeen = "firstSeen";
  static constexpr const char* kLastSeen = "lastSeen";
  static constexpr const char* kConfidenceScore = "confidenceScore";

  CandidateCorrection() : PersistentModel(entity()) {}

  platform::Uuid id() const { return platform::uuidOf(value(0)); }
  const std::string& originalWord() const { return platform::textRefOf(value(1)); }
  const std::string& correctedWord() const { return platform::textRefOf(value(2)); }
  std::int64_t occurrences() const { return platform::intOf(value(3)); }
  platform::Date firstSeen() const { return platform::dateOf(value(4)); }
  platform::Date lastSeen() const { return platform::dateOf(value(5)); }
  double confidenceScore() const { return platform::doubleOf(value(6)); }

  void setId(const platform::Uuid& v) { setValue(0, platform::toValue(v)); }
  void setOriginalWord(std::string v) { setValue(1, std::move(v)); }
  void setCorrectedWord(std::string v) { setValue(2, std::move(v)); }
  void setOccurrences(std::int64_t v) { setValue(3, v); }
  void setFirstSeen(platform::Date v) { setValue(4, platform::toValue(v)); }
  void setLastSeen(platform::Date v) { setValue(5, platform::toValue(v)); }
  void setConfidenceScore(double v) { setValue(6, v); }
};

}  // namespace zorel
