#pragma once
// Fixed geometry, token ids, sampling defaults and languages of the
// multilingual Chatterbox engine.

#include <cstdint>
#include <set>
#include <string>

namespace brannowick::ChatterboxConstants {

inline constexpr int64_t sampleRate = 24000;
inline constexpr int64_t hopLength = 480;
inline constexpr int64_t prefillLength = 256;
inline constexpr int64_t cacheLength = 1024;
inline constexpr int64_t hiddenSize = 1024;
inline constexpr int64_t layerCount = 30;
inline constexpr int64_t headCount = 16;
inline constexpr int64_t headDim = 64;
inline constexpr int64_t conditioningLength = 34;
inline constexpr int64_t textVocabSize = 2454;
inline constexpr int64_t startTextToken = 255;
inline constexpr int64_t stopTextToken = 0;
inline constexpr int64_t startSpeechToken = 6561;
inline constexpr int64_t stopSpeechToken = 6562;
inline constexpr int64_t speechCodeCount = 6561;
inline constexpr int64_t speechVocabSize = 8194;
inline constexpr int64_t flowTokens = 500;
inline constexpr int64_t vocoderFrames = 1000;
inline constexpr int64_t phaseCount = 9;
inline constexpr float cfgWeight = 0.5f;
inline constexpr float temperature = 0.8f;
inline constexpr float repetitionPenalty = 2.0f;
inline constexpr float minP = 0.05f;
inline constexpr float topP = 1.0f;
inline constexpr int64_t maxNewTokens = 1000;
inline constexpr const char* defaultLanguage = "en";
inline constexpr const char* defaultVoice = "default";

// The 18 codes synthesis accepts, in ascending order.
const std::set<std::string>& supportedLanguages();
// Codes the model family knows but that need text preprocessing this package lacks.
const std::set<std::string>& languagesNeedingPreprocessing();

} // namespace brannowick::ChatterboxConstants
