#include "dictionary/CandidateCorrection.h"
#include "dictionary/DictionaryEntry.h"
#include "dictionary/DictionaryOriginAlias.h"

namespace zorel {

using platform::Column;
using platform::ColumnType;
using platform::EntitySchema;
using platform::Value;

// Column order and names match the tables of the store's first schema version.
// Required text starts empty and numbers at 0, so an object inserted before
// every property was assigned still satisfies the table's NOT NULL rules.

const EntitySchema& DictionaryEntry::entity() {
  static const EntitySchema schema{
      "DictionaryEntry",
      {Column{kId, ColumnType::text, false, true, Value{std::string()}},
       Column{kWord, ColumnType::text, false, false, Value{std::string()}},
       Column{kCreatedAt, ColumnType::integer, false, false, Value{std::int64_t{0}}},
       Column{kUpdatedAt, ColumnType::integer, false, false, Value{std::int64_t{0}}},
       Column{kCategory, ColumnType::text, true},
       Column{kSourceRawValue, ColumnType::text, false, false, Value{std::string()}},
       Column{kConfidence, ColumnType::integer, false, false, Value{std::int64_t{0}}},
       Column{kOriginalWord, ColumnType::text, true},
       Column{kApplySuccessCount, ColumnType::integer, false, false, Value{std::int64_t{0}}},
       Column{kApplyFailureCount, ColumnType::integer, false, false, Value{std::int64_t{0}}}}};
  return schema;
}

const EntitySchema& DictionaryOriginAlias::entity() {
  static const EntitySchema schema{
      "DictionaryOriginAlias",
      {Column{kId, ColumnType::text, false, true, Value{std::string()}},
       Column{kDictionaryEntryId, ColumnType::text, false, false, Value{std::string()}},
       Column{kOriginalWord, ColumnType::text, false, false, Value{std::string()}},
       Column{kCreatedAt, ColumnType::integer, false, false, Value{std::int64_t{0}}},
       Column{kUpdatedAt, ColumnType::integer, false, false, Value{std::int64_t{0}}}}};
  return schema;
}

const EntitySchema& CandidateCorrection::entity() {
  static const EntitySchema schema{
      "CandidateCorrection",
      {Column{kId, ColumnType::text, false, true, Value{std::string()}},
       Column{kOriginalWord, ColumnType::text, false, false, Value{std::string()}},
       Column{kCorrectedWord, ColumnType::text, false, false, Value{std::string()}},
       Column{kOccurrences, ColumnType::integer, false, false, Value{std::int64_t{0}}},
       Column{kFirstSeen, ColumnType::integer, false, false, Value{std::int64_t{0}}},
       Column{kLastSeen, ColumnType::integer, false, false, Value{std::int64_t{0}}},
       Column{kConfidenceScore, ColumnType::real, false, false, Value{0.0}}}};
  return schema;
}

}  // namespace zorel
