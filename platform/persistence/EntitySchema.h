// What the persistence layer knows of one model type: its table and its stored
// properties in declaration order. Models describe themselves with one static
// EntitySchema; the context reads and writes rows through it.
//
// Thread-compatible; schemas are built once and never change.
#pragma once

#include "platform/persistence/Value.h"

#include <optional>
#include <string>
#include <vector>

namespace zorel::platform {

enum class ColumnType { integer, real, text, blob };

struct Column {
  std::string name;
  ColumnType type = ColumnType::text;
  bool optional = false;  // NULL allowed
  bool unique = false;    // a uniqueness constraint besides the row key
  // The value a freshly made object holds before anything is assigned.
  Value initial{};
};

struct EntitySchema {
  std::string table;
  std::vector<Column> columns;

  // Index of the named column; none for an unknown name.
  std::optional<std::size_t> columnIndex(std::string_view name) const {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (columns[i].name == name) return i;
    }
    return std::nullopt;
  }
};

}  // namespace zorel::platform
