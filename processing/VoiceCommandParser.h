// Recognises the two spoken commands that may end a dictation, "press enter"
// (or "hit return") and "paste (my) clipboard", cuts them off the text and
// reports them; each paste leaves the clipboard placeholder "⟦clip⟧" where the
// clipboard's text goes at delivery. Commands that are quoted ("the screen
// says: press enter"), part of an instruction ("to continue, press enter"),
// negated or conditional stay in the text.
//
//   auto r = VoiceCommandParser::parse("Here it is, paste clipboard, press enter", true, true);
//   // r.text == "Here it is ⟦clip⟧", r.pressEnter, r.clipboardPlaceholders == 1
//
// Stateless apart from its patterns, compiled once on first use; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/Regex.h"

namespace zorel {

class VoiceCommandParser {
 public:
  static constexpr std::string_view kClipboardPlaceholder = "\u27E6clip\u27E7";

  struct ParseResult {
    std::string text;
    bool pressEnter = false;
    int clipboardPlaceholders = 0;
    bool operator==(const ParseResult&) const = default;
  };
  struct ResolvedPlaceholder {
    std::string text;
    // Placeholders were present but dropped for want of clipboard text.
    bool droppedPlaceholders = false;
    bool operator==(const ResolvedPlaceholder&) const = default;
  };

  static ParseResult parse(std::string_view text, bool pressEnterEnabled, bool pasteClipboardEnabled);
  static ResolvedPlaceholder resolveClipboardPlaceholder(std::string_view text,
                                                         const std::optional<std::string>& clipboardText);
  // The clauses of a text: cut at commas, semicolons, line feeds, em dashes
  // and colons that do not stand between two digits; blanks and tabs trimmed,
  // empty pieces dropped.
  static std::vector<std::string> sentenceClauses(std::string_view text);
  // Whether the trailing command words of a trimmed text are dictated text.
  static bool isCommandSuppressed(std::string_view trimmed);

  // Patterns shared with the spoken self-correction pass.
  static const text::Regex& clauseSeparatorPattern();
  // A reporting verb, optionally a pronoun, then a colon ("it says:").
  static const text::Regex& quotedColonPattern();
  // A clause that ends by introducing a quotation or an example.
  static const text::Regex& quotedClausePattern();
};

}  // namespace zorel
