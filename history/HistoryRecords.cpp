#include "history/HistoryRecords.h"

namespace zorel {

using platform::Column;
using platform::ColumnType;
using platform::EntitySchema;
using platform::Value;

// Column order and names match the tables of the store's schema (searchText
// came with its second version).

const EntitySchema& ClipboardEntry::entity() {
  static const EntitySchema schema{
      "ClipboardEntry",
      {Column{kId, ColumnType::text, false, true, Value{std::string()}},
       Column{kText, ColumnType::text, false, false, Value{std::string()}},
       Column{kCreatedAt, ColumnType::integer, false, false, Value{std::int64_t{0}}},
       Column{kLastAccessedAt, ColumnType::integer, true},
       Column{kAppName, ColumnType::text, true},
       Column{kIsPinned, ColumnType::integer, false, false, Value{std::int64_t{0}}},
       Column{kContentType, ColumnType::text, false, false, Value{std::string(kPlain)}},
       Column{kRtfData, ColumnType::blob, true},
       Column{kImageData, ColumnType::blob, true},
       Column{kSearchText, ColumnType::text, true}}};
  return schema;
}

const EntitySchema& TranscriptionEntry::entity() {
  static const EntitySchema schema{
      "TranscriptionEntry",
      {Column{kId, ColumnType::text, false, true, Value{std::string()}},
       Column{kText, ColumnType::text, false, false, Value{std::string()}},
       Column{kRawText, ColumnType::text, true},
       Column{kCreatedAt, ColumnType::integer, false, false, Value{std::int64_t{0}}},
       Column{kLastAccessedAt, ColumnType::integer, true},
       Column{kModelId, ColumnType::text, true},
       Column{kProcessedByAI, ColumnType::integer, false, false, Value{std::int64_t{0}}},
       Column{kVoiceDuration, ColumnType::real, true},
       Column{kIsPinned, ColumnType::integer, false, false, Value{std::int64_t{0}}},
       Column{kAiProcessingCost, ColumnType::real, true},
       Column{kInputTokens, ColumnType::integer, true},
       Column{kOutputTokens, ColumnType::integer, true},
       Column{kProviderName, ColumnType::text, true},
       Column{kSearchText, ColumnType::text, true}}};
  return schema;
}

}  // namespace zorel
