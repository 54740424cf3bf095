// What was read from the focused text field around the caret: the text before
// and after it, the selected text and the caret range (UTF-16 offsets, as the
// accessibility layer reports them). Any part may be unknown.
//
// A plain value; thread-compatible.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zorel {

struct TextBoxContext {
  std::optional<std::string> beforeText;
  std::optional<std::string> afterText;
  std::optional<std::string> selectedText;
  std::optional<std::int64_t> selectionStart;
  std::optional<std::int64_t> selectionLength;

  bool operator==(const TextBoxContext&) const = default;
};

}  // namespace zorel
