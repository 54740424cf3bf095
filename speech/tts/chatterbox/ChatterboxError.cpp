#include "speech/tts/chatterbox/ChatterboxError.h"

#include "speech/tts/chatterbox/ChatterboxConstants.h"

#include <cstdio>

namespace brannowick {

namespace ChatterboxConstants {
const std::set<std::string>& supportedLanguages() {
    static const std::set<std::string> codes{"ar", "da", "de", "el", "en", "es", "fi", "fr", "hi",
                                             "it", "ms", "nl", "no", "pl", "pt", "sv", "sw", "tr"};
    return codes;
}
const std::set<std::string>& languagesNeedingPreprocessing() {
    static const std::set<std::string> codes{"zh", "ja", "he", "ko", "ru"};
    return codes;
}
} // namespace ChatterboxConstants

ChatterboxError::ChatterboxError(Kind kind, const std::string& description, std::string detail, int64_t tokens, int64_t budget)
    : std::runtime_error(description), kind_(kind), detail_(std::move(detail)), tokens_(tokens), budget_(budget) {}

ChatterboxError ChatterboxError::downloadFailed(const std::string& m) {
    return {Kind::downloadFailed, "Chatterbox download failed: " + m, m};
}
ChatterboxError ChatterboxError::modelNotFound(const std::string& m) {
    return {Kind::modelNotFound, "Chatterbox model not found: " + m, m};
}
ChatterboxError ChatterboxError::malformedAsset(const std::string& m) {
    return {Kind::malformedAsset, "Chatterbox asset is malformed: " + m, m};
}
ChatterboxError ChatterboxError::processingFailed(const std::string& m) {
    return {Kind::processingFailed, "Chatterbox synthesis failed: " + m, m};
}

ChatterboxError ChatterboxError::unsupportedLanguage(const std::string& code) {
    std::string supported;
    for (const auto& c : ChatterboxConstants::supportedLanguages()) supported += (supported.empty() ? "" : ", ") + c;
    return {Kind::unsupportedLanguage,
            "Chatterbox language '" + code + "' is not supported by this package's text front end yet "
                "(needs language-specific text preprocessing). Supported: " + supported,
            code};
}

ChatterboxError ChatterboxError::textTooLong(int64_t tokens, int64_t budget) {
    return {Kind::textTooLong,
            "Text tokenizes to " + std::to_string(tokens) + " BPE tokens but the usable budget is " + std::to_string(budget) +
                " (the prefill window minus the voice's conditioning); split the text",
            "", tokens, budget};
}

ChatterboxError ChatterboxError::generationTooLong(int64_t tokens, int64_t budget) {
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(budget) / 25.0);
    return {Kind::generationTooLong,
            "Generated " + std::to_string(tokens) + " speech tokens but the usable budget is " + std::to_string(budget) +
                " \u2248 " + seconds + " s of audio (the flow bucket minus the voice's prompt tokens); split the text "
                "or load ChatterboxNanoOutputCapacity.extended (Nano only)",
            "", tokens, budget};
}

} // namespace brannowick
