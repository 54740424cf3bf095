#pragma once
// Turns decoded tokens into what callers read: the text, one TokenTiming per
// token, the overall confidence, and word timings grouped from token timings.
// The chunked and streaming paths use the same operations on merged tokens.
//
//   auto text = AsrTranscript::convertTokensToText(ids, vocabulary);
//   auto timings = AsrTranscript::buildTokenTimings(ids, frames, confidences, durations, vocabulary);
//
// Thread-safety: pure functions (the emission delay is read from the
// environment on every call).

#include "speech/asr/ASRResult.h"
#include "speech/asr/AsrModels.h"
#include "speech/foundation/AppLogger.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brannowick::AsrTranscript {

// Frames by which the decoder emits a token after it was spoken:
// "TDT_EMISSION_DELAY_FRAMES" when it holds a whole decimal integer (an
// optional sign, digits, nothing else), otherwise 1.
int emissionDelayFrames();

// Pieces joined, U+2581 turned into spaces, spaces and tabs trimmed at both
// ends; ids without a piece are skipped.
std::string convertTokensToText(std::span<const int> tokenIds, const Vocabulary& vocabulary);

// One timing per token, sorted by frame (stable). Frames are encoder frames
// (0.08 s); durations in frames, an empty list meaning none. Empty when the
// frames or confidences do not match the ids in number.
std::vector<TokenTiming> buildTokenTimings(std::span<const int> tokenIds, std::span<const int> timestamps,
                                           std::span<const float> confidences, std::span<const int> durations,
                                           const Vocabulary& vocabulary);

// 0.1 for an empty text; 0.5 (and a warning on `logger`) when the
// confidences do not match the token count; else their mean in [0.1, 1].
float calculateConfidence(int tokenCount, bool isEmpty, std::span<const float> confidences, const AppLogger& logger);

// Whether the text is empty once Unicode white space and newlines are trimmed.
bool isBlankText(std::string_view text);

// Words from token timings: a token starting with U+2581 or a space starts a
// word; "<blank>", "<pad>" and empty tokens are skipped.
std::vector<WordTiming> buildWordTimings(const std::vector<TokenTiming>& timings);

} // namespace brannowick::AsrTranscript

namespace brannowick {
using AsrTranscript::buildWordTimings;
}
