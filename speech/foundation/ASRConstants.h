#pragma once
// Fixed numbers of the token-and-duration transducer recognizers and the
// few operations built on them.
//
// Thread-safety: constants and pure functions.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace brannowick::ASRConstants {

inline constexpr int sampleRate = 16000;                 // Hz
inline constexpr double maxModelDurationSeconds = 15.0;  // one encoder pass
inline constexpr int maxModelSamples = 240000;           // 15 s at 16 kHz; longer audio is chunked
inline constexpr double minimumAudioDurationSeconds = 0.3;
inline constexpr int melHopSize = 160;                   // samples per mel frame (10 ms)
inline constexpr int encoderSubsampling = 8;             // mel frames per encoder frame
inline constexpr int encoderHiddenSize = 1024;
inline constexpr int decoderHiddenSize = 640;
inline constexpr int samplesPerEncoderFrame = 1280;
inline constexpr double secondsPerEncoderFrame = 0.08;
inline constexpr std::string_view wordBoundaryMarker = "\u2581";
// The names the recognizer code uses for the same values.
inline constexpr double maxDurationSeconds = maxModelDurationSeconds;
inline constexpr std::string_view sentencePieceWordBoundary = wordBoundaryMarker;
inline constexpr float minConfidence = 0.1f;
inline constexpr float maxConfidence = 1.0f;

// [7883, 7956, 8020]: punctuation ids assumed before a vocabulary is known.
const std::vector<int>& defaultPunctuationTokenIds();
// ".", "?", "!" and the full-width U+3002, U+FF1F, U+FF01.
const std::set<std::string>& sentenceEndingPunctuation();

// ceil(samples / 1280).
int calculateEncoderFrames(int64_t sampleCount);
// trunc(sampleRate x 0.3).
int minimumSamples(int sampleRate);
inline int minimumRequiredSamples(int sampleRate) { return minimumSamples(sampleRate); }
// Ids whose piece, after dropping one leading U+2581 (or else one space), is
// exactly a sentence-ending mark.
std::set<int> punctuationTokenIds(const std::map<int, std::string>& vocabulary);

} // namespace brannowick::ASRConstants
