// Detects a trailing spoken command ("press enter", "paste clipboard") in a
// transcript, among the commands the caller allows.
// Stateless implementations are thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorel {

enum class VoiceCommand { pressEnter, pasteClipboard };

class VoiceCommandParser {
 public:
  struct Result {
    // The transcript without the command (unchanged when there is none).
    std::string text;
    std::optional<VoiceCommand> command;
  };

  virtual ~VoiceCommandParser() = default;
  virtual Result parse(std::string_view text, bool pressEnterAllowed,
                       bool pasteClipboardAllowed) const = 0;
};

}  // namespace zorel
