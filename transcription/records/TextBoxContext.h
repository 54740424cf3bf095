// What was read from the focused text field around the caret: the text before
// and after it, the selected text and the caret range (UTF-16 offsets, as the
// accessibility layer reports them). Any part may be unknown; an absent value
// equals only an absent one (an absent length is not 0).
//
// A plain value; thread-compatible.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zorel {

struct TextBoxContext {
  std::optional<std::string> beforeText{};
  std::optional<std::string> afterText{};
  std::optional<std::string> selectedText{};
  std::optional<std::int64_t> selectionStart{};
  std::optional<std::int64_t> selectionLength{};

  // At least one of the three texts is present and not empty.
  bool hasContent() const {
    auto filled = [](const std::optional<std::string>& t) { return t && !t->empty(); };
    return filled(beforeText) || filled(afterText) || filled(selectedText);
  }

  bool operator==(const TextBoxContext&) const = default;
};

}  // namespace zorel
