#include "speech/tts/TtsBackend.h"

#include <array>

namespace brannowick {

namespace {
constexpr std::array<std::pair<TtsBackend, std::string_view>, 9> kNames{{
    {TtsBackend::pocketTts, "pocketTts"},
    {TtsBackend::kokoroAne, "kokoroAne"},
    {TtsBackend::styletts2, "styletts2"},
    {TtsBackend::supertonic3, "supertonic3"},
    {TtsBackend::luxtts, "luxtts"},
    {TtsBackend::neuTts, "neuTts"},
    {TtsBackend::inflect, "inflect"},
    {TtsBackend::chatterbox, "chatterbox"},
    {TtsBackend::chatterboxNano, "chatterboxNano"},
}};
} // namespace

std::string_view ttsBackendName(TtsBackend backend) {
    for (const auto& [b, name] : kNames)
        if (b == backend) return name;
    return {};
}

std::optional<TtsBackend> ttsBackendFromName(std::string_view name) {
    for (const auto& [b, n] : kNames)
        if (n == name) return b;
    return std::nullopt;
}

} // namespace brannowick
