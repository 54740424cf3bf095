#pragma once
// Fixed geometry, token ids and sampling defaults of the Chatterbox Nano engine.

#include <cstdint>

namespace brannowick::ChatterboxNanoConstants {

inline constexpr int64_t sampleRate = 24000;
inline constexpr int64_t hopLength = 480;
inline constexpr int64_t prefillLength = 512;
inline constexpr int64_t cacheLength = 1536;
inline constexpr int64_t hiddenSize = 768;
inline constexpr int64_t layerCount = 12;
inline constexpr int64_t headCount = 12;
inline constexpr int64_t headDim = 64;
inline constexpr int64_t textVocabSize = 50276;
inline constexpr int64_t startSpeechToken = 6561;
inline constexpr int64_t stopSpeechToken = 6562;
inline constexpr int64_t speechCodeCount = 6561;
inline constexpr int64_t speechVocabSize = 6563;
inline constexpr int64_t silenceToken = 4299;
inline constexpr int64_t silenceTokenCount = 3;
inline constexpr int64_t flowTokens = 500;
inline constexpr int64_t vocoderFrames = 1000;
inline constexpr int64_t phaseCount = 9;
inline constexpr float temperature = 0.8f;
inline constexpr int64_t topK = 1000;
inline constexpr float topP = 0.95f;
inline constexpr float repetitionPenalty = 1.2f;
inline constexpr int64_t maxNewTokens = 1000;
inline constexpr const char* defaultVoice = "default";

} // namespace brannowick::ChatterboxNanoConstants
