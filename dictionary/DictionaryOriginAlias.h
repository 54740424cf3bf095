// One misheard form of one dictionary word, a persistent row of
// "History.sqlite". `originalWord` holds the normalised form (trimmed, single
// spaces, lower-cased). The owning entry is named by id only: no relationship,
// no cascade; the dictionary store deletes an entry's aliases itself.
//
// Main-thread-only.
#pragma once

#include "platform/persistence/PersistentModel.h"

#include <string>

namespace zorel {

class DictionaryOriginAlias : public platform::PersistentModel {
 public:
  static const platform::EntitySchema& entity();
  static constexpr const char* kId = "id";
  static constexpr const char* kDictionaryEntryId = "dictionaryEntryId";
  static constexpr const char* kOriginalWord = "originalWord";
  static constexpr const char* kCreatedAt = "createdAt";
  static constexpr const char* kUpdatedAt = "updatedAt";

  DictionaryOriginAlias() : PersistentModel(entity()) {}

  platform::Uuid id() const { return platform::uuidOf(value(0)); }
  platform::Uuid dictionaryEntryId() const { return platform::uuidOf(value(1)); }
  const std::string& originalWord() const { return platform::textRefOf(value(2)); }
  platform::Date createdAt() const { return platform::dateOf(value(3)); }
  platform::Date updatedAt() const { return platform::dateOf(value(4)); }

  void setId(const platform::Uuid& v) { setValue(0, platform::toValue(v)); }
  void setDictionaryEntryId(const platform::Uuid& v) { setValue(1, platform::toValue(v)); }
  void setOriginalWord(std::string v) { setValue(2, std::move(v)); }
  void setCreatedAt(platform::Date v) { setValue(3, platform::toValue(v)); }
  void setUpdatedAt(platform::Date v) { setValue(4, platform::toValue(v)); }
};

}  // namespace zorel
