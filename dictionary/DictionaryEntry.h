// One dictionary word, a persistent row of "History.sqlite": the spelling to
// produce, where it came from, how strongly it was learned, its latest misheard
// form and how often its automatic replacements were kept or edited away.
// The dictionary store is its only writer; everyone else reads.
//
// Identity is the stored row (see PersistentModel): two fetches of one row
// give one object; equal values do not make equal entries.
//
// Main-thread-only.
#pragma once

#include "dictionary/DictionaryEntrySource.h"
#include "platform/persistence/PersistentModel.h"

#include <optional>
#include <string>

namespace zorel {

class DictionaryEntry : public platform::PersistentModel {
 public:
  static const platform::EntitySchema& entity();
  // Property names, in declaration order.
  static constexpr const char* kId = "id";
  static constexpr const char* kWord = "word";
  static constexpr const char* kCreatedAt = "createdAt";
  static constexpr const char* kUpdatedAt = "updatedAt";
  static constexpr const char* kCategory = "category";
  static constexpr const char* kSourceRawValue = "sourceRawValue";
  static constexpr const char* kConfidence = "confidence";
  static constexpr const char* kOriginalWord = "originalWord";
  static constexpr const char* kApplySuccessCount = "applySuccessCount";
  static constexpr const char* kApplyFailureCount = "applyFailureCount";

  // A fresh object: no category or misheard form, both counters 0.
  DictionaryEntry() : PersistentModel(entity()) {}

  platform::Uuid id() const { return platform::uuidOf(value(0)); }
  const std::string& word() const { return platform::textRefOf(value(1)); }
  platform::Date createdAt() const { return platform::dateOf(value(2)); }
  platform::Date updatedAt() const { return platform::dateOf(value(3)); }
  std::optional<std::string> category() const { return platform::optionalTextOf(value(4)); }
  const std::string& sourceRawValue() const { return platform::textRefOf(value(5)); }
  std::int64_t confidence() const { return platform::intOf(value(6)); }
  std::optional<std::string> originalWord() const { return platform::optionalTextOf(value(7)); }
  std::int64_t applySuccessCount() const { return platform::intOf(value(8)); }
  std::int64_t applyFailureCount() const { return platform::intOf(value(9)); }
  // Learned when the stored source is exactly "auto".
  bool isLearned() const { return isLearnedSource(sourceRawValue()); }

  void setId(const platform::Uuid& v) { setValue(0, platform::toValue(v)); }
  void setWord(std::string v) { setValue(1, std::move(v)); }
  void setCreatedAt(platform::Date v) { setValue(2, platform::toValue(v)); }
  void setUpdatedAt(platform::Date v) { setValue(3, platform::toValue(v)); }
  void setCategory(std::optional<std::string> v) { setValue(4, platform::toValue(v)); }
  void setSourceRawValue(std::string v) { setValue(5, std::move(v)); }
  void setConfidence(std::int64_t v) { setValue(6, v); }
  void setOriginalWord(std::optional<std::string> v) { setValue(7, platform::toValue(v)); }
  void setApplySuccessCount(std::int64_t v) { setValue(8, v); }
  void setApplyFailureCount(std::int64_t v) { setValue(9, v); }
};

}  // namespace zorel
