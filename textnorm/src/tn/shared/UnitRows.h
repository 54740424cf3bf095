// Building a unit map from rows in which several written symbols share one
// pair of spoken names, as the unit tables of the measure rules list them.
// Thread-safe: pure function.
#pragma once

#include <initializer_list>

#include "textnorm/src/lib/WordTables.h"

namespace txnorm {

struct UnitRow {
  std::initializer_list<const char*> symbols;
  const char* singular;
  const char* plural;
};

// One entry per symbol of every row.
inline WordMap<UnitNames> unit_map(std::initializer_list<UnitRow> rows) {
  WordMap<UnitNames> map;
  for (const UnitRow& row : rows) {
    for (const char* symbol : row.symbols) map.emplace(symbol, UnitNames{row.singular, row.plural});
  }
  return map;
}

}  // namespace txnorm
