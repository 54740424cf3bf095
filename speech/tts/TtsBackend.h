#pragma once
// The package's speech-synthesis engines and the voice recommended to callers.

#include <optional>
#include <string_view>

namespace brannowick {

enum class TtsBackend { pocketTts, kokoroAne, styletts2, supertonic3, luxtts, neuTts, inflect, chatterbox, chatterboxNano };

// The case name as written ("chatterboxNano"); the command line uses these.
std::string_view ttsBackendName(TtsBackend backend);
std::optional<TtsBackend> ttsBackendFromName(std::string_view name);

namespace TtsConstants {
inline constexpr std::string_view recommendedVoice = "af_heart";
}

} // namespace brannowick
