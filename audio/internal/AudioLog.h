#pragma once
// The audio folder's single path to the debug log, so tests can observe the
// lines the components write. Thread-safe.
#include <functional>
#include <string_view>

namespace zorel::audiolog {

enum class Level { debug, info, warning, error };

// Below-error lines go to the debug log's non-error entry; error lines to its
// error entry (forwarded to error reporting).
void write(Level level, std::string_view message, std::string_view source);
inline void info(std::string_view message, std::string_view source) { write(Level::info, message, source); }
inline void error(std::string_view message, std::string_view source) { write(Level::error, message, source); }

// Tests: sees every line before it is forwarded. Null removes it.
using Observer = std::function<void(Level, std::string_view message, std::string_view source)>;
void setObserver(Observer observer);

}  // namespace zorel::audiolog
